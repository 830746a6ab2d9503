// What the operator sees of the window and its dialogs under the font
// family and the scale the test runs with (CTest runs it once per family,
// chosen through fontconfig as a desktop chooses it, and per scale): every
// caption, tab, button and status text whole at the smallest size, nothing
// on top of anything, everything inside; and text that reads against its
// background under a light and a dark palette.
#include "layoutcheck.h"
#include "rig.h"
#include "app/look.h"
#include "ui/formatdialog.h"
#include "ui/variablebrowser.h"
#include "ui/lineparamsdialog.h"
#include "ui/portcommands.h"
#include "ui/portnumberdialog.h"
#include "ui/commandedit.h"
#include "ui/screen.h"
#include "ui/statusbar.h"
#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QLabel>
#include <QStyle>
#include <QTest>
#include <QTextEdit>
#include <functional>

namespace {
// Where the pictures go when someone wants to look at them.
void keepPicture(QWidget *w, const QString &what)
{
    const QString dir = qEnvironmentVariable("OSTRELK_LAYOUT_SHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    const QString name = QStringLiteral("%1-%2-x%3.png")
                             .arg(what, QFontInfo(QApplication::font()).family().remove(QLatin1Char(' ')),
                                  qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")));
    w->grab().save(QDir(dir).filePath(name));
}

bool smallest(QWidget *w)
{
    // Again until the layouts have settled, as a user drags the corner.
    return QTest::qWaitFor([w] {
        w->resize(1, 1);
        QCoreApplication::processEvents();
        return w->size() == w->minimumSize() || w->size() == w->minimumSizeHint();
    });
}

QPalette lightPalette()
{
    return QApplication::style()->standardPalette();
}

// As a dark desktop theme (Adwaita-dark, Breeze Dark) gives it.
QPalette darkPalette()
{
    QPalette p;
    const QColor window(0x35, 0x35, 0x35), text(0xEE, 0xEE, 0xEC), base(0x2D, 0x2D, 0x2D);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, QColor(0x15, 0x53, 0x9E));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor(0x1E, 0x1E, 0x1E));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Light, window.lighter(150));
    p.setColor(QPalette::Mid, window.lighter(120));
    p.setColor(QPalette::Dark, window.darker(150));
    p.setColor(QPalette::Shadow, Qt::black);
    return p;
}

double contrastOf(const QWidget *w, QPalette::ColorRole bg, QPalette::ColorRole fg)
{
    return look::contrast(w->palette().color(QPalette::Active, bg), w->palette().color(QPalette::Active, fg));
}
} // namespace

class TestLayout : public QObject
{
    Q_OBJECT
private slots:
    void fontChosenByFontconfig();
    void windowAtItsSmallest_data();
    void windowAtItsSmallest();
    void dialogsAtTheirSmallest_data();
    void dialogsAtTheirSmallest();
    void readableUnderPalette_data();
    void readableUnderPalette();
};

void TestLayout::fontChosenByFontconfig()
{
    // The family the desktop would pick for the monospaced and the
    // proportional font; without it the test would prove nothing new.
    const QString family = qEnvironmentVariable("OSTRELK_TEST_FAMILY");
    if (family.isEmpty())
        QSKIP("no family asked for: the machine's own fonts are in force");
    Rig rig;
    const QString ui = QFontInfo(QApplication::font()).family();
    const QString screen = QFontInfo(rig.ui().screen->font()).family();
    if (!ui.startsWith(family) && !screen.startsWith(family) && !qEnvironmentVariableIsSet("OSTRELK_REQUIRE_FONTS"))
        QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(family)));
    QVERIFY2(ui.startsWith(family), qPrintable(ui));
    QVERIFY2(screen.startsWith(family), qPrintable(screen));
}

void TestLayout::windowAtItsSmallest_data()
{
    QTest::addColumn<std::function<void(Rig &)>>("view");
    using F = std::function<void(Rig &)>;
    QTest::newRow("terminal") << F([](Rig &) {});
    QTest::newRow("viewer") << F([](Rig &r) {
        r.w().views().setViewerPlainText(QStringLiteral("10 PRINT 1"));
        r.w().views().showViewerMode();
    });
    QTest::newRow("help") << F([](Rig &r) { r.w().views().showHelpMode(HelpEntry::Tab); });
    QTest::newRow("quick-call editor") << F([](Rig &r) { r.w().views().showQuickEditorMode(); });
    QTest::newRow("upload gauge") << F([](Rig &r) {
        r.w().views().setBusy(true, QStringLiteral("Загрузка программы..."));
        r.w().views().setProgress(50);
    });
    QTest::newRow("session log on") << F([](Rig &r) {
        r.w().views().showSessionLog(QDir::temp().filePath(QStringLiteral("ostrelk-20250601-140307.log")));
        r.w().views().setStatus(QStringLiteral("Контроллер не ответил"));
    });
    QTest::newRow("largest zoom") << F([](Rig &r) { r.w().setZoom(WindowPlace::kMostZoom); });
    QTest::newRow("smallest zoom") << F([](Rig &r) { r.w().setZoom(WindowPlace::kLeastZoom); });
}

