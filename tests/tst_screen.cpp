// The screen as the operator uses it: scroll-back, wrapped lines, selection
// and copy, find, clear, the time and hex views, through keys, mouse and
// the clipboard.
#include "rig.h"
#include "testfiles.h"
#include "ui/commandedit.h"
#include "ui/screen.h"
#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QRegularExpression>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

namespace {
QByteArray numbered(int from, int to)
{
    QByteArray out;
    for (int i = from; i < to; ++i)
        out += "line " + QByteArray::number(i) + "\r\n";
    return out;
}

// The middle of a row, at a column, as the screen lays rows out.
QPoint at(const Screen *s, int row, int column)
{
    const QFontMetrics fm = s->fontMetrics();
    return QPoint(2 + column * fm.horizontalAdvance(QLatin1Char('M')), row * fm.lineSpacing() + fm.lineSpacing() / 2);
}

#ifdef Q_OS_WIN
const QString kEol = QStringLiteral("\r\n");
#else
const QString kEol = QStringLiteral("\n");
#endif
} // namespace

class TestScreen : public QObject
{
    Q_OBJECT
private slots:
    void followsUntilScrolledUpThenStays();
    void viewSwitchesLoseNothing();
    void longLineWrapsAndIsKeptWhole();
    void dragSelectsAndCtrlCCopies();
    void shiftClickAndDoubleClick();
    void ctrlAOverTheScreenSelectsAll();
    void findBar();
    void clearByMenuAndCtrlL();
    void timesAndHexAreRemembered();
    void controlBytesShowAsMarks();
};

void TestScreen::followsUntilScrolledUpThenStays()
{
    Rig rig;
    Screen *s = rig.ui().screen;
    rig.fake().deliver(numbered(0, 300));
    QVERIFY(rig.settle());
    QScrollBar *bar = s->verticalScrollBar();
    // The thumb is at the bottom while the newest line shows.
    QVERIFY(s->followsNewest());
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(bar->maximum() > 0);
    // Scrolled up, the view stays on its line while new ones come, and
    // says they came.
    bar->setValue(10);
    QVERIFY(!s->followsNewest());
    rig.fake().deliver(numbered(300, 320));
    QVERIFY(rig.settle());
    QCOMPARE(s->topLine(), 10);
    auto *button = s->findChild<QToolButton *>(QStringLiteral("NewLines"));
    QVERIFY(button && button->isVisible());
    // The button goes back to the newest line, and follows again.
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(s->followsNewest());
    QVERIFY(!button->isVisible());
    rig.fake().deliver(numbered(320, 330));
    QVERIFY(rig.settle());
    QCOMPARE(bar->value(), bar->maximum());
    QCOMPARE(rig.screen().last(), QStringLiteral("line 329"));
}

void TestScreen::viewSwitchesLoseNothing()
{
    Rig rig;
    rig.fake().deliver(numbered(0, 500));
    QVERIFY(rig.settle());
    writeFile(rig.ctx().paths.hlp, "{\\rtf1 help}");
    rig.key(Qt::Key_F1); // the help page, then back
    QTRY_VERIFY(rig.ui().viewer->isVisible());
    QVERIFY(!rig.ui().screen->isVisible());
    QTest::keyClick(rig.ui().viewer, Qt::Key_Escape);
    rig.w().resize(500, 420);
    rig.w().resize(900, 700);
    QTRY_VERIFY(rig.ui().screen->isVisible());
    QCOMPARE(rig.screen().size(), 500);
    QCOMPARE(rig.screen().first(), QStringLiteral("line 0"));
}

void TestScreen::longLineWrapsAndIsKeptWhole()
{
    Rig rig;
    Screen *s = rig.ui().screen;
    const QByteArray longLine = QByteArray(900, 'x') + "END";
    rig.fake().deliver("short\r\n" + longLine + "\r\n");
    QVERIFY(rig.settle());
    QCOMPARE(rig.screen().last(), QString::fromLatin1(longLine));
    // Wrapped: nothing to scroll sideways, and the end can be selected and
    // read: the last three characters sit on the last row of the line.
    QCOMPARE(s->horizontalScrollBar()->maximum(), 0);
    s->selectAll();
    QVERIFY(s->selectedText().endsWith(QStringLiteral("END")));
}

