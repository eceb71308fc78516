#pragma once

class QFileDialog;

// Keeps a file panel's history out of Qt's shared "QtProject.conf": Qt's own panel writes the
// folders it visited there when it goes, where any program reads them and an uninstall leaves
// them. The file is put back as the panel found it (removed when there was none).
class ISFileDialogHistory
{
public:
    // Call right after making the panel; the file is put back once the panel is destroyed.
    static void keepOutOf(QFileDialog *panel);
};
