#pragma once

#include <QObject>
#include <QPointer>

class QWidget;
class ISPasswordController;
class ISPasswordWindowController;

// What the password re-entry tells its requester. Every method is optional. The requester may
// delete the controller inside either call.
class ISPasswordControllerDelegate
{
public:
    virtual ~ISPasswordControllerDelegate() = default;
    virtual void passwordCorrect(ISPasswordController *controller) { (void)controller; }
    virtual void passwordCancel(ISPasswordController *controller) { (void)controller; }
};

// One request for the vault password before a guarded action. The requester makes it, sets the
// tag and itself as delegate (not owned), calls inputPassword() and drops it when one of the
// delegate calls arrives. Owns the dialog of the current request. Main thread only.
class ISPasswordController : public QObject
{
    Q_OBJECT

public:
    explicit ISPasswordController(QObject *parent = nullptr);
    ~ISPasswordController() override;

    // True exactly when the user's security level is high (1).
    static bool needInputPassword();

    // Opens the dialog as a sheet on the parent window, replacing a previous one. Always true.
    bool inputPassword(QWidget *parentWindow);

    qint64 passwordTag() const { return m_passwordTag; }
    void setPasswordTag(qint64 tag) { m_passwordTag = tag; }
    ISPasswordControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(ISPasswordControllerDelegate *delegate) { m_delegate = delegate; }
    // The open dialog; null before inputPassword() and after the sheet has ended.
    ISPasswordWindowController *passwordWindowController() const
    {
        return m_passwordWindowController;
    }

private slots:
    void passwordSheetDidEnd(int returnCode);

private:
    QPointer<ISPasswordWindowController> m_passwordWindowController;
    ISPasswordControllerDelegate *m_delegate = nullptr;
    qint64 m_passwordTag = 0;
};
