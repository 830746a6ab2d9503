// The main window: its controls, menu, views, activation and settings file.
#include "rig.h"
#include "app/settings.h"
#include "app/windowplace.h"
#include "system/inifile.h"
#include "ui/commandedit.h"
#include "ui/screen.h"
#include "ui/statusbar.h"
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QScreen>
#include <QWheelEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <unistd.h>

namespace {
// A file that cannot be opened gives the same empty result as an empty one. The round trip relies
// on it: with no settings text given, the comparison before closing also holds when there is no
// file.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// Each Rig is a window on a fake port, with its dialogs recorded. By default it comes up
// activated; tests of the settings and of the window's place switch that off, pass the settings
// text in Options and call showInPlace() themselves where the place matters. Closing the window is
// what writes the settings file, so these tests close first and read the file back afterwards,
// while the Rig still exists. The placing on screens is tested apart from any window, with
// rectangles alone.
class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void controlsAndCaptions();
    void speedButtons();
    void screenMenu();
    void minimumSize();
    void zoomKeysWheelAndMenu();
    void windowPlaceIsKept();
    void maximizedIsKept();
    void sizeCutToFitIsNotStored();
    void placeOnScreens_data();
    void placeOnScreens();
    void boxDrawingShownAsItself();
    void settingsRoundTrip_data();
    void settingsRoundTrip();
    void settingsKeepOtherLines();
    void settingsWriteFailureIsReported();
    void unreadableSettingsAreNotWritten();
    void portOpensOnFirstActivationOnly();
    void failedOpenIsReportedAndActivationCompletes();
    void showTerminalModeRestoresView();
    void tabFromCodeDoesNotSwitchView();
};

void TestMainWindow::controlsAndCaptions()
{
    Rig rig;
    QCOMPARE(rig.w().windowTitle(), QStringLiteral("Терминал  Korvex Basic"));
    // The design's size where the fonts leave room for it.
    QCOMPARE(rig.w().size(), QSize(675, 526).expandedTo(rig.w().minimumSize()));
    // The names are strings the compiler cannot check, so a renamed or dropped control shows up
    // only here, under its name.
    for (const char *name : {"TC", "Panel1", "Label2", "Mterm", "MViev", "lbMac", "Splitter1", "Panel2",
                             "Label1", "edt", "edtMac", "PB1", "stBar", "Panel3", "PM_Trm"})
        QVERIFY2(rig.w().findChild<QObject *>(QString::fromLatin1(name)), name);
    QCOMPARE(rig.ui().screenCaption->text(), QStringLiteral("Windows - Терминал"));
    QCOMPARE(rig.ui().commandCaption->text(), QStringLiteral("Командная строка"));
    QVERIFY(rig.ui().screen->isVisible());
    QVERIFY(!rig.ui().viewer->isVisible());
    QVERIFY(!rig.ui().quickList->isVisible());
    QVERIFY(!rig.ui().quickName->isVisible());
    QVERIFY(!rig.ui().progress->isVisible());
    // The thin bar between the screen's panel and the command panel.
    QVERIFY(rig.ui().splitter->geometry().top() > rig.ui().screenPanel->geometry().bottom());
    // QRect::bottom() is the last row inside a rectangle, so the strict comparison lets neighbours
    // touch but not share a row.
    QVERIFY(rig.ui().splitter->geometry().bottom() < rig.ui().commandPanel->geometry().top());
    // The reply period in milliseconds, on which the waits for an echo or a prompt are based. With
    // no exchange under way the timer has to stand still.
    QCOMPARE(rig.session().replyTimer()->interval(), 500);
    QVERIFY(!rig.session().replyTimer()->isActive());

    QTabBar *tc = rig.ui().tabs;
    QCOMPARE(tc->shape(), QTabBar::RoundedSouth);
    QCOMPARE(tc->count(), 5);
    const QStringList tabs{"Терминал", "Просмотр", "Редактор", "Мониторинг", "Справка"};
    // One size for all, the longest caption's.
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(tc->tabText(i), tabs[i]);
        QCOMPARE(tc->tabRect(i).size(), tc->tabRect(0).size());
        // Strictly less, so the caption has some room beside it and is not cut.
        QVERIFY(tc->fontMetrics().horizontalAdvance(tabs[i]) < tc->tabRect(i).width());
    }
    QCOMPARE(tc->currentIndex(), 0);
    // The tabs are the bottom row, with the speed buttons beside them.
    QVERIFY(tc->geometry().top() >= rig.ui().statusBar->geometry().bottom());
    QCOMPARE(rig.ui().buttonPanel->geometry().top(), tc->geometry().top());
    // At the right end of the row.
    QVERIFY(rig.ui().buttonPanel->geometry().right() < rig.w().width());
    // The window's last column is width() - 1, so the difference is the free space to the right of
    // the panel. It has to stay below the width of one button.
    QVERIFY(rig.w().width() - 1 - rig.ui().buttonPanel->geometry().right() < rig.ui().runButton->width());

    rig.fake().deliver("a\r\nb\r\n");
    QVERIFY(rig.settle());
    // The CR LF after b ends its row and adds no empty one to what the screen reports.
    QCOMPARE(rig.screen(), (QStringList{"a", "b"}));
    QCOMPARE(rig.ui().commandLine->maxVisibleItems(), 10);
    QVERIFY(rig.ui().commandLine->hasFocus());
    // The command line fills its panel under the panel's caption.
    const QRect inner = rig.ui().commandPanel->contentsRect();
    QCOMPARE(rig.ui().commandLine->geometry().left(), inner.left());
    QCOMPARE(rig.ui().commandLine->width(), inner.width());
    QVERIFY(rig.ui().commandCaption->geometry().bottom() < rig.ui().commandLine->geometry().top());
    QVERIFY(inner.contains(rig.ui().commandLine->geometry()));
}

