#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// What the grid shows while it has nothing to show: a title, one line on what to do, and for an
// empty vault an Import button. It lies on the grid's viewport, so drops still land on the grid,
// and lets mouse events through except on its button.
class ISEmptyStateView : public QWidget
{
    Q_OBJECT

public:
    explicit ISEmptyStateView(QWidget *parent = nullptr);

    // Shows the texts (an empty title hides the title line); the button only when asked.
    void setMessage(const QString &title, const QString &detail, bool showImport);

    QLabel *titleField() const { return m_title; }
    QLabel *detailField() const { return m_detail; }
    QPushButton *importButn() const { return m_import; }

signals:
    void importRequested();

private:
    QLabel *m_title = nullptr;
    QLabel *m_detail = nullptr;
    QPushButton *m_import = nullptr;
};