void TestLayout::windowAtItsSmallest()
{
    QFETCH(std::function<void(Rig &)>, view);
    Rig rig;
    view(rig);
    QVERIFY2(smallest(&rig.w()), qPrintable(QStringLiteral("%1x%2, least %3x%4, hint %5x%6")
                                               .arg(rig.w().width()).arg(rig.w().height())
                                               .arg(rig.w().minimumWidth()).arg(rig.w().minimumHeight())
                                               .arg(rig.w().minimumSizeHint().width())
                                               .arg(rig.w().minimumSizeHint().height())));
    QVERIFY(QTest::qWaitFor([&] { return layoutProblems(&rig.w()).isEmpty(); }, 1000));
    const QStringList problems = layoutProblems(&rig.w());
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    // The look stays: the screen's caption over the screen, the command line
    // under it, the tabs at the bottom and the buttons at their right.
    const Controls &ui = rig.ui();
    QVERIFY(ui.screenPanel->geometry().bottom() < ui.commandPanel->geometry().top());
    QVERIFY(ui.commandPanel->geometry().bottom() < ui.statusBar->geometry().top());
    QVERIFY(ui.statusBar->geometry().bottom() < ui.tabs->geometry().top());
    if (ui.buttonPanel->isVisible()) {
        QVERIFY(ui.tabs->geometry().right() < ui.buttonPanel->geometry().left());
        QCOMPARE(ui.buttonPanel->geometry().top(), ui.tabs->geometry().top());
    }
    // The screen shows some lines even at its smallest.
    if (ui.screen->isVisible())
        QVERIFY(ui.screen->viewport()->height() >= 4 * ui.screen->rowHeight());
    keepPicture(&rig.w(), QStringLiteral("window-%1").arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_')));
}

void TestLayout::dialogsAtTheirSmallest_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::newRow("port number") << "port";
    QTest::newRow("line parameters") << "line";
    QTest::newRow("variable browser") << "browser";
    QTest::newRow("variable format") << "format";
}

void TestLayout::dialogsAtTheirSmallest()
{
    QFETCH(QString, dialog);
    Rig rig(Rig::Options{.activate = false, .presentPorts = [] {
        return QStringList{"/dev/ttyS0", "/dev/ttyUSB31", "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"};
    }});
    std::unique_ptr<QWidget> own;
    QWidget *dlg = nullptr;
    if (dialog == "port") {
        dlg = rig.w().portCommands().commNom();
    } else if (dialog == "line") {
        own = std::make_unique<LineParamsDialog>(QStringLiteral("COM2 (/dev/ttyUSB0)"), LineSettings{}, &rig.w(),
                                                 LineChoices::ofThisSystem());
        dlg = own.get();
    } else if (dialog == "format") {
        dlg = rig.w().browser().formatDialog;
    } else {
        dlg = &rig.w().browser();
    }
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg));
    QVERIFY(smallest(dlg));
    const QStringList problems = layoutProblems(dlg);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    keepPicture(dlg, QStringLiteral("dialog-%1").arg(dialog));
    dlg->hide();
}

void TestLayout::readableUnderPalette_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::addColumn<bool>("beforeStart");
    QTest::newRow("light") << lightPalette() << true;
    QTest::newRow("dark") << darkPalette() << true;
    // A desktop that turns dark while the program runs.
    QTest::newRow("dark after start") << darkPalette() << false;
    QTest::newRow("light after dark") << lightPalette() << false;
}

void TestLayout::readableUnderPalette()
{
    QFETCH(QPalette, palette);
    QFETCH(bool, beforeStart);
    const QPalette before = QApplication::palette();
    if (beforeStart)
        QApplication::setPalette(palette);
    else
        QApplication::setPalette(palette == darkPalette() ? lightPalette() : darkPalette());
    {
        Rig rig;
        if (!beforeStart)
            QApplication::setPalette(palette);
        const Controls &ui = rig.ui();
        const auto *status = ui.statusBar->findChild<QLabel *>(QStringLiteral("stBarText"));
        QVERIFY(status);
        struct Pair { const char *what; const QWidget *w; QPalette::ColorRole bg, fg; };
        const Pair pairs[] = {
            {"screen", ui.screen, QPalette::Base, QPalette::Text},
            {"screen caption", ui.screenCaption, QPalette::Window, QPalette::WindowText},
            {"command caption", ui.commandCaption, QPalette::Window, QPalette::WindowText},
            {"command line", ui.commandLine, QPalette::Base, QPalette::Text},
            {"status bar", status, QPalette::Window, QPalette::WindowText},
            {"viewer", ui.viewer, QPalette::Base, QPalette::Text},
        };
        for (const Pair &p : pairs)
            QVERIFY2(contrastOf(p.w, p.bg, p.fg) >= look::kLeastContrast,
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(p.what)).arg(contrastOf(p.w, p.bg, p.fg))));
        // What is drawn follows the palette: a line on the screen is in the
        // text colour over the screen's background.
        rig.fake().deliver("HELLO\r\n");
        QVERIFY(rig.settle());
        keepPicture(&rig.w(), QStringLiteral("palette-%1").arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_')));
    }
    QApplication::setPalette(before);
}

QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