void TestMainWindow::speedButtons()
{
    Rig rig;
    struct B { const char *name; const char *tip; const char *spoken; };
    const B buttons[] = {{"spRun", "Пуск <F9>", "Пуск программы (F9)"},
                         {"spCont", "Продолжить", "Продолжить программу"},
                         {"spStop", "Стоп <F8>", "Стоп программы (F8)"},
                         {"spNew", "Новая программа", "Новая программа"},
                         {"spLoad", "Загрузка файла", "Загрузка файла (F4)"}};
    // One row, left to right, a gap of one button between Stop and New.
    QRect previous;
    // Both are overwritten as the loop goes on: gapBeforeNew is set once, at spNew, and otherGap
    // ends up as the gap between New and Load.
    int gapBeforeNew = 0, otherGap = 0;
    for (const B &b : buttons) {
        auto *sp = rig.w().findChild<QToolButton *>(QString::fromLatin1(b.name));
        QVERIFY2(sp, b.name);
        QCOMPARE(sp->toolTip(), QString::fromUtf8(b.tip));
        // Pictures only: a screen reader needs the name.
        QCOMPARE(sp->accessibleName(), QString::fromUtf8(b.spoken));
        // A button may carry a text as long as its style keeps the text from being drawn.
        QVERIFY(sp->text().isEmpty() || sp->toolButtonStyle() == Qt::ToolButtonIconOnly);
        QVERIFY(!sp->icon().isNull());
        QVERIFY(rig.ui().buttonPanel->rect().contains(sp->geometry()));
        // A default QRect is not valid, so the first button is not measured against anything.
        if (previous.isValid()) {
            QCOMPARE(sp->geometry().top(), previous.top());
            // right() is the last column inside the button, hence the 1: if a button ends at
            // column 19 and the next begins at 22, columns 20 and 21 are free and the gap is 2.
            const int gap = sp->geometry().left() - previous.right() - 1;
            QVERIFY(gap >= 0);
            (QByteArray(b.name) == "spNew" ? gapBeforeNew : otherGap) = gap;
        }
        previous = sp->geometry();
    }
    // The extra space must be more than half a button. With buttons 24 wide and ordinary gaps of
    // 2, the gap before New has to exceed 14.
    QVERIFY(gapBeforeNew > otherGap + previous.width() / 2);
}

