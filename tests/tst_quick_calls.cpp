// The quick-call list in the real window: its file read at creation and
// written at close, the editor view, the submenu, Ctrl+0 ... Ctrl+9.
#include "rig.h"
#include "testfiles.h"
#include "simpeer.h"
#include "loader/quickcalls.h"
#include "ui/commandedit.h"
#include "ui/screen.h"
#include "ui/statusbar.h"
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

namespace {
// Status text of an upload that ran to its end. The tests compare with it to tell a finished
// upload from one that was refused or broken off.
const QString kDone = QStringLiteral("Загрузка успешно окончена");
const QString kLoadingFile = QStringLiteral("Загрузка файла: ");
const QByteArray kFirst = "10 a=1\r\n";
// Has a line that is only a comment and a line with a comment at its end, so that what is sent
// differs from what the file holds.
const QByteArray kSecond = "; the second\r\n10 b=2\r\n20 print b ; shown\r\n";
// What the upload makes of kSecond: a \x03 first, the comment line left out, the text from ";" on
// cut while the blank before it stays, and CR alone as line end. The literal is split after \x03
// because the digits of "10" would otherwise be read as part of the hex escape.
const QByteArray kSecondSent = "\x03" "10 b=2\r20 print b \r";
const QByteArray kThird = "10 c=3\r\n";

QString kbmPath(Rig &rig)
{
    return rig.path(QStringLiteral("ostrelk.kbm"));
}

// Reads the rows from the list widget and not from the file object, so a list that was not
// refreshed shows up in the comparison.
QStringList listed(Rig &rig)
{
    QStringList out;
    for (int i = 0; i < rig.ui().quickList->count(); ++i)
        out << rig.ui().quickList->item(i)->text();
    return out;
}

// Numbers run from 0 as the digit keys do, so item 1 belongs to the second entry of the file.
QAction *item(Rig &rig, int n)
{
    return rig.w().menuItem(QStringLiteral("QC%1").arg(n));
}

// Looks below the list's own menu. An unknown name gives a null pointer, which the callers use
// without a check, so the name has to match exactly.
QAction *macItem(Rig &rig, const char *name)
{
    return rig.ui().quickMenu->findChild<QAction *>(QString::fromLatin1(name));
}

// The captions of the visible quick-call items as the menu shows them.
QStringList openMenu(Rig &rig)
{
    // popup() returns at once, unlike exec(), so the items can be read while the menu is up. Some
    // tests call this only for its effect on the items, which stay shown and live after the menu
    // is hidden.
    rig.ui().terminalMenu->popup(QPoint(10, 10));
    QStringList shown;
    for (int n = 0; n < 10; ++n)
        if (item(rig, n)->isVisible())
            shown << item(rig, n)->text();
    rig.ui().terminalMenu->hide();
    return shown;
}

// Programs in a folder of their own, named in a quick-call file: "One",
// "Two" and "Three".
struct Programs
{
    // Declared first because the paths below are made from it, and members are initialised in the
    // order of declaration. The folder is deleted together with this struct, so a test creates it
    // before the Rig and it outlives the Rig.
    QTemporaryDir dir;
    QString first = writeFile(dir.filePath("first.bas"), kFirst);
    QString second = writeFile(dir.filePath("second.bas"), kSecond);
    QString third = writeFile(dir.filePath("third.bas"), kThird);

    QByteArray kbm() const
    {
        // Names and paths stand as name=path lines under the header, each ended by CRLF. "Two" is
        // the second entry and so answers to Ctrl+1.
        return "[Macros]\r\nOne=" + QFile::encodeName(first) + "\r\nTwo=" + QFile::encodeName(second) +
               "\r\nThree=" + QFile::encodeName(third) + "\r\n";
    }
};

// Return in the name box asks for the file through the open dialog, so the answer has to be queued
// before this call.
void addEntry(Rig &rig, const QString &name)
{
    rig.ui().quickName->setText(name);
    QTest::keyClick(rig.ui().quickName, Qt::Key_Return);
}
} // namespace

