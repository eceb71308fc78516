#include "app/ISPrivacyCover.h"

#include "app/ISWindow.h"
#include "platform/ISApplicationInfo.h"
#include "vault/ISUserSetting.h"
#include "vault/ISUserSettingNotifier.h"
#include "viewer/ui/ISSlideshowWindow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ISPrivacyCover::ISPrivacyCover(ISWindow *window)
    : ISBackgroundView(window->controllerView()), m_window(window)
{
    setObjectName(u"privacyCover"_s);
    m_name = new QLabel(ISApplicationInfo::applicationName(), this);
    m_name->setObjectName(u"privacyCoverName"_s);
    m_name->setAlignment(Qt::AlignCenter);
    QFont font = m_name->font();
    font.setPointSizeF(font.pointSizeF() * 2.5);
    font.setWeight(QFont::Light);
    m_name->setFont(font);
    QPalette palette = m_name->palette();
    palette.setColor(QPalette::WindowText, ISWindow::buttonTextColor());
    m_name->setPalette(palette);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_name);
    hide();

    // Kept out of the screens' stack: it lies over them and follows the content area's size.
    parentWidget()->installEventFilter(this);
    m_inactive = QGuiApplication::applicationState() != Qt::ApplicationActive;
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            &ISPrivacyCover::applicationStateChanged);
    connect(window, &ISWindow::screenChanged, this, &ISPrivacyCover::follow);
    connect(ISUserSettingNotifier::instance(), &ISUserSettingNotifier::settingChanged, this,
            &ISPrivacyCover::follow);
}

ISPrivacyCover::~ISPrivacyCover() = default;

void ISPrivacyCover::applicationStateChanged(Qt::ApplicationState state)
{
    m_inactive = state != Qt::ApplicationActive;
    follow();
}

void ISPrivacyCover::follow()
{
    if (ISSlideshowWindow *slideshow = ISSlideshowWindow::runningSlideshow())
        slideshow->setCovered(m_inactive && ISUserSetting::hidePhotosWhenInactive());

    QWidget *library = m_window ? m_window->libraryController() : nullptr;
    // The library is showing, or fading in after the password; nothing else is covered.
    const bool cover = m_inactive && library && m_window->viewIndex() == ISWindow::LibraryView &&
                       ISUserSetting::hidePhotosWhenInactive();
    if (cover) {
        // Hidden rather than overlaid, so that no photo is drawn at all; the end of an unlock
        // fade shows the library again, and this hides it once more before it paints.
        library->hide();
        setGeometry(parentWidget()->rect());
        show();
        raise();
        m_covering = true;
        return;
    }
    if (!m_covering)
        return;
    m_covering = false;
    hide();
    if (library && m_window->viewIndex() == ISWindow::LibraryView) {
        library->show();
        if (!m_window->isLocked())
            m_window->libraryController()->setFocus();
    }
}

bool ISPrivacyCover::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return ISBackgroundView::eventFilter(watched, event);
}