void TestMainWindow::screenMenu()
{
    Rig rig;
    // Separators become a dash, so one list comparison covers the captions, their order and the
    // grouping.
    auto captions = [](QMenu *m) {
        QStringList out;
        for (QAction *a : m->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    };
    // The comparison is exact, including the two spaces within the caption for loading from the
    // clipboard.
    QCOMPARE(captions(rig.ui().terminalMenu),
             (QStringList{"Установить", "-", "Просмотр", "Загрузка", "Загрузка из  буфера", "Продолжить загрузку",
                          "-", "Мониторинг", "-", "Стоп программы", "Пуск программы", "Сигнал BREAK", "-", "Быстрый вызов",
                          "Редактор", "-", "Сохранить программу как...", "-", "Просмотр переменных", "-",
                          "Журнал сеанса...", "-", "Размер шрифта", "-", "Копировать", "Очистить экран",
                          "Время строк", "Шестнадцатеричный вид"}));
    QMenu *set = rig.w().menuItem(QStringLiteral("pmSet"))->menu();
    QCOMPARE(captions(set), (QStringList{"Номер Comm порта", "Параметры Comm порта", "-",
                                         "Директорию файлов *.bas", "-", "Период мониторинга"}));
    for (const char *name : {"pmCommNom", "pmCommParam", "pmSetDir", "pmPeriodMon", "pmVievFile", "pmLoadFile",
                             "N7", "pmResume", "pmMon", "pmStop", "N4", "pmBreak", "Quick", "QuickEditor", "SaveProgrAs",
                             "N15", "pmLog", "pmScreenCopy", "pmScreenClear", "pmScreenTimes", "pmScreenHex"})
        QVERIFY2(rig.w().menuItem(QString::fromLatin1(name)), name);
    for (int n = 0; n < 10; ++n) {
        QAction *qc = rig.w().menuItem(QStringLiteral("QC%1").arg(n));
        QVERIFY(qc);
        // Qt's codes for the digit keys follow one another, so Key_0 + n is the key of digit n.
        // The number in data() has to agree with the name and the key.
        QCOMPARE(qc->shortcut(), QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + n)));
        QCOMPARE(qc->data().toInt(), n);
    }
    // The items that have a key of the window show it.
    for (auto [name, key] : {std::pair{"pmStop", Qt::Key_F8}, {"N4", Qt::Key_F9}, {"pmLoadFile", Qt::Key_F4}}) {
        QAction *a = rig.w().menuItem(QString::fromLatin1(name));
        QCOMPARE(a->shortcut(), QKeySequence(key));
        // Qt can leave shortcuts out of context menus, and this menu is one, so having the
        // shortcut set is not enough for it to be seen.
        QVERIFY(a->isShortcutVisibleInContextMenu());
    }
    QMenu *zoom = rig.w().menuItem(QStringLiteral("pmZoom"))->menu();
    QCOMPARE(captions(zoom), (QStringList{"Крупнее", "Мельче", "Обычный размер"}));
    QCOMPARE(rig.w().menuItem(QStringLiteral("pmZoomIn"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Equal));
    QCOMPARE(rig.w().menuItem(QStringLiteral("pmZoomOut"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Minus));
    // Ctrl+0, the usual key for this, belongs to the quick call QC0; a second action with it would
    // make the shortcut ambiguous.
    QVERIFY(rig.w().menuItem(QStringLiteral("pmZoomReset"))->shortcut().isEmpty());
    // The period item is greyed out; it does nothing, no byte, no box.
    QVERIFY(!rig.w().menuItem(QStringLiteral("pmPeriodMon"))->isEnabled());
    rig.trigger(QStringLiteral("pmPeriodMon"));
    QVERIFY(rig.fake().sent.isEmpty());
    QVERIFY(rig.dialogs.messages.isEmpty() && rig.dialogs.errors.isEmpty());
}

void TestMainWindow::minimumSize()
{
    Rig rig;
    // What must fit sets the minimum: the five tabs and the buttons side by
    // side, the captions, the command line and some lines of the screen.
    const QSize least = rig.w().minimumSize();
    QVERIFY(least.width() > rig.ui().tabs->width() + rig.ui().buttonPanel->width());
    rig.w().resize(300, 200);
    // The size asked for is below the minimum in both directions and is raised to it. The window
    // system may answer late, hence the repeated comparison.
    QTRY_COMPARE(rig.w().size(), least);
    // The tabs and the button panel still sit side by side.
    QVERIFY(rig.ui().tabs->geometry().right() < rig.ui().buttonPanel->geometry().left());
}

void TestMainWindow::zoomKeysWheelAndMenu()
{
    Rig rig;
    const Controls &ui = rig.ui();
    // QFontInfo gives the pixel size of the font really used. QFont::pixelSize() would return -1
    // for a font whose size is set in points.
    auto pixels = [](const QWidget *w) { return QFontInfo(w->font()).pixelSize(); };
    // Taken at 100 percent, before the first key. The reset at the end has to lead back to these
    // very numbers.
    const int screen = pixels(ui.screen), line = pixels(ui.commandLine), row = ui.screen->rowHeight();
    QCOMPARE(rig.w().zoom(), 100);

    rig.key(Qt::Key_Equal, Qt::ControlModifier);
    QVERIFY(rig.w().zoom() > 100);
    QVERIFY(pixels(ui.screen) > screen);
    QVERIFY(pixels(ui.commandLine) > line);
    QVERIFY(ui.screen->rowHeight() > row);
    // The scroll-back does not depend on the letters' size.
    QCOMPARE(ui.screen->scrollBackLimit(), 10000);

    // Ctrl+0 is still the first quick call, never a zoom.
    const int zoomed = rig.w().zoom();
    rig.key(Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(rig.w().zoom(), zoomed);

    rig.key(Qt::Key_Minus, Qt::ControlModifier);
    rig.key(Qt::Key_Minus, Qt::ControlModifier);
    // The first of the two steps only undoes the step up; it takes the second to get below 100.
    QVERIFY(rig.w().zoom() < 100);
    QVERIFY(pixels(ui.screen) < screen);

    // Bounded both ways; the item that would pass the bound is off.
    for (int i = 0; i < 20; ++i)
        rig.key(Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(rig.w().zoom(), int(WindowPlace::kLeastZoom));
    QVERIFY(!rig.w().menuItem(QStringLiteral("pmZoomOut"))->isEnabled());
    QVERIFY(pixels(ui.screen) >= 6);

    // Ctrl and the wheel over the screen; the wheel alone scrolls.
    auto wheel = [&](int dy, Qt::KeyboardModifiers mods) {
        const QPointF at(5, 5);
        QWheelEvent e(at, ui.screen->viewport()->mapToGlobal(at), QPoint(), QPoint(0, dy), Qt::NoButton, mods,
                      Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(ui.screen->viewport(), &e);
    };
    wheel(120, Qt::NoModifier);
    // At the lower bound a notch upwards could only raise the zoom, so an unchanged value shows
    // that the wheel without Ctrl does not zoom.
    QCOMPARE(rig.w().zoom(), int(WindowPlace::kLeastZoom));
    for (int i = 0; i < 20; ++i)
        wheel(120, Qt::ControlModifier);
    QCOMPARE(rig.w().zoom(), int(WindowPlace::kMostZoom));
    QVERIFY(!rig.w().menuItem(QStringLiteral("pmZoomIn"))->isEnabled());
    wheel(-120, Qt::ControlModifier);
    // At the bound the way back must stay open: one notch down has to take effect at once, however
    // many notches up were ignored before.
    QVERIFY(rig.w().zoom() < WindowPlace::kMostZoom);

    rig.trigger(QStringLiteral("pmZoomReset"));
    QCOMPARE(rig.w().zoom(), 100);
    // Equal to the pixel after dozens of steps and both bounds. Sizes scaled from the previous
    // size each time would drift by rounding.
    QCOMPARE(pixels(ui.screen), screen);
    QCOMPARE(pixels(ui.commandLine), line);
    // None of the zoom keys may reach the controller as input.
    QVERIFY(rig.fake().sent.isEmpty());
}

void TestMainWindow::windowPlaceIsKept()
{
    // A key of a later copy stays in the file.
    const QByteArray ini = "[Window]\r\nLeft=40\r\nTop=30\r\nWidth=700\r\nHeight=500\r\nMaximized=0\r\n"
                           "Zoom=150\r\nTheme=night\r\n";
    QByteArray file;
    QString folder;
    {
        Rig rig(Rig::Options{.ini = ini, .activate = false});
        QCOMPARE(rig.w().zoom(), 150);
        rig.w().showInPlace();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.w()));
        QVERIFY(!rig.w().isMaximized());
        // The stored size is raised to the minimum and cut to the screen, then raised once more:
        // where the screen is smaller than the minimum, the minimum wins. A height of 500 with a
        // minimum of 520 gives 520.
        QCOMPARE(rig.w().size(), QSize(700, 500).expandedTo(rig.w().minimumSize())
                                     .boundedTo(rig.w().screen()->availableGeometry().size())
                                     .expandedTo(rig.w().minimumSize()));
        rig.w().setZoom(200);
        // Comes after setZoom() because larger letters raise the minimum size. The size set here
        // is the minimum at 200 percent.
        rig.w().resize(rig.w().minimumSize());
        QTRY_COMPARE(rig.w().size(), rig.w().minimumSize());
        rig.w().close();
        // Kept beyond this block, since the second start below is given exactly what this one
        // wrote.
        file = readFile(rig.path(QStringLiteral("ostrelk.ini")));
        const IniFile back(rig.path(QStringLiteral("ostrelk.ini")));
        QCOMPARE(back.readInteger("Window", "Width", 0), rig.w().width());
        QCOMPARE(back.readInteger("Window", "Height", 0), rig.w().height());
        QCOMPARE(back.readInteger("Window", "Zoom", 0), 200);
        // The default of -1 tells a key that is missing from one that holds 0.
        QCOMPARE(back.readInteger("Window", "Maximized", -1), 0);
        QCOMPARE(back.readString("Window", "Theme", {}), QByteArray("night"));
    }
    // The next start comes up as the last one ended.
    Rig again(Rig::Options{.ini = file, .activate = false});
    QCOMPARE(again.w().zoom(), 200);
    again.w().showInPlace();
    QVERIFY(QTest::qWaitForWindowExposed(&again.w()));
    // The stored size is the minimum at 200 percent, so the comparison also shows that size and
    // zoom come back together.
    QCOMPARE(again.w().size(), again.w().minimumSize());
}

void TestMainWindow::maximizedIsKept()
{
    const QByteArray ini = "[Window]\r\nLeft=20\r\nTop=20\r\nWidth=680\r\nHeight=480\r\nMaximized=1\r\n";
    Rig rig(Rig::Options{.ini = ini, .activate = false});
    rig.w().showInPlace();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.w()));
    // The window system confirms the maximised state some time after the window is shown.
    QTRY_VERIFY(rig.w().isMaximized());
    rig.w().close();
    const IniFile back(rig.path(QStringLiteral("ostrelk.ini")));
    QCOMPARE(back.readInteger("Window", "Maximized", 0), 1);
    // The size to come back to when no longer maximised.
    QCOMPARE(back.readInteger("Window", "Width", 0), std::max(680, rig.w().minimumWidth()));
}