// Each test gives a Rig the text of a quick-call file, works the list, the menus or the keys, and
// compares what is shown, stored and sent. The editing tests look at the file both right after a
// change and after the window is closed, as both moments write it. The calling tests use the
// fake's byte hook to look at the window in the middle of an upload.
class TestQuickCalls : public QObject
{
    Q_OBJECT
private slots:
    void fileRead_data();
    void fileRead();
    void addedEntryComesBackLastAfterRestart();
    void removalReachesTheFileAtOnce();
    void failedWritesShowTheErrorBox();
    void nameRules_data();
    void nameRules();
    void editorViewAndBack_data();
    void editorViewAndBack();
    void quickCall_data();
    void quickCall();
    void quickCallFailure_data();
    void quickCallFailure();
    void quickCallDuringUploadRefused();
#ifndef Q_OS_WIN
    // The simulator runs on a pseudo-terminal; the Windows build has its own
    // test against it on COM2.
    void quickCallToTheSimulator();
#endif
};

void TestQuickCalls::fileRead_data()
{
    QTest::addColumn<QByteArray>("kbm");
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QStringList>("items"); // QC0 ... shown, with their captions

    // A single "&" in a menu caption marks the access key and is not drawn, so the caption doubles
    // it while the list shows the name as stored.
    QTest::newRow("header and two entries")
        << QByteArray("[Macros]\r\nRun=/bas/run.bas\r\nR&D=/bas/rd.bas\r\n")
        << QStringList{"Run=/bas/run.bas", "R&D=/bas/rd.bas"} << QStringList{"Run", "R&&D"};
    // The first line is skipped without looking at it. The real header, now second, becomes an
    // entry without "=": it takes a place in the list and an item with an empty caption, and moves
    // "Run" from Ctrl+0 to Ctrl+1.
    QTest::newRow("first line not the header is dropped")
        << QByteArray("; calls\r\n[Macros]\r\nRun=/bas/run.bas\r\n")
        << QStringList{"[Macros]", "Run=/bas/run.bas"} << QStringList{"", "Run"};
    QByteArray eleven = "[Macros]\r\n";
    QStringList elevenListed, tenShown;
    // Builds P0 to P10. The list shows all eleven, but the items end at QC9, so P10 is only in the
    // list.
    for (int n = 0; n < 11; ++n) {
        eleven += QByteArray("P") + QByteArray::number(n) + "=/p" + QByteArray::number(n) + "\r\n";
        elevenListed << QStringLiteral("P%1=/p%1").arg(n);
        if (n < 10)
            tenShown << QStringLiteral("P%1").arg(n);
    }
    QTest::newRow("an eleventh entry has no item") << eleven << elevenListed << tenShown;
    QTest::newRow("no file") << QByteArray() << QStringList{} << QStringList{};
}

void TestQuickCalls::fileRead()
{
    QFETCH(QByteArray, kbm);
    QFETCH(QStringList, list);
    QFETCH(QStringList, items);
    Rig rig(Rig::Options{.kbm = kbm});
    QCOMPARE(rig.w().quickCalls().file().path(), kbmPath(rig));
    // Counts all entries read, those without a menu item included.
    QCOMPARE(rig.w().quickCalls().file().MacroCount(), quint16(list.size()));
    QCOMPARE(listed(rig), list);
    QCOMPARE(openMenu(rig), items);
    // The shortcuts belong to the items and not to the entries, so all ten are there even with no
    // file. The codes of the digit keys follow one another, which allows Key_0 + n.
    for (int n = 0; n < 10; ++n)
        QCOMPARE(item(rig, n)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + n)));
}