void TestScreen::dragSelectsAndCtrlCCopies()
{
    Rig rig;
    Screen *s = rig.ui().screen;
    rig.fake().deliver("alpha beta\r\ngamma delta\r\n");
    QVERIFY(rig.settle());
    QWidget *vp = s->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, at(s, 0, 6));
    QTest::mouseMove(vp, at(s, 1, 5));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, at(s, 1, 5));
    QCOMPARE(s->selectedText(), QStringLiteral("beta") + kEol + QStringLiteral("gamma"));
    // A selection is not a click: the command line is left as it was.
    QCOMPARE(rig.ui().commandLine->currentText(), QString());
    QVERIFY(rig.ui().commandLine->hasFocus());
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(rig.ui().commandLine, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("beta") + kEol + QStringLiteral("gamma"));
    // The menu's item copies too.
    QGuiApplication::clipboard()->clear();
    rig.trigger(QStringLiteral("pmScreenCopy"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("beta") + kEol + QStringLiteral("gamma"));
    // Typing still goes to the command line.
    QTest::keyClicks(rig.ui().commandLine, QStringLiteral("p"));
    QCOMPARE(rig.ui().commandLine->currentText(), QStringLiteral("P"));
}

void TestScreen::shiftClickAndDoubleClick()
{
    Rig rig;
    Screen *s = rig.ui().screen;
    rig.fake().deliver("one\r\ntwo\r\nthree\r\n");
    QVERIFY(rig.settle());
    QWidget *vp = s->viewport();
    QTest::mouseDClick(vp, Qt::LeftButton, {}, at(s, 1, 1));
    QCOMPARE(s->selectedText(), QStringLiteral("two"));
    QTest::mouseClick(vp, Qt::LeftButton, Qt::ShiftModifier, at(s, 2, 3));
    QCOMPARE(s->selectedText(), QStringLiteral("two") + kEol + QStringLiteral("thr"));
    // A plain click takes the line and leaves nothing selected.
    QTest::mouseClick(vp, Qt::LeftButton, {}, at(s, 0, 1));
    QVERIFY(!s->hasSelection());
    QCOMPARE(rig.ui().commandLine->currentText(), QStringLiteral("ONE"));
}