void TestMainWindow::sizeCutToFitIsNotStored()
{
    // Stored on a large monitor; this screen is smaller.
    const QByteArray ini = "[Window]\r\nLeft=0\r\nTop=0\r\nWidth=5000\r\nHeight=4000\r\nMaximized=0\r\n";
    QByteArray file;
    {
        Rig rig(Rig::Options{.ini = ini, .activate = false});
        rig.w().showInPlace();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.w()));
        // Shows that the size really was cut on this screen; otherwise the values read below would
        // prove nothing.
        QVERIFY(rig.w().width() < 5000);
        rig.w().close();
        const IniFile back(rig.path(QStringLiteral("ostrelk.ini")));
        // What is stored is the size wished for, not the cut one, so the next start on the large
        // monitor gets its 5000 x 4000 back.
        QCOMPARE(back.readInteger("Window", "Width", 0), 5000);
        QCOMPARE(back.readInteger("Window", "Height", 0), 4000);
    }
    // A size the operator chose is theirs, cut or not.
    Rig rig(Rig::Options{.ini = ini, .activate = false});
    rig.w().showInPlace();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.w()));
    // Differs from the stored 5000 x 4000, so the file shows which of the two was written.
    const QSize chosen = rig.w().minimumSize() + QSize(10, 10);
    rig.w().resize(chosen);
    // The window has to have taken the new size before it is closed, or the old one could still be
    // stored.
    QTRY_COMPARE(rig.w().size(), chosen);
    rig.w().close();
    const IniFile back(rig.path(QStringLiteral("ostrelk.ini")));
    QCOMPARE(back.readInteger("Window", "Width", 0), chosen.width());
}