// The order of the file is the order of the keys, so a new entry has to go last and come back
// last. Otherwise the existing calls would move to other digits.
void TestQuickCalls::addedEntryComesBackLastAfterRestart()
{
    const QByteArray kbm = "[Macros]\r\nrun=/bas/run.bas\r\nTest=/bas/test.bas\r\n";
    QByteArray written;
    QString added;
    {
        Rig rig(Rig::Options{.kbm = kbm});
        // Only the path is stored here; no such file is created, and adding the entry does not
        // need one. The Cyrillic folder brings the encoding of the path into the check.
        added = rig.path(QStringLiteral("новая/prog.bas"));
        rig.dialogs.openAnswers << added;
        rig.ui().tabs->setCurrentIndex(2);
        addEntry(rig, QStringLiteral("Новый"));
        QCOMPARE(listed(rig).value(2), QStringLiteral("Новый=") + added);
        // An addition reaches the file at once, at the end of the section.
        QCOMPARE(readFile(kbmPath(rig)), kbm + "\xCD\xEE\xE2\xFB\xE9=" + QFile::encodeName(added) + "\r\n");
        QCOMPARE(openMenu(rig), (QStringList{"run", "Test", "Новый"}));

        rig.w().close();
        written = readFile(kbmPath(rig));
        // Closing writes the file again and must give the same bytes, neither doubling the new
        // entry nor losing it.
        QCOMPARE(written, kbm + "\xCD\xEE\xE2\xFB\xE9=" + QFile::encodeName(added) + "\r\n");
        QCOMPARE(rig.w().quickCalls().file().MacroCount(), quint16(3));
    }
    Rig again(Rig::Options{.kbm = written});
    QCOMPARE(listed(again), (QStringList{"run=/bas/run.bas", "Test=/bas/test.bas", "Новый=" + added}));
}

// A removal is written at once and takes its selection with it, so repeating the command removes
// nothing more until another row is chosen.
void TestQuickCalls::removalReachesTheFileAtOnce()
{
    Rig rig(Rig::Options{.kbm = "[Macros]\r\nA=/a\r\nB=/b\r\nC=/c\r\n"});
    rig.trigger(QStringLiteral("QuickEditor"));
    macItem(rig, "pmMacDel")->trigger(); // nothing selected: nothing happens
    QCOMPARE(listed(rig).size(), 3);

    rig.ui().quickList->setCurrentRow(1);
    macItem(rig, "pmMacDel")->trigger();
    QCOMPARE(listed(rig), (QStringList{"A=/a", "C=/c"}));
    QCOMPARE(readFile(kbmPath(rig)), QByteArray("[Macros]\r\nA=/a\r\nC=/c\r\n"));
    macItem(rig, "pmMacDel")->trigger(); // the removed one was the selected one
    QCOMPARE(listed(rig).size(), 2);

    // Always takes row 0, as the rest move up. The row has to be selected again each time, because
    // a removal leaves nothing selected.
    for (int left = 2; left > 0; --left) {
        rig.ui().quickList->setCurrentRow(0);
        macItem(rig, "pmMacDel")->trigger();
    }
    // The header stays when the last entry goes. The next reading skips the first line, so an
    // entry added to a file without it would be lost.
    QCOMPARE(readFile(kbmPath(rig)), QByteArray("[Macros]\r\n"));
    QCOMPARE(openMenu(rig), QStringList{});
    rig.w().close();
    QCOMPARE(readFile(kbmPath(rig)), QByteArray("[Macros]\r\n"));
    QVERIFY(rig.dialogs.errors.isEmpty());
}

void TestQuickCalls::failedWritesShowTheErrorBox()
{
    Rig rig(Rig::Options{.kbm = "[Macros]\r\nA=/a\r\nB=/b\r\n"});
    // The file turns into something that cannot be read or replaced.
    QVERIFY(QFile::remove(kbmPath(rig)));
    // A folder of the same name makes both reading and writing fail without relying on file
    // permissions, which would not stop every user.
    QVERIFY(QDir().mkdir(kbmPath(rig)));

    rig.ui().quickList->setCurrentRow(0);
    macItem(rig, "pmMacDel")->trigger();
    // QCOMPARE leaves the test on a mismatch, so the index below is used only when there is an
    // error to read.
    QCOMPARE(rig.dialogs.errors.size(), 1);
    QVERIFY2(rig.dialogs.errors[0].contains(kbmPath(rig)), qPrintable(rig.dialogs.errors[0]));
    // When the write fails the entry stays in the list, so the list does not show a removal that
    // the file never got.
    QCOMPARE(listed(rig), (QStringList{"A=/a", "B=/b"}));

    rig.w().close();
    // Closing tries to write again and reports its own failure, and it does not hold back the
    // first error or repeat it silently.
    QCOMPARE(rig.dialogs.errors.size(), 2);
    QVERIFY2(rig.dialogs.errors[1].contains(kbmPath(rig)), qPrintable(rig.dialogs.errors[1]));
    // The failed writes have not put a file in the folder's place.
    QVERIFY(QFileInfo(kbmPath(rig)).isDir());
}

