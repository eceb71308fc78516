#pragma once

// Every test runs in a sandbox: HOME and the XDG folders point into a temporary folder made
// before the application object exists, so no test ever reads or writes the real home folder;
// the message bus addresses point at nothing there, so no test reaches the desktop's buses.

#include "platform/ISApplicationInfo.h"
#include "platform/ISStringTable.h"
#include "vault/ISKeyDerivation.h"

#include <QDir>
#include <QGuiApplication>
#if __has_include(<QApplication>)
#include <QApplication>
#endif
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

class ISTestSandbox
{
public:
    ISTestSandbox()
    {
        m_dir.setAutoRemove(true);
        const QByteArray root = m_dir.path().toUtf8();
        setenv("HOME", (root + "/home").constData(), 1);
        setenv("XDG_DATA_HOME", (root + "/home/.local/share").constData(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/home/.config").constData(), 1);
        setenv("XDG_CACHE_HOME", (root + "/home/.cache").constData(), 1);
        setenv("XDG_STATE_HOME", (root + "/home/.local/state").constData(), 1);
        setenv("XDG_RUNTIME_DIR", (root + "/run").constData(), 1);
        // Nor the desktop's message buses: a test that needs one starts its own.
        const QByteArray noBus = "unix:path=" + root + "/run/no-bus";
        setenv("DBUS_SESSION_BUS_ADDRESS", noBus.constData(), 1);
        setenv("DBUS_SYSTEM_BUS_ADDRESS", noBus.constData(), 1);
        setenv("HOLLOWFERN_LOGIN_BUS_ADDRESS", noBus.constData(), 1);
        QDir().mkpath(m_dir.path() + QStringLiteral("/home"));
        QDir().mkpath(m_dir.path() + QStringLiteral("/run"));
        QFile::setPermissions(m_dir.path() + QStringLiteral("/run"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString home() const { return m_dir.path() + QStringLiteral("/home"); }

private:
    QTemporaryDir m_dir;
};

// The cost of the password derivation in tests: a thousandth of the real one, so that the many
// passwords the tests set and check take milliseconds. The real parameters are exercised by the
// tests that put them back (ISKeyDerivation::setParametersForTesting(std::nullopt)).
inline constexpr ISKeyDerivation::Parameters kTestDerivation{1024, 8, 1};

// Like QTEST_MAIN, with the sandbox made first, the application's names and strings set, and the
// test cost of the password derivation.
#define HF_TEST_MAIN(TestObject, ApplicationClass)                                                 \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        ISTestSandbox sandbox;                                                                     \
        ApplicationClass app(argc, argv);                                                          \
        ISApplicationInfo::applyToApplication();                                                   \
        ISStringTable::install();                                                                  \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        ISKeyDerivation::setParametersForTesting(kTestDerivation);                                 \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }

#define HF_GUITEST_MAIN(TestObject) HF_TEST_MAIN(TestObject, QGuiApplication)
#define HF_WIDGETTEST_MAIN(TestObject) HF_TEST_MAIN(TestObject, QApplication)