void TestMainWindow::placeOnScreens_data()
{
    QTest::addColumn<QRect>("wanted");
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<QRect>("placed");

    // The window's design size is 675 x 526, its least 600 x 420.
    const QRect small(0, 0, 1024, 768), big(0, 0, 1920, 1080), right(1920, 0, 1280, 1024);
    // An empty wanted rectangle means that no place is stored; the design size is then centred:
    // (1920 - 675) / 2 = 622 and (1080 - 526) / 2 = 277, both rounded down.
    QTest::newRow("first start, large screen") << QRect() << QList{big} << QRect(622, 277, 675, 526);
    // The free area starts at 28, which has to be added: 28 + (740 - 526) / 2 = 135. Across, (1024
    // - 675) / 2 gives 174.
    QTest::newRow("first start, 1024x740 free") << QRect() << QList{QRect(0, 28, 1024, 740)}
                                                << QRect(174, 135, 675, 526);
    // The height is cut from 526 to 500 and leaves nothing to centre, so the top is 0; across,
    // (800 - 675) / 2 = 62.
    QTest::newRow("first start, screen smaller than the design") << QRect() << QList{QRect(0, 0, 800, 500)}
                                                                  << QRect(62, 0, 675, 500);
    QTest::newRow("kept place on a screen") << QRect(100, 50, 700, 500) << QList{small} << QRect(100, 50, 700, 500);
    QTest::newRow("kept place on the second screen") << QRect(2000, 100, 700, 500) << QList{big, right}
                                                      << QRect(2000, 100, 700, 500);
    // The stored place lies on no screen any more. The size is kept and centred on the one that is
    // left: (1920 - 700) / 2 = 610, (1080 - 500) / 2 = 290.
    QTest::newRow("second screen gone") << QRect(2000, 100, 700, 500) << QList{big} << QRect(610, 290, 700, 500);
    // The place still touches the screen, so the window is pushed back only as far as needed: 1024
    // - 700 = 324 and 768 - 500 = 268.
    QTest::newRow("hanging over the right edge") << QRect(900, 600, 700, 500) << QList{small}
                                                 << QRect(324, 268, 700, 500);
    // Only the direction that is out of range changes: the top goes from -300 to 0, the left edge
    // stays at 100.
    QTest::newRow("above the top") << QRect(100, -300, 700, 500) << QList{small} << QRect(100, 0, 700, 500);
    QTest::newRow("larger than the screen now") << QRect(0, 0, 1900, 1000) << QList{small}
                                                << QRect(0, 0, 1024, 768);
    // The size is raised to the least allowed, 600 x 420, while the place stays where it was.
    QTest::newRow("smaller than the least") << QRect(10, 10, 100, 100) << QList{small} << QRect(10, 10, 600, 420);
}

void TestMainWindow::placeOnScreens()
{
    QFETCH(QRect, wanted);
    QFETCH(QList<QRect>, screens);
    QFETCH(QRect, placed);
    // The screens are passed in as plain rectangles, so arrangements the test machine does not
    // have can be tried.
    QCOMPARE(placeWindow(wanted, QSize(675, 526), QSize(600, 420), screens), placed);
}

void TestMainWindow::boxDrawingShownAsItself()
{
    Rig rig;
    // A frame drawn by a program in 866: corners, lines, a shaded block.
    rig.fake().deliver("\xC9\xCD\xBB\r\n\xBA\xB0\xBA\r\n\xC8\xCD\xBC\r\n");
    QVERIFY(rig.settle());
    // In code page 866 the bytes C9 CD BB are ╔═╗ and B0 is ░. Read as Windows-1251 the same bytes
    // would come out as letters and signs.
    QTRY_COMPARE(rig.screen().mid(rig.screen().size() - 3),
                 (QStringList{QStringLiteral("╔═╗"), QStringLiteral("║░║"), QStringLiteral("╚═╝")}));
    // The screen's font draws them; no box of a missing glyph.
    for (const QChar c : QStringLiteral("╔═╗║░╚╝"))
        QVERIFY2(QFontMetrics(rig.ui().screen->font()).inFont(c), qPrintable(QString(c)));
}