void TestQuickCalls::nameRules_data()
{
    QTest::addColumn<QStringList>("names"); // typed one after the other
    QTest::addColumn<bool>("chosen");       // a file chosen in the open dialog
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("added");

    const QString noName = QStringLiteral("Не задано имя макроса");
    const QString same = QStringLiteral("Совпадение имен макросов");
    // An empty name is refused before the open dialog comes up, which the count of requests in the
    // test shows.
    QTest::newRow("empty name") << QStringList{""} << true << QStringList{noName} << QStringList{};
    // Blanks at either end would not read back: refused with a status text.
    QTest::newRow("blank inside a name") << QStringList{"a b"} << true << QStringList{} << QStringList{"a b"};
    // Latin letters are compared without case, so "rUN" meets the stored "Run".
    QTest::newRow("same but for Latin letter case")
        << QStringList{"rUN"} << true << QStringList{same} << QStringList{};
    QTest::newRow("same Cyrillic name") << QStringList{"ПУСК"} << true << QStringList{same} << QStringList{};
    // Only Latin letters are folded: "пуск" and "ПУСК" are two names and both stay in the list.
    QTest::newRow("Cyrillic letter case counts")
        << QStringList{"пуск"} << true << QStringList{} << QStringList{"пуск"};
    // The first name is accepted and the second meets it, so the comparison covers entries added
    // since the file was read.
    QTest::newRow("same as one added in this run")
        << QStringList{"Stop", "STOP"} << true << QStringList{same} << QStringList{"Stop"};
    // "tools" stands in the path of "Run". Only names are compared, so a search through whole
    // lines would refuse it wrongly.
    QTest::newRow("found only inside another entry's path")
        << QStringList{"tools"} << true << QStringList{} << QStringList{"tools"};
    // A cancelled dialog adds nothing and says nothing, as the operator chose it.
    QTest::newRow("dialog cancelled") << QStringList{"Stop"} << false << QStringList{} << QStringList{};
}

void TestQuickCalls::nameRules()
{
    QFETCH(QStringList, names);
    QFETCH(bool, chosen);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, added);
    // "ПУСК" in the window code page, as the file holds names.
    Rig rig(Rig::Options{.kbm = "[Macros]\r\nRun=/bas/tools/run.bas\r\n\xCF\xD3\xD1\xCA=/bas/go.bas\r\n"});
    // Leaves the title of another use in the shared open dialog. The requests below must not carry
    // it.
    rig.ctx().openDialog.Title = QStringLiteral("Открытие файла для просмотра");
    rig.ui().tabs->setCurrentIndex(2);
    for (const QString &name : names) {
        // A queued nullopt is a cancelled dialog. An answer queued for a refused name is not used,
        // because the dialog does not open for it.
        rig.dialogs.openAnswers << (chosen ? std::optional(QStringLiteral("/bas/%1.bas").arg(name)) : std::nullopt);
        addEntry(rig, name);
        QCOMPARE(rig.ui().quickName->text(), name); // the name box keeps its text
    }
    QCOMPARE(rig.dialogs.messages, messages);
    // A refused name brings a message in place of the dialog. For "Stop" and "STOP" that is two
    // names less one message, so one request.
    QCOMPARE(rig.dialogs.openRequests.size(), names.size() - messages.size());
    for (const OpenDialog &asked : std::as_const(rig.dialogs.openRequests))
        QCOMPARE(asked.Title, kQuickFileTitle); // its own, not the one left there
    QStringList expected{"Run=/bas/tools/run.bas", "ПУСК=/bas/go.bas"};
    for (const QString &name : added)
        expected << name + "=/bas/" + name + ".bas";
    QCOMPARE(listed(rig), expected);
}

