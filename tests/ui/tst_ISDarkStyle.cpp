/*
 * Checks the application's dark look by grabbing widgets into images and reading single pixels.
 * The first step creates a main window, which installs the style for the whole application, and
 * the later tests rely on it. They look at menu separators, at the two-line edge around four kinds
 * of sheet, and at a plain dialog that must have no such edge.
 */
#include "ISTestSandbox.h"

#include "app/ISWindow.h"
#include "library/ui/ISNewAlbumWindowController.h"
#include "operations/ui/ISWaitingBorderlessWindow.h"
#include "operations/ui/ISWaitingWindowController.h"
#include "platform/ui/ISDarkStyle.h"
#include "platform/ui/ISSheetFrame.h"
#include "vault/ui/ISPasswordWindowController.h"

#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Gives the colour with its alpha, so "#ff000000" and "#00000000" differ: a cleared pixel does not
// pass for a black one.
QString colour(const QImage &image, QPoint point)
{
    return image.pixelColor(point).name(QColor::HexArgb);
}

QString colour(const QImage &image, int x, int y)
{
    return colour(image, QPoint(x, y));
}

} // namespace

class TestISDarkStyle : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void menuSeparatorsShow();
    void sheetsHaveAnEdge_data();
    void sheetsHaveAnEdge();
    void windowsThatAreNoSheetHaveNone();
};

void TestISDarkStyle::initTestCase()
{
    // The main window sets the application's look.
    ISWindow window;
    // The window ends with this function, but the style belongs to the application and stays for
    // the other tests.
    QVERIFY(qobject_cast<ISDarkStyle *>(QApplication::style()));
}

void TestISDarkStyle::menuSeparatorsShow()
{
    QMenu menu;
    QAction *first = menu.addAction(u"First"_s);
    QAction *separator = menu.addSeparator();
    menu.addAction(u"Second"_s);
    menu.adjustSize();
    const QImage image = menu.grab().toImage();
    const QRect line = menu.actionGeometry(separator);
    const QRect item = menu.actionGeometry(first);
    QVERIFY(!line.isEmpty());
    // Sampled in the first item near its right end, away from the short text at the left.
    const QColor background = image.pixelColor(item.right() - 8, item.center().y());
    const QColor drawn = image.pixelColor(line.center());
    // The difference is signed: the line has to be lighter than the menu by at least 30 of 255,
    // not just different.
    QVERIFY2(drawn.lightness() - background.lightness() >= 30,
             qPrintable(u"separator %1 on %2"_s.arg(drawn.name(), background.name())));
}

void TestISDarkStyle::sheetsHaveAnEdge_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("new album") << u"album"_s;
    QTest::newRow("password") << u"password"_s;
    QTest::newRow("alert") << u"alert"_s;
    QTest::newRow("waiting window") << u"waiting"_s;
}

void TestISDarkStyle::sheetsHaveAnEdge()
{
    QFETCH(QString, kind);
    QMainWindow main;
    main.resize(700, 500);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));

    // Owns the waiting window in the last branch, so it has to live until the end of the test. The
    // other branches make the sheet with new, and the last lines delete it.
    std::unique_ptr<ISWaitingWindowController> waiting;
    QWidget *sheet = nullptr;
    if (kind == "album"_L1) {
        auto *album = new ISNewAlbumWindowController(&main);
        album->beginSheet();
        sheet = album;
    } else if (kind == "password"_L1) {
        auto *password = new ISPasswordWindowController(&main);
        password->beginSheet();
        sheet = password;
    } else if (kind == "alert"_L1) {
        auto *alert = new QMessageBox(QMessageBox::Warning, QString(), u"Something went wrong"_s,
                                      QMessageBox::Ok, &main, Qt::Sheet);
        alert->setWindowModality(Qt::WindowModal);
        alert->open();
        sheet = alert;
    } else {
        waiting = std::make_unique<ISWaitingWindowController>();
        sheet = waiting->window();
        // This window is shown directly and not through a call that opens it as a sheet, so the
        // modality is set by hand.
        sheet->setWindowModality(Qt::ApplicationModal);
        sheet->show();
    }
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    QVERIFY(ISSheetFrame::frameOf(sheet));

    const QImage image = sheet->grab().toImage();
    // The last pixels are at w - 1 and h - 1. On a sheet 300 wide, x = 299 is the dark line and x
    // = 298 the light one.
    const int w = image.width();
    const int h = image.height();
    // Opaque to the corners: a window manager's absence shows no cleared pixels.
    for (const QPoint corner :
         {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)})
        QCOMPARE(colour(image, corner), ISSheetFrame::shadowColor().name(QColor::HexArgb));
    // A dark outer line, a light line inside it, on every side, above the content.
    for (const auto &[outer, inner] : {std::pair{QPoint(0, h / 2), QPoint(1, h / 2)},
                                       std::pair{QPoint(w - 1, h / 2), QPoint(w - 2, h / 2)},
                                       std::pair{QPoint(w / 2, 0), QPoint(w / 2, 1)},
                                       std::pair{QPoint(w / 2, h - 1), QPoint(w / 2, h - 2)}}) {
        QCOMPARE(colour(image, outer), ISSheetFrame::shadowColor().name(QColor::HexArgb));
        QCOMPARE(colour(image, inner), ISSheetFrame::borderColor().name(QColor::HexArgb));
    }
    // The light line stands out from the dark grey of the window under the sheet.
    QVERIFY(ISSheetFrame::borderColor().lightness() - main.palette().window().color().lightness() >=
            40);
    if (kind != "waiting"_L1)
        delete sheet;
}

void TestISDarkStyle::windowsThatAreNoSheetHaveNone()
{
    // A modeless dialog (as Preferences) keeps its plain look.
    QDialog dialog;
    dialog.resize(200, 100);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QImage image = dialog.grab().toImage();
    // Half way down the left side, one pixel in: on a sheet this is where the light line would be.
    QCOMPARE(colour(image, 1, 50), dialog.palette().window().color().name(QColor::HexArgb));
}

HF_WIDGETTEST_MAIN(TestISDarkStyle)
#include "tst_ISDarkStyle.moc"