void TestMainWindow::settingsRoundTrip_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("stopBits");
    QTest::addColumn<int>("byteSize");
    QTest::addColumn<QString>("dirBas"); // "<program>" stands for the program's folder
    // Pieces that the file must contain after closing. A piece that ends in CR LF also fixes the
    // end of the value: "DirBas=" with its line end matches an empty folder and nothing longer.
    QTest::addColumn<QList<QByteArray>>("written");

    using W = QList<QByteArray>;
    // Every value is a default here, and the exit writes them all out, so the first run leaves a
    // complete file.
    QTest::newRow("no file") << QByteArray() << 2 << 19200 << int(StopBits::One) << 8 << "<program>"
                             << W{"Nom=2", "BaudRate=19200", "StopBits=1", "ByteSize=8", "DirBas=<program>",
                                  "Period=1000"};
    QTest::newRow("one and a half") << QByteArray("[Comm]\r\nStopBits=1.5\r\n") << 2 << 19200
                                    << int(StopBits::OnePointFive) << 8 << "<program>" << W{"StopBits=1.5"};
    QTest::newRow("1.50 is not 1.5") << QByteArray("[Comm]\r\nStopBits=1.50\r\n") << 2 << 19200
                                     << int(StopBits::One) << 8 << "<program>" << W{"StopBits=1"};
    // Section and key are found whatever their case, and the key keeps its spelling in the file
    // when its value is written back.
    QTest::newRow("two stop bits") << QByteArray("[comm]\r\nstopbits=2\r\n") << 2 << 19200 << int(StopBits::Two)
                                   << 8 << "<program>" << W{"stopbits=2"};
    QTest::newRow("empty folder") << QByteArray("[Directory]\r\nDirBas=\r\n") << 2 << 19200 << int(StopBits::One)
                                  << 8 << "" << W{"DirBas=\r\n"};
    // Beyond 16 bits a period reads as the default, never as its low bits.
    QTest::newRow("period beyond 16 bits") << QByteArray("[Monitoring]\r\nPeriod=70000\r\n") << 2 << 19200
                                           << int(StopBits::One) << 8 << "<program>" << W{"Period=1000\r\n"};
    // The low 16 bits of 99999999 are 57599, those of the 70000 above are 4464. Both look like
    // proper periods, which is why the range has to be checked before the value is narrowed.
    QTest::newRow("period far beyond") << QByteArray("[Monitoring]\r\nPeriod=99999999\r\n") << 2 << 19200
                                       << int(StopBits::One) << 8 << "<program>" << W{"Period=1000\r\n"};
    // Narrowed to 16 bits, -1 would become 65535, which the next row shows to be a valid period.
    QTest::newRow("period negative") << QByteArray("[Monitoring]\r\nPeriod=-1\r\n") << 2 << 19200
                                     << int(StopBits::One) << 8 << "<program>" << W{"Period=1000\r\n"};
    QTest::newRow("period at the top") << QByteArray("[Monitoring]\r\nPeriod=65535\r\n") << 2 << 19200
                                       << int(StopBits::One) << 8 << "<program>" << W{"Period=65535\r\n"};
    QTest::newRow("period not a number") << QByteArray("[Monitoring]\r\nPeriod=abc\r\n") << 2 << 19200
                                         << int(StopBits::One) << 8 << "<program>" << W{"Period=1000"};
    // Both spellings of hexadecimal are read: $2580 is 2 * 4096 + 5 * 256 + 8 * 16 = 9600. The
    // values go back into the file in decimal.
    QTest::newRow("hex values") << QByteArray("[Comm]\r\nNom=0x3\r\nBaudRate=$2580\r\nByteSize=7\r\n") << 3
                                << 9600 << int(StopBits::One) << 7 << "<program>"
                                << W{"Nom=3", "BaudRate=9600", "ByteSize=7"};
    // Taken as it stands: no slash is added at the end, although the default folder has one.
    QTest::newRow("folder kept") << QByteArray("[Directory]\r\nDirBas=/srv/programs\r\n") << 2 << 19200
                                 << int(StopBits::One) << 8 << "/srv/programs" << W{"DirBas=/srv/programs"};

    // Values the port cannot take give the default and are written over at exit.
    const int one = int(StopBits::One);
    // In 8 bits 300 would turn into 44, so this row also shows that the value is judged at its
    // full width.
    QTest::newRow("byte size too large") << QByteArray("[Comm]\r\nByteSize=300\r\n") << 2 << 19200 << one << 8
                                         << "<program>" << W{"ByteSize=8\r\n"};
    QTest::newRow("byte size too small") << QByteArray("[Comm]\r\nByteSize=3\r\n") << 2 << 19200 << one << 8
                                         << "<program>" << W{"ByteSize=8\r\n"};
    // The lowest number of data bits that is taken; the 3 of the row before gives the default.
    QTest::newRow("four data bits") << QByteArray("[Comm]\r\nByteSize=4\r\n") << 2 << 19200 << one << 4
                                    << "<program>" << W{"ByteSize=4\r\n"};
    QTest::newRow("rate zero") << QByteArray("[Comm]\r\nBaudRate=0\r\n") << 2 << 19200 << one << 8 << "<program>"
                               << W{"BaudRate=19200\r\n"};
    QTest::newRow("rate negative") << QByteArray("[Comm]\r\nBaudRate=-9600\r\n") << 2 << 19200 << one << 8
                                   << "<program>" << W{"BaudRate=19200\r\n"};
    QTest::newRow("rate not a number") << QByteArray("[Comm]\r\nBaudRate=fast\r\n") << 2 << 19200 << one << 8
                                       << "<program>" << W{"BaudRate=19200\r\n"};
    QTest::newRow("stop bits garbage") << QByteArray("[Comm]\r\nStopBits=two\r\n") << 2 << 19200 << one << 8
                                       << "<program>" << W{"StopBits=1\r\n"};
    QTest::newRow("port 0") << QByteArray("[Comm]\r\nNom=0\r\n") << 2 << 19200 << one << 8 << "<program>"
                            << W{"Nom=2\r\n"};
    QTest::newRow("port negative") << QByteArray("[Comm]\r\nNom=-3\r\n") << 2 << 19200 << one << 8
                                   << "<program>" << W{"Nom=2\r\n"};
    // The last port number that is taken. 0, negative numbers and 256 read as port 2.
    QTest::newRow("port 255") << QByteArray("[Comm]\r\nNom=255\r\n") << 255 << 19200 << one << 8 << "<program>"
                              << W{"Nom=255\r\n"};
    QTest::newRow("port 256") << QByteArray("[Comm]\r\nNom=256\r\n") << 2 << 19200 << one << 8 << "<program>"
                              << W{"Nom=2\r\n"};
    // Cut to 16 bits, 70000 would be port 4464; it has to read as the default like any other
    // number out of range.
    QTest::newRow("port beyond 16 bits") << QByteArray("[Comm]\r\nNom=70000\r\n") << 2 << 19200 << one << 8
                                         << "<program>" << W{"Nom=2\r\n"};
}