void TestScreen::ctrlAOverTheScreenSelectsAll()
{
    Rig rig;
    Screen *s = rig.ui().screen;
    rig.fake().deliver(numbered(0, 3));
    QVERIFY(rig.settle());
    // Away from the screen, Ctrl+A is the command line's.
    rig.ui().commandLine->setText(QStringLiteral("print 1"));
    QTest::mouseMove(rig.ui().commandLine);
    QTest::keyClick(rig.ui().commandLine, Qt::Key_A, Qt::ControlModifier);
    QVERIFY(!s->hasSelection());
    QTest::mouseMove(s->viewport(), at(s, 0, 0));
    QTRY_VERIFY(s->underMouse());
    QTest::keyClick(rig.ui().commandLine, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(s->selectedText(), QStringList({"line 0", "line 1", "line 2"}).join(kEol));
}

void TestScreen::findBar()
{
    Rig rig;
    Screen *s = rig.ui().screen;
    rig.fake().deliver(numbered(0, 2000));
    QVERIFY(rig.settle());
    QTest::keyClick(rig.ui().commandLine, Qt::Key_F, Qt::ControlModifier);
    auto *bar = rig.w().findChild<QWidget *>(QStringLiteral("FindBar"));
    auto *text = rig.w().findChild<QLineEdit *>(QStringLiteral("FindText"));
    auto *count = rig.w().findChild<QLabel *>(QStringLiteral("FindCount"));
    QVERIFY(bar && text && count);
    QVERIFY(bar->isVisible());
    QTRY_VERIFY(text->hasFocus());
    QTest::keyClicks(text, QStringLiteral("LINE 12"));
    // line 12, 120 ... 129, 1200 ... 1299: 111 matches, case ignored.
    QCOMPARE(s->matchCount(), 111);
    QVERIFY2(count->text().contains(QStringLiteral("111")), qPrintable(count->text()));
    // As in terminals: the newest match first, and F3 goes up from there.
    const int first = s->currentMatch();
    QCOMPARE(first, 111);
    QCOMPARE(count->text(), QStringLiteral("111 из 111"));
    QCOMPARE(s->selectedText(), QStringLiteral("line 12"));
    QTest::keyClick(text, Qt::Key_F3);
    QCOMPARE(s->currentMatch(), 110);
    QTest::keyClick(text, Qt::Key_Return);
    QCOMPARE(s->currentMatch(), 109);
    QTest::keyClick(text, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(s->currentMatch(), 110);
    QTest::keyClick(text, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(s->currentMatch(), first);
    // The view went back to where the match is.
    QVERIFY(!s->followsNewest());
    QVERIFY(count->text().contains(QString::number(first)));
    QTest::keyClick(text, Qt::Key_Escape);
    QVERIFY(!bar->isVisible());
    QCOMPARE(s->matchCount(), 0);
    QTRY_VERIFY(rig.ui().commandLine->hasFocus());
    // F3 from the command line opens the bar again with its text.
    QTest::keyClick(rig.ui().commandLine, Qt::Key_F3);
    QVERIFY(bar->isVisible());
    QCOMPARE(s->matchCount(), 111);
}

void TestScreen::clearByMenuAndCtrlL()
{
    Rig rig;
    rig.fake().deliver(numbered(0, 50));
    QVERIFY(rig.settle());
    rig.trigger(QStringLiteral("pmScreenClear"));
    QVERIFY(rig.screen().isEmpty());
    QCOMPARE(rig.ui().screen->verticalScrollBar()->maximum(), 0);
    rig.fake().deliver(numbered(0, 50));
    QVERIFY(rig.settle());
    QTest::keyClick(rig.ui().commandLine, Qt::Key_L, Qt::ControlModifier);
    QVERIFY(rig.screen().isEmpty());
    QCOMPARE(rig.ui().commandLine->currentText(), QString());
}

void TestScreen::timesAndHexAreRemembered()
{
    {
        Rig rig(Rig::Options{.ini = "[Screen]\r\nLines=20\r\n"});
        Screen *s = rig.ui().screen;
        QCOMPARE(s->scrollBackLimit(), 20);
        QVERIFY(!s->showTimes() && !s->hexView()); // off by default
        rig.fake().deliver(numbered(0, 30));
        QVERIFY(rig.settle());
        QCOMPARE(rig.screen().first(), QStringLiteral("line 10"));
        rig.trigger(QStringLiteral("pmScreenTimes"));
        rig.trigger(QStringLiteral("pmScreenHex"));
        QVERIFY(s->showTimes() && s->hexView());
        // Copied lines carry their time, to the millisecond.
        QTest::mouseDClick(s->viewport(), Qt::LeftButton, {}, at(s, 0, 20));
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d line \\d+$"))
                     .match(s->selectedText()).hasMatch(),
                 qPrintable(s->selectedText()));
        rig.w().close();
        const QByteArray ini = readFile(rig.path(QStringLiteral("ostrelk.ini")));
        QVERIFY2(ini.contains("Times=1") && ini.contains("Hex=1") && ini.contains("Lines=20"), ini.constData());
    }
    // Read back, both views come on at the start.
    Rig again(Rig::Options{.ini = "[Screen]\r\nTimes=1\r\nHex=1\r\n"});
    QVERIFY(again.ui().screen->showTimes() && again.ui().screen->hexView());
    QVERIFY(again.w().menuItem(QStringLiteral("pmScreenTimes"))->isChecked());
    QCOMPARE(again.ui().screen->scrollBackLimit(), 10000);
}

void TestScreen::controlBytesShowAsMarks()
{
    Rig rig;
    rig.fake().deliver("bell\x07 here\r\n\x8f\xe0\xa8\xa2\xa5\xe2\r\n");
    QVERIFY(rig.settle());
    QCOMPARE(rig.screen(), (QStringList{"bell<0x07> here", "Привет"}));
}

QTEST_MAIN(TestScreen)
#include "tst_screen.moc"