// The tab and the menu item have to lead to the same view, so both rows run through the same
// checks.
void TestQuickCalls::editorViewAndBack_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("tab") << "tab";
    QTest::newRow("menu item") << "menu";
}

void TestQuickCalls::editorViewAndBack()
{
    QFETCH(QString, how);
    Rig rig;
    const Controls &ui = rig.ui();
    if (how == "tab")
        ui.tabs->setCurrentIndex(2);
    else
        rig.trigger(QStringLiteral("QuickEditor"));

    QCOMPARE(ui.screenCaption->text(), QStringLiteral("Редактор быстрого вызова"));
    QCOMPARE(ui.commandCaption->text(), QStringLiteral("Имя быстрого вызова"));
    QVERIFY(ui.quickName->isVisible() && ui.quickList->isVisible());
    // isHidden() is true only for a widget hidden itself, so these are switched off one by one and
    // not merely covered by a hidden parent.
    QVERIFY(ui.commandLine->isHidden() && ui.screen->isHidden() && ui.buttonPanel->isHidden());
    // Focus may arrive through the event loop, so it is waited for.
    QTRY_VERIFY(ui.quickName->hasFocus());
    // A release whose press went elsewhere, as Enter that closed a message
    // box, does nothing here.
    QTest::keyRelease(ui.quickName, Qt::Key_Return);
    QTest::keyRelease(ui.quickList, Qt::Key_F2);
    QVERIFY(rig.dialogs.messages.isEmpty());
    QVERIFY(!ui.quickMenu->isVisible());

    // The operator closes it through the list's menu, opened with F2.
    ui.quickList->setFocus();
    QTest::keyClick(ui.quickList, Qt::Key_F2);
    QTRY_VERIFY(ui.quickMenu->isVisible());
    // At the list, whatever the scale and the font.
    QVERIFY(ui.quickMenu->geometry().intersects(QRect(ui.quickList->mapToGlobal(QPoint(0, 0)), ui.quickList->size())));
    // Triggering the action from code does not close the popup as a click would, so the next line
    // hides it.
    macItem(rig, "pmMacExit")->trigger();
    ui.quickMenu->hide();

    QVERIFY(ui.screen->isVisible() && ui.commandLine->isVisible() && ui.commandLine->isEnabled());
    QVERIFY(ui.quickName->isHidden() && ui.quickList->isHidden());
    QVERIFY(ui.buttonPanel->isVisible());
    for (QToolButton *sp : {ui.runButton, ui.contButton, ui.stopButton, ui.newButton, ui.uploadButton})
        QVERIFY(sp->isVisible() && sp->isEnabled());
    QCOMPARE(ui.screenCaption->text(), QStringLiteral("Windows - Терминал"));
    QCOMPARE(ui.commandCaption->text(), QStringLiteral("Командная строка"));
    // The tab goes back to the first one whichever way the editor was opened.
    QCOMPARE(ui.tabs->currentIndex(), 0);
    QTRY_VERIFY(ui.commandLine->hasFocus());
}

// "n" is both the digit and the place of the entry counted from 0, so 1 calls "Two" and 5 has no
// entry among three. In the editor's name box the key calls nothing.
void TestQuickCalls::quickCall_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("n");
    QTest::addColumn<bool>("uploads"); // the second entry's file

    QTest::newRow("Ctrl+1 in the command line") << "command line" << 1 << true;
    QTest::newRow("Ctrl+1 on the screen") << "screen" << 1 << true;
    QTest::newRow("Ctrl+1 on the screen, item shown") << "screen, menu opened" << 1 << true;
    QTest::newRow("item QC1") << "item" << 1 << true;
    QTest::newRow("Ctrl+5 with three entries") << "command line" << 5 << false;
    QTest::newRow("Ctrl+1 in the editor's name box") << "editor" << 1 << false;
}