void TestMainWindow::settingsRoundTrip()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, port);
    QFETCH(int, baud);
    QFETCH(int, stopBits);
    QFETCH(int, byteSize);
    QFETCH(QString, dirBas);
    QFETCH(QList<QByteArray>, written);

    Rig rig(Rig::Options{.ini = ini, .activate = false});
    // absolutePath() has no slash at the end, but the default folder in the settings does, so one
    // is added before the comparison.
    const QString programDir = QFileInfo(rig.path(QStringLiteral("ostrelk"))).absolutePath() + QLatin1Char('/');
    dirBas.replace(QStringLiteral("<program>"), programDir);
    SerialLink &comm = rig.ctx().port;
    // The casts bring the port's own types to the int of the table, as QCOMPARE wants both sides
    // of one type.
    QCOMPARE(int(comm.portNumber()), port);
    QCOMPARE(comm.lineSettings().baudRate, baud);
    QCOMPARE(int(comm.lineSettings().stopBits), stopBits);
    QCOMPARE(int(comm.lineSettings().byteSize), byteSize);
    // Parity and flow control come from no row of the table, so they must be the same whatever the
    // settings text says.
    QCOMPARE(comm.lineSettings().parity, Parity::None);
    QCOMPARE(comm.lineSettings().flow, StreamProtocol::Hardware);
    QCOMPARE(rig.settings().programFolder, dirBas);
    // The dialog for opening files starts in the same folder as the setting, also where that is
    // empty.
    QCOMPARE(rig.ctx().openDialog.InitialDir, dirBas);
    QVERIFY(!comm.isOpen()); // the port waits for the first activation
    // Until the exit writes the settings, the file holds what was written.
    QCOMPARE(readFile(rig.path(QStringLiteral("ostrelk.ini"))), ini);

    rig.w().close();
    const QByteArray file = readFile(rig.path(QStringLiteral("ostrelk.ini")));
    // A copy of each piece, because the placeholder in it is replaced on the next line.
    for (QByteArray w : written) {
        w.replace("<program>", QFile::encodeName(programDir));
        QVERIFY2(file.contains(w), file.constData());
    }
    const IniFile back(rig.path(QStringLiteral("ostrelk.ini")));
    // Asked in every row, as the list of pieces may name a single key: the exit has to write the
    // others too.
    for (const char *key : {"Nom", "BaudRate", "StopBits", "ByteSize"})
        QVERIFY2(back.hasKey("Comm", key), key);
    QVERIFY(back.hasKey("Directory", "DirBas"));
    QVERIFY(back.hasKey("Monitoring", "Period"));
}

void TestMainWindow::settingsKeepOtherLines()
{
    const QByteArray ini = "; bench settings\r\n[Ports]\r\nCOM2=/tmp/ttySIM\r\n\r\n[Comm]\r\nNom=2\r\nBaudRate=9600\r\n";
    Rig rig(Rig::Options{.ini = ini, .activate = false});
    // The device named under [Ports] takes the place of the built-in name for that port, already
    // before the port is opened.
    QCOMPARE(rig.ctx().port.devicePath(), QStringLiteral("/tmp/ttySIM"));
    rig.w().close();
    const QByteArray file = readFile(rig.path(QStringLiteral("ostrelk.ini")));
    // Only the start is compared, because the exit adds keys and sections of its own further down.
    // The comment, the order of the sections and the empty line must be unchanged.
    QVERIFY2(file.startsWith("; bench settings\r\n[Ports]\r\nCOM2=/tmp/ttySIM\r\n\r\n[Comm]\r\nNom=2\r\nBaudRate=9600\r\n"),
             file.constData());
}

void TestMainWindow::settingsWriteFailureIsReported()
{
    Rig rig(Rig::Options{.activate = false});
    // A folder where the file should be: it cannot be written.
    QVERIFY(QDir(rig.path(QString())).mkdir(QStringLiteral("ostrelk.ini")));
    // The folder was made after the start, so nothing was wrong when the settings were read and
    // the failure falls on the write at exit.
    rig.w().close();
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QVERIFY(rig.dialogs.messages[0].contains(rig.path(QStringLiteral("ostrelk.ini"))));
}

// A settings file that is there but could not be read at start: the
// defaults were in force, and writing them would wipe out what the file
// holds. The exit leaves it and says so, once.
void TestMainWindow::unreadableSettingsAreNotWritten()
{
    const QByteArray ini = "[Ports]\r\nCOM2=/dev/ttyUSB3\r\n[Comm]\r\nNom=2\r\nBaudRate=9600\r\n";
    const bool asRoot = ::geteuid() == 0;
    // beforeStart runs when the settings text is already on disk but the window has not read it
    // yet, so the file is there and still cannot be read.
    Rig rig(Rig::Options{.ini = ini, .activate = false, .beforeStart = [asRoot](const QString &folder) {
        const QString path = folder + QStringLiteral("/ostrelk.ini");
        // The superuser reads a file of any mode; a folder it cannot read
        // as a file either.
        if (asRoot) {
            QFile::remove(path);
            QDir().mkdir(path);
        } else {
            // Reading is barred but writing is not, so an attempt to write at exit would succeed
            // and destroy the contents; the comparison at the end would show it.
            QFile::setPermissions(path, QFileDevice::WriteOwner);
        }
    }});
    // The file says 9600, so 19200 proves that it was not read.
    QCOMPARE(rig.ctx().port.lineSettings().baudRate, 19200); // the default
    // Readable again meanwhile: still not written, as the values in force
    // are not the file's.
    const QString path = rig.path(QStringLiteral("ostrelk.ini"));
    if (!asRoot)
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    rig.w().close();
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QVERIFY2(rig.dialogs.messages[0].startsWith(QStringLiteral("Не удалось записать файл настроек %1:\n"
                                                               "при запуске его не удалось прочитать (")
                                                    .arg(path)),
             qPrintable(rig.dialogs.messages[0]));
    QCOMPARE(rig.dialogs.errors, QStringList());
    // For the superuser the path is a folder, which has no contents to compare.
    if (!asRoot)
        QCOMPARE(readFile(path), ini);
}

