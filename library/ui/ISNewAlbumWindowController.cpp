#include "library/ui/ISNewAlbumWindowController.h"

#include "catalogue/ISAlbum.h"
#include "catalogue/ISDataCenter.h"

#include "ui_ISNewAlbumWindowController.h"

#include <QEvent>
#include <QMessageBox>
#include <QTimer>

ISNewAlbumWindowController::ISNewAlbumWindowController(QWidget *parent)
    : ISModalWindow(parent ? parent->window() : nullptr),
      m_ui(std::make_unique<Ui::ISNewAlbumWindowController>())
{
    m_ui->setupUi(this);

    m_ui->titleField->setText(qtTrId("IDS_ALBUM_NAME"));
    m_ui->titleField->setBuddy(m_ui->albumField);
    m_ui->albumField->setText(qtTrId("IDS_UNTITLED"));
    m_ui->albumField->selectAll();
    m_ui->okButn->setText(qtTrId("IDS_OK"));
    m_ui->okButn->setEnabled(true);
    m_ui->cancelButn->setText(qtTrId("IDS_CANCEL"));

    setTabOrder(m_ui->albumField, m_ui->cancelButn);
    setTabOrder(m_ui->cancelButn, m_ui->okButn);
    setFocusProxy(m_ui->albumField);
    m_ui->albumField->setFocus();

    connect(m_ui->albumField, &QLineEdit::textChanged, this,
            &ISNewAlbumWindowController::textDidChange);
    connect(m_ui->okButn, &QPushButton::clicked, this, &ISNewAlbumWindowController::ok);
    connect(m_ui->cancelButn, &QPushButton::clicked, this, &ISNewAlbumWindowController::cancel);
    connect(this, &QDialog::finished, this, &ISNewAlbumWindowController::sheetDidEnd);
}

ISNewAlbumWindowController::~ISNewAlbumWindowController() = default;

void ISNewAlbumWindowController::beginSheet(EndHandler endHandler)
{
    m_endHandler = std::move(endHandler);
    beginSheet();
}

QLabel *ISNewAlbumWindowController::titleField() const
{
    return m_ui->titleField;
}

QLineEdit *ISNewAlbumWindowController::albumField() const
{
    return m_ui->albumField;
}

QPushButton *ISNewAlbumWindowController::okButn() const
{
    return m_ui->okButn;
}

QPushButton *ISNewAlbumWindowController::cancelButn() const
{
    return m_ui->cancelButn;
}

void ISNewAlbumWindowController::textDidChange(const QString &text)
{
    m_ui->okButn->setEnabled(!text.isEmpty());
}

void ISNewAlbumWindowController::ok()
{
    // Return while an alert is up belongs to the alert; Return without a name does what the
    // greyed-out OK button does.
    if (m_alert || !m_ui->okButn->isEnabled())
        return;

    // Spaces and letter case are the user's: "Holiday " is another name than "Holiday".
    m_inputName = m_ui->albumField->text();
    if (m_inputName.isEmpty()) {
        showAlert(qtTrId("IDS_ALBUM_NO_NAME_MESSAGE"));
        return;
    }
    if (albumExists(m_inputName)) {
        showAlert(qtTrId("IDS_SAME_ALBUM_NAME_MESSAGE"));
        return;
    }
    done(1);
}

void ISNewAlbumWindowController::cancel()
{
    closeAlert();
    done(0);
}

void ISNewAlbumWindowController::showAlert(const QString &message)
{
    m_alert = new QMessageBox(QMessageBox::Warning, QString(), message, QMessageBox::NoButton, this,
                              Qt::Sheet);
    m_alert->setObjectName(QStringLiteral("alert"));
    QPushButton *okButton = m_alert->addButton(qtTrId("IDS_OK"), QMessageBox::AcceptRole);
    m_alert->setDefaultButton(okButton);
    m_alert->setEscapeButton(okButton);
    m_alert->setWindowModality(Qt::WindowModal);
    connect(m_alert, &QMessageBox::finished, this, [this] {
        closeAlert();
        // The refused name is selected, so that the next one typed replaces it. Qt drops the
        // selection of a field whose window lost the keyboard, so it is made again when the
        // dialog has it back, also when the window system hands it back after this.
        m_ui->albumField->selectAll();
        m_selectNameOnActivation = true;
    });
    m_alert->open();
}

void ISNewAlbumWindowController::changeEvent(QEvent *event)
{
    ISModalWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_selectNameOnActivation) {
        m_selectNameOnActivation = false;
        // After the field has the keyboard back, which may come after the activation.
        QTimer::singleShot(0, m_ui->albumField, &QLineEdit::selectAll);
    }
}

void ISNewAlbumWindowController::closeAlert()
{
    QMessageBox *alert = m_alert;
    m_alert = nullptr;
    if (!alert)
        return;
    alert->disconnect(this);
    alert->hide();
    alert->deleteLater();
}

bool ISNewAlbumWindowController::albumExists(const QString &name) const
{
    ISDataCenter *dataCenter = ISDataCenter::sharedISDataCenter();
    // A store that cannot be read answers no albums: the name is taken, and making the album
    // reports the store's trouble.
    const QList<ISAlbum *> albums =
        dataCenter->queryAlbums(QString(), dataCenter->mainManagedObjectContext());
    for (const ISAlbum *album : albums) {
        if (album->albumName().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void ISNewAlbumWindowController::sheetDidEnd(int returnCode)
{
    // Taken out first: the handler may begin this sheet again or drop the controller.
    EndHandler endHandler = std::move(m_endHandler);
    m_endHandler = nullptr;
    if (endHandler)
        endHandler(returnCode, returnCode == 1 ? m_inputName : QString());
}