void TestQuickCalls::quickCall()
{
    QFETCH(QString, how);
    QFETCH(int, n);
    QFETCH(bool, uploads);
    Programs programs;
    Rig rig(Rig::Options{.kbm = programs.kbm()});
    // A text of the test's own: if it is still there at the end, no upload has touched the status
    // bar.
    rig.ui().statusBar->setSimpleText(QStringLiteral("before"));
    QString label2, label1;
    // Runs for each byte sent. The captions are taken at the first one, while the upload is under
    // way, because they are put back when it ends.
    rig.fake().onByte = [&](char b) {
        if (label2.isEmpty())
            label2 = rig.ui().screenCaption->text(), label1 = rig.ui().commandCaption->text();
        // Passes the byte on to the fake controller. Replacing the hook without this would leave
        // the upload without its answers.
        rig.fake().react(b);
    };

    QWidget *target = rig.ui().commandLine;
    if (how.startsWith("screen"))
        target = rig.ui().screen;
    if (how.endsWith("menu opened"))
        openMenu(rig); // the item's own shortcut is live now
    if (how == "editor") {
        rig.trigger(QStringLiteral("QuickEditor"));
        target = rig.ui().quickName;
    }
    if (how == "item") {
        openMenu(rig);
        item(rig, n)->trigger();
    } else {
        target->setFocus();
        QTest::keyClick(target, Qt::Key(Qt::Key_0 + n), Qt::ControlModifier);
    }
    // The upload may still be running when the key or item returns, so the results are compared
    // only once it is over.
    QVERIFY(rig.waitIdle());

    QCOMPARE(rig.fake().sent, uploads ? kSecondSent : QByteArray());
    QVERIFY(rig.dialogs.messages.isEmpty());
    QCOMPARE(rig.status(), uploads ? kDone : QStringLiteral("before"));
    if (uploads) {
        QCOMPARE(label2, kLoadingFile + programs.second);
        QCOMPARE(label1, QStringLiteral("Процесс загрузки"));
    }
    // The editor keeps its own captions, so only the terminal view is checked for having them
    // back.
    if (how != "editor") {
        QCOMPARE(rig.ui().screenCaption->text(), QStringLiteral("Windows - Терминал"));
        QCOMPARE(rig.ui().commandCaption->text(), QStringLiteral("Командная строка"));
    }
    QVERIFY(rig.ui().commandLine->currentText().isEmpty()); // no digit landed anywhere
}

void TestQuickCalls::quickCallFailure_data()
{
    QTest::addColumn<bool>("fileThere");
    QTest::addColumn<bool>("answers");
    QTest::newRow("file missing") << false << true;
    QTest::newRow("controller silent") << true << false;
}

void TestQuickCalls::quickCallFailure()
{
    QFETCH(bool, fileThere);
    QFETCH(bool, answers);
    Programs programs;
    if (!fileThere)
        QVERIFY(QFile::remove(programs.second));
    Rig rig(Rig::Options{.kbm = programs.kbm()});
    // A fake that does not answer makes the upload give up after it has begun, unlike the missing
    // file, which stops it before the first byte.
    rig.fake().answer = answers;
    QString label2AtMessage;
    // Reads the caption while the message is up: it still names the file then, and is put back
    // only after the operator has answered.
    rig.dialogs.whileMessage = [&](const QString &) { label2AtMessage = rig.ui().screenCaption->text(); };

    rig.key(Qt::Key_1, Qt::ControlModifier);

    QCOMPARE(rig.dialogs.messages.size(), 1);
    if (fileThere) {
        QCOMPARE(rig.dialogs.messages[0], QStringLiteral("Загрузка прервана досрочно"));
        QVERIFY2(rig.status().startsWith(QStringLiteral("Контроллер не ответил")), qPrintable(rig.status())); // then the lines left to resume
    } else {
        // What the open dialog's upload says of the same file.
        Rig other;
        // The same missing path goes through the ordinary upload in a second window. Comparing
        // both sets of messages avoids writing the text here and keeps the two ways in step.
        other.dialogs.openAnswers << programs.second;
        other.trigger(QStringLiteral("pmLoadFile"));
        QCOMPARE(rig.dialogs.messages, other.dialogs.messages);
        // Not even the leading \x03 goes out, so a missing file leaves the controller undisturbed.
        QVERIFY(rig.fake().sent.isEmpty());
    }
    QCOMPARE(label2AtMessage, kLoadingFile + programs.second);
    QCOMPARE(rig.ui().screenCaption->text(), QStringLiteral("Windows - Терминал"));
    QCOMPARE(rig.ui().commandCaption->text(), QStringLiteral("Командная строка"));
}

