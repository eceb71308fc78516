#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// What the grid shows while it has nothing to show: a title, one line on what to do, and for an
// empty vault an Import button. It covers its parent, the grid's viewport, and takes no drops,
// so drops still land on the grid; clicks and context menus beside its button go on to the grid.
// Texts are plain, never markup. Main thread only.
class ISEmptyStateView : public QWidget
{
    Q_OBJECT

public:
    explicit ISEmptyStateView(QWidget *parent = nullptr);

    // Shows the texts (an empty title hides the title line); the button only when asked.
    void setMessage(const QString &title, const QString &detail, bool showImport);
    // A line of warning under the message; an empty text hides it.
    void setWarning(const QString &warning);

    QLabel *titleField() const { return m_title; }
    QLabel *detailField() const { return m_detail; }
    QLabel *warningField() const { return m_warning; }
    QPushButton *importButn() const { return m_import; }

signals:
    void importRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void fillParent();

    QLabel *m_title = nullptr;
    QLabel *m_detail = nullptr;
    QLabel *m_warning = nullptr;
    QPushButton *m_import = nullptr;
};