void TestMainWindow::portOpensOnFirstActivationOnly()
{
    Rig rig(Rig::Options{.activate = false});
    // The scroll-back is there from the start, whatever the window's height.
    QCOMPARE(rig.w().receivePath().capacity(), 10000);
    QCOMPARE(rig.fake().openCount, 0);
    // The port stays untouched until the window is first activated.
    rig.activate();
    QCOMPARE(rig.fake().openCount, 1);
    QCOMPARE(rig.fake().openedLocation, QStringLiteral("/dev/ttyS1"));
    // A return from a modal window activates the window again.
    rig.activateAgain();
    // The port is closed before the second return to the window. If activation merely asked
    // whether the port is open, it would open it again here; the count has to stay at 1.
    rig.ctx().port.close();
    rig.activateAgain();
    QCOMPARE(rig.fake().openCount, 1);
}

void TestMainWindow::failedOpenIsReportedAndActivationCompletes()
{
    Rig rig(Rig::Options{.activate = false});
    // Set before the activation, as that is when the opening is tried.
    rig.fake().failOpen = true;
    rig.fake().openError = QStringLiteral("Permission denied");
    rig.activate();
    QCOMPARE(rig.status(), QStringLiteral("Com порт не открыт"));
    QCOMPARE(rig.dialogs.errors,
             QStringList{QStringLiteral("Device \"COM2\" (/dev/ttyS1) Open Error !!!\rPermission denied")});
    QVERIFY(rig.w().receivePath().capacity() > 0);
    rig.activateAgain();
    QCOMPARE(rig.dialogs.errors.size(), 1); // no second try
    // With the port closed every send says so, naming the port.
    rig.enter(QStringLiteral("X"));
    // The status now names the port and its device, unlike the shorter text set when the opening
    // failed.
    QCOMPARE(rig.status(), QStringLiteral("Com порт COM2 (/dev/ttyS1) не открыт"));
}

void TestMainWindow::showTerminalModeRestoresView()
{
    Rig rig;
    const Controls &ui = rig.ui();
    // Everything showTerminal() is expected to restore is first put into the opposite state, so
    // nothing can pass merely because it was never changed.
    ui.commandLine->setEnabled(false);
    ui.commandLine->hide();
    ui.quickName->show();
    ui.buttonPanel->hide();
    ui.runButton->setEnabled(false);
    ui.screen->hide();
    ui.viewer->show();
    ui.quickList->show();
    ui.screenCaption->setText(QStringLiteral("x"));
    ui.commandCaption->setText(QStringLiteral("y"));
    ui.statusBar->setSimpleText(QStringLiteral("kept"));
    rig.w().views().selectTab(2);
    rig.w().showTerminal();
    QVERIFY(ui.commandLine->isVisible() && ui.commandLine->isEnabled());
    QVERIFY(!ui.quickName->isVisible());
    QVERIFY(ui.buttonPanel->isVisible() && ui.runButton->isEnabled());
    QVERIFY(ui.screen->isVisible() && !ui.viewer->isVisible() && !ui.quickList->isVisible());
    QCOMPARE(ui.screenCaption->text(), QStringLiteral("Windows - Терминал"));
    QCOMPARE(ui.commandCaption->text(), QStringLiteral("Командная строка"));
    // The focus is requested along with the view but may arrive only after further events.
    QTRY_VERIFY(ui.commandLine->hasFocus());
    // The chosen tab and the status text are not part of the restored view: both keep what was set
    // before the call.
    QCOMPARE(ui.tabs->currentIndex(), 2);
    QCOMPARE(rig.status(), QStringLiteral("kept"));
}

void TestMainWindow::tabFromCodeDoesNotSwitchView()
{
    Rig rig;
    // The hidden screen is the marker: switching to the terminal view would show it again.
    rig.ui().screen->hide();
    // Goes to tab 1 first, because the tab bar reports only a real change; choosing tab 0 while it
    // is current would be silent in any case.
    rig.w().views().selectTab(1);
    rig.w().views().selectTab(0);
    QVERIFY(!rig.ui().screen->isVisible());
    // The operator's choice of the first tab does.
    rig.ui().tabs->setCurrentIndex(1);
    // Setting the index on the tab bar itself emits its change signal as a click would, while
    // selectTab() leaves the view alone.
    rig.ui().tabs->setCurrentIndex(0);
    QVERIFY(rig.ui().screen->isVisible());
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