void TestQuickCalls::quickCallDuringUploadRefused()
{
    Programs programs;
    Rig rig(Rig::Options{.kbm = programs.kbm()});
    openMenu(rig); // every item there and live, as after the menu was opened

    struct Seen
    {
        bool asked = false;
        QStringList status;
        QString label2;
    } seen;
    rig.fake().onByte = [&](char b) {
        // The "=" of "10 a=1" falls in the middle of the first program, so the keys below are
        // pressed during its upload. The flag keeps it to one attempt.
        if (b == '=' && !seen.asked) {
            seen.asked = true;
            // Ctrl+1 where the key goes now (the window itself while the
            // command line is off), then Ctrl+2 on the screen, whose item
            // is there but off.
            QWidget *focus = QApplication::focusWidget();
            // The cast gives both elements one type, which the braced list needs. The window
            // stands in when no widget has the focus.
            for (QWidget *target : {focus ? focus : &rig.w(), static_cast<QWidget *>(rig.ui().screen)}) {
                // Emptied before each key, so both refusals have to write the text themselves.
                rig.ui().statusBar->setSimpleText(QString());
                QTest::keyClick(target, target == rig.ui().screen ? Qt::Key_2 : Qt::Key_1, Qt::ControlModifier);
                seen.status << rig.status();
            }
            seen.label2 = rig.ui().screenCaption->text();
        }
        // The "=" gets its answer only after the two attempts, so the upload cannot move on while
        // they are made.
        rig.fake().react(b);
    };
    rig.key(Qt::Key_0, Qt::ControlModifier);

    QVERIFY(seen.asked);
    QCOMPARE(seen.status, QStringList(2, kUploadBusyText));
    QCOMPARE(seen.label2, kLoadingFile + programs.first);
    // Only the first program is on the line: neither refused call added a byte to it or broke it
    // off.
    QCOMPARE(rig.fake().sent, QByteArray("\x03" "10 a=1\r"));
    QCOMPARE(rig.status(), kDone);
    QVERIFY(rig.dialogs.messages.isEmpty());
}

#ifndef Q_OS_WIN
// Runs the same call over a pseudo-terminal and compares what the other end received, not what a
// fake recorded.
void TestQuickCalls::quickCallToTheSimulator()
{
    Programs programs;
    SimPeer sim;
    QVERIFY2(sim.start({}, SimPeer::WithTranscript), qPrintable(sim.errorString()));
    Rig rig(Rig::Options{.realPortPath = sim.linkPath(), .kbm = programs.kbm()});
    QVERIFY(rig.ctx().port.isOpen());
    rig.w().receivePath().setCapacity(100);

    QTest::keyClick(rig.ui().commandLine, Qt::Key_1, Qt::ControlModifier);
    QVERIFY(rig.waitIdle());
    QCOMPARE(rig.status(), kDone);

    QByteArray typed;
    // The transcript holds both directions. Only the bytes that came in to the simulator are
    // joined, as they may be split over several events.
    for (const SimPeer::Event &e : sim.transcript())
        if (e.in)
            typed += e.bytes;
    // Starts at the first \x03, so bytes sent before the upload do not count. Without one,
    // indexOf() gives -1, mid() returns everything, and the comparison fails.
    QCOMPARE(typed.mid(typed.indexOf('\x03')), kSecondSent);
    // The controller holds the program.
    rig.enter(QStringLiteral("list"));
    // The listing comes from the simulator's own memory: two numbered lines, with neither comment
    // of the file among them.
    QTRY_COMPARE_WITH_TIMEOUT(rig.screen(), (QStringList{"LIST", "10 b=2", "20 print b", "", ">"}), 5000);
}
#endif

QTEST_MAIN(TestQuickCalls)
#include "tst_quick_calls.moc"
