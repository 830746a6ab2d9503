// The viewer and the help page: the views they switch between and the
// texts they show.
#include "viewersteps.h"
#include "ui/commandedit.h"
#include "ui/screen.h"
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QTextBlock>
#include <QTextDocument>

using namespace viewertest;

namespace {
const QString kExpectTerminal = QStringLiteral("Windows - Терминал");
const QString kExpectCommand = QStringLiteral("Командная строка");
const QString kExpectHelp = QStringLiteral("Справка по терминалу");
// Shown in the status bar while the help page is open.
const QString kEscNotice = QStringLiteral("<Esc> - выход");
// A status the program does not set itself. Finding it after the steps means it was either left
// alone or saved and put back.
const QString kBefore = QStringLiteral("до");

// A fragment is a run of characters with one format, so a bold word comes out as one entry and a
// paragraph with one bold word in it adds just that word. Weights above Bold count as well.
QStringList boldRuns(const QTextDocument &doc)
{
    QStringList out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().fontWeight() >= QFont::Bold)
                out << it.fragment().text();
    return out;
}
} // namespace

// The tests drive the window through named steps or menu items and then look at which widget is
// visible, at the tab, the captions, the status and the viewer's document. Files come from the
// queued answers of the open dialog, except the help page, which is read from the path in the
// rig's context and so must be written there before the step that opens it. Nothing in the viewer
// may reach the controller, which two of the tests check by the empty sent record.
class TestViewer : public QObject
{
    Q_OBJECT
private slots:
    void viewTransitions_data();
    void viewTransitions();
    void unreadableFileKeepsTheText();
    void shownTexts_data();
    void shownTexts();
    void shippedHelpPage();
    void keysAndEditCommands();
};

// A row is a walk: the steps are words separated by spaces, and the other columns describe the
// window after the last one. Paths are known only once a Rig exists, so %prog and %hlp stand in
// for them until viewTransitions() fills them in.
void TestViewer::viewTransitions_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<bool>("help");            // the help file is there
    QTest::addColumn<QStringList>("answers");  // open dialog: a file, or "" to cancel
    QTest::addColumn<bool>("viewer");          // the viewer shown, else the screen
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("label2");       // "%prog": the program file's path
    QTest::addColumn<QString>("label1");
    QTest::addColumn<QString>("status");       // "до" before the steps
    QTest::addColumn<bool>("loadItem");        // "Загрузить" offered
    QTest::addColumn<bool>("buttons");         // the speed-button panel shown
    QTest::addColumn<QString>("text");         // the viewer's text
    QTest::addColumn<int>("opens");            // open dialogs run
    QTest::addColumn<bool>("focusInViewer");

    const QString prog = QStringLiteral("prog.bas");
    const QString viewing = QStringLiteral("Просмотр файла %prog");
    // view tab label2 label1 status load buttons text opens focus
    QTest::newRow("item, file chosen") << "view" << false << QStringList{prog} << true << 1 << viewing
        << kExpectCommand << kBefore << true << true << kProgramText << 1 << false;
    QTest::newRow("tab, file chosen") << "tab1" << false << QStringList{prog} << true << 1 << viewing
        << kExpectCommand << kBefore << true << true << kProgramText << 1 << true;
    QTest::newRow("dialog cancelled") << "view" << false << QStringList{""} << false << 0
        << kExpectTerminal << kExpectCommand << kBefore << true << true << "" << 1 << false;
    // Entered again by its tab, the viewer names its file as it did.
    QTest::newRow("text kept, no dialog again") << "view esc tab1" << false << QStringList{prog}
        << true << 1 << viewing << kExpectCommand << kBefore << true << true << kProgramText
        << 1 << true;
    // Esc puts back the status of the moment the viewer was entered.
    QTest::newRow("Esc before any help keeps the status") << "view esc" << false
        << QStringList{prog} << false << 0 << kExpectTerminal << kExpectCommand << kBefore << true
        << true << kProgramText << 1 << false;
    // The help tab takes the speed-button panel away, while F1 below opens the same page and
    // leaves the panel. Both hide the "Загрузить" item, since the text shown is not a program.
    QTest::newRow("help tab") << "tab4" << true << QStringList{} << true << 4 << kExpectHelp << ""
        << kEscNotice << false << false << "Help page\n" << 0 << false;
    // Without the help file the status bar says so, and the terminal stays
    // on its tab with its buttons.
    const QString noHelp = QStringLiteral("Справка недоступна: нет файла %hlp");
    QTest::newRow("help tab, no help file") << "tab4" << false << QStringList{} << false << 0
        << kExpectTerminal << kExpectCommand << noHelp << true << true << "" << 0 << false;
    QTest::newRow("tab Терминал brings the buttons back") << "tab4 tab0" << false << QStringList{}
        << false << 0 << kExpectTerminal << kExpectCommand << noHelp << true << true << "" << 0
        << false;
    QTest::newRow("F1") << "F1" << true << QStringList{} << true << 4 << kExpectHelp << ""
        << kEscNotice << false << true << "Help page\n" << 0 << true;
    QTest::newRow("F1, no help file") << "F1" << false << QStringList{} << false << 0
        << kExpectTerminal << kExpectCommand << noHelp << true << true << "" << 0 << false;
    // Esc gives back the view, the captions and the status, but not everything: the help text
    // stays in the viewer, and the load item stays hidden until the viewer is entered as such.
    QTest::newRow("Esc leaves the help page") << "F1 esc" << true << QStringList{} << false << 0
        << kExpectTerminal << kExpectCommand << kBefore << false << true << "Help page\n" << 0
        << false;
    // The viewer still holds the help text, so it is not empty and no dialog is run. No file was
    // chosen for viewing, so the screen caption keeps the terminal's text. The load item is back.
    QTest::newRow("view after the help page") << "tab4 esc view" << true << QStringList{} << true
        << 1 << kExpectTerminal << kExpectCommand << kBefore << true << true << "Help page\n" << 0
        << false;
    // The view stays the help view, with its tab, caption and notice, and only the text is
    // replaced.
    QTest::newRow("open file in the help view") << "tab4 open" << true << QStringList{prog} << true
        << 4 << kExpectHelp << "" << kEscNotice << false << false << kProgramText << 1 << false;
    // The second dialog is cancelled, which must leave both the text and the file name in the
    // caption alone.
    QTest::newRow("open file cancelled") << "view open" << false << QStringList{prog, ""} << true
        << 1 << viewing << kExpectCommand << kBefore << true << true << kProgramText << 2 << false;
    // The second visit to the help tab must not save the "<Esc>" notice as the status to return
    // to, or Esc would put the notice back instead of "до".
    QTest::newRow("help twice, Esc gives the first status back") << "tab4 tab1 tab4 esc" << true
        << QStringList{} << false << 0 << kExpectTerminal << kExpectCommand << kBefore << false
        << true << "Help page\n" << 0 << false;
}

void TestViewer::viewTransitions()
{
    QFETCH(QString, steps);
    QFETCH(bool, help);
    QFETCH(QStringList, answers);
    QFETCH(bool, viewer);
    QFETCH(int, tab);
    QFETCH(QString, label2);
    QFETCH(QString, label1);
    QFETCH(QString, status);
    QFETCH(bool, loadItem);
    QFETCH(bool, buttons);
    QFETCH(QString, text);
    QFETCH(int, opens);
    QFETCH(bool, focusInViewer);

    Rig rig;
    const QString prog = writeFile(rig.path("prog.bas"), kProgramFile);
    // Without this file the help steps must refuse to leave the terminal.
    if (help)
        writeFile(rig.ctx().paths.hlp, kHelpFile);
    // An empty name becomes an empty optional, which the dialog takes as cancelled. Other names
    // are resolved inside the rig's folder, where prog.bas has just been written.
    for (const QString &a : answers)
        rig.dialogs.openAnswers << (a.isEmpty() ? std::optional<QString>() : rig.path(a));
    // Has to come before the steps, because the status to restore is taken when the viewer is
    // entered.
    rig.w().views().setStatus(kBefore);

    for (const QString &s : steps.split(' '))
        step(rig, s);

    const Controls &ui = rig.ui();
    QCOMPARE(ui.viewer->isVisible(), viewer);
    QCOMPARE(ui.screen->isVisible(), !viewer);
    QCOMPARE(ui.tabs->currentIndex(), tab);
    QCOMPARE(ui.screenCaption->text(), QString(label2).replace("%prog", prog));
    QCOMPARE(ui.commandCaption->text(), label1);
    QCOMPARE(rig.status(), QString(status).replace("%hlp", rig.ctx().paths.hlp));
    QCOMPARE(rig.w().menuItem("pmViev_LoadFile")->isVisible(), loadItem);
    QCOMPARE(ui.buttonPanel->isVisible(), buttons);
    QCOMPARE(ui.viewer->toPlainText(), text);
    QCOMPARE(rig.dialogs.openRequests.size(), opens);
    // Viewing has a dialog title of its own. The title of the upload dialog here would mean that a
    // step took the wrong way.
    for (const OpenDialog &r : std::as_const(rig.dialogs.openRequests))
        QCOMPARE(r.Title, QStringLiteral("Открытие файла для просмотра"));
    // False in a row means that the focus is not checked, not that it must be elsewhere.
    if (focusInViewer)
        QVERIFY(ui.viewer->hasFocus());
    // The command line is usable exactly when the terminal view is back.
    QCOMPARE(ui.commandLine->isEnabled(), !viewer);
    QVERIFY(rig.dialogs.messages.isEmpty());
    QVERIFY(rig.fake().sent.isEmpty());
}

// The first answer is readable, the next two are a folder and a missing file. Each failure gives
// one box and leaves the text already loaded.
void TestViewer::unreadableFileKeepsTheText()
{
    Rig rig;
    const QString prog = writeFile(rig.path("prog.bas"), kProgramFile);
    const QString folder = rig.path("folder.bas");
    QDir().mkpath(folder);
    rig.dialogs.openAnswers << prog << folder << rig.path("gone.bas");
    trigger(rig, "pmVievFile");
    // In spite of its name this item runs the open dialog again and takes the next answer.
    trigger(rig, "pmViev_Close");
    trigger(rig, "pmViev_Close");
    QCOMPARE(rig.dialogs.messages.size(), 2);
    QVERIFY(rig.dialogs.messages[0].startsWith("Не удалось прочитать файл " + folder + ":\n"));
    QVERIFY(rig.dialogs.messages[1].startsWith("Не удалось прочитать файл " + rig.path("gone.bas") + ":\n"));
    // The fixed words and the line break make 28 characters besides the path, so more than 30
    // means that at least three characters of reason follow.
    QVERIFY(rig.dialogs.messages[1].size() > rig.path("gone.bas").size() + 30); // a reason follows
    QCOMPARE(rig.ui().viewer->toPlainText(), kProgramText);
}

void TestViewer::shownTexts_data()
{
    QTest::addColumn<QString>("how"); // "help", "program", or "help then program"
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("bold");

    // Holds several things a reader of Rich Text can get wrong: a font table whose "Arial" is not
    // text, letters written as 1251 hex codes, bold that ends with its group, and an unknown word.
    // That word is skipped together with the space that ends it, which is why "x" and "y" come out
    // as "xy".
    const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 Arial;}}"
                           "{\\b \\'c7\\'e0\\'e3\\'ee\\'eb\\'ee\\'e2\\'ee\\'ea}\\par "
                           "\\'d2\\'e5\\'ea\\'f1\\'f2 {\\b\\i x}\\unknownword y\\par}";
    QTest::newRow("help in Rich Text: bold and \\'hh Cyrillic")
        << "help" << rtf << QStringLiteral("Заголовок\nТекст xy\n")
        << QStringList{QStringLiteral("Заголовок"), QStringLiteral("x")};
    // 0xD1 opens a two-byte UTF-8 sequence, but 0xEF cannot continue one. The bytes are therefore
    // not valid UTF-8 and can be told from the next row, which gives the same text.
    QTest::newRow("help in plain 1251") << "help" << QByteArray("\xD1\xEF\xF0\xE0\xE2\xEA\xE0\r\n")
                                        << QStringLiteral("Справка\n") << QStringList{};
    QTest::newRow("help in plain UTF-8") << "help" << QStringLiteral("Справка\n").toUtf8()
                                         << QStringLiteral("Справка\n") << QStringList{};
    // The same file as in the first row: the text is the same, but a program is shown without
    // bold.
    QTest::newRow("program in Rich Text: no formatting") << "program" << rtf
        << QStringLiteral("Заголовок\nТекст xy\n") << QStringList{};
    // Here the Rich Text is the help page, and the program opened over it is kProgramFile. Its
    // text must not take over the format of the bold heading it replaces.
    QTest::newRow("no bold left over from the help page") << "help then program" << rtf
        << kProgramText << QStringList{};
}

void TestViewer::shownTexts()
{
    QFETCH(QString, how);
    QFETCH(QByteArray, file);
    QFETCH(QString, text);
    QFETCH(QStringList, bold);
    Rig rig;
    // Both rows that start with "help" write the file as the help page. The longer one then opens
    // a program in the same view.
    if (how.startsWith("help")) {
        writeFile(rig.ctx().paths.hlp, file);
        step(rig, "tab4");
        if (how.endsWith("program")) {
            rig.dialogs.openAnswers << writeFile(rig.path("prog.bas"), kProgramFile);
            step(rig, "open");
        }
    } else {
        rig.dialogs.openAnswers << writeFile(rig.path("prog.rtf"), file);
        step(rig, "view");
    }
    const QTextDocument &doc = *rig.ui().viewer->document();
    QCOMPARE(doc.toPlainText(), text);
    QCOMPARE(boldRuns(doc), bold);
    // Nothing of a load can be undone into an empty viewer.
    QVERIFY(!doc.isUndoAvailable());
}

void TestViewer::shippedHelpPage()
{
    // The build puts the help page next to the program, where the tests run.
    const QString shipped = QCoreApplication::applicationDirPath() + "/ostrelk.hlp";
    QFile f(shipped);
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(shipped));
    Rig rig;
    // Copied to the rig's own help path, so that F1 reads it the way the program does and the
    // checks see the converted text, not the raw file.
    writeFile(rig.ctx().paths.hlp, f.readAll());
    rig.key(Qt::Key_F1);
    const QTextDocument &doc = *rig.ui().viewer->document();
    const QString text = doc.toPlainText();
    QVERIFY(boldRuns(doc).size() >= 10); // the headings
    // Compared with the text as shown, so a topic lost in the conversion fails too. The topic is
    // also the failure message and names what is missing.
    for (const char *topic : {"Просмотр", "Справка", "Редактор", "Мониторинг", "F1", "F2", "F4",
                              "F8", "F9", "F10", "Esc", "Alt+C", "Ctrl+Del", "Ctrl+0",
                              "Установить", "Загрузить", "Загрузка прервана досрочно",
                              "Сохранить программу как...", "ostrelk.kbm", "VarList.var",
                              "ostrelk.ini", "[Ports]", "/dev/ttyUSB0", "korvex-sim",
                              "--transcript", "UTF-8", "866"})
        QVERIFY2(text.contains(QString::fromUtf8(topic)), topic);
    // No piece of the file's markup is shown.
    QVERIFY(!text.contains('\\'));
    QVERIFY(!text.contains('{'));
}

void TestViewer::keysAndEditCommands()
{
    Rig rig;
    rig.dialogs.openAnswers << writeFile(rig.path("prog.bas"), kProgramFile);
    trigger(rig, "pmVievFile");
    QTextEdit *viewer = rig.ui().viewer;
    viewer->setFocus();

    // F2 opens the viewer's menu; a release whose press went elsewhere does nothing.
    QTest::keyRelease(viewer, Qt::Key_F2);
    QVERIFY(!rig.ui().viewerMenu->isVisible());
    QTest::keyClick(viewer, Qt::Key_F2);
    QTRY_VERIFY(rig.ui().viewerMenu->isVisible());
    // An open popup menu takes the keyboard, so it has to go before keys are typed into the
    // viewer.
    rig.ui().viewerMenu->hide();

    trigger(rig, "pmSelectAll");
    trigger(rig, "pmVievCopy");
    QCOMPARE(QGuiApplication::clipboard()->text(), kProgramText);
    // Everything is still selected after the copy, so the typed letter replaces the whole text.
    QTest::keyClicks(viewer, "x");
    QCOMPARE(viewer->toPlainText(), QStringLiteral("x"));
    // One undo brings the loaded text back. The load itself is no undo step, so this is as far
    // back as it goes.
    trigger(rig, "N8");
    QCOMPARE(viewer->toPlainText(), kProgramText);
    QGuiApplication::clipboard()->setText(QStringLiteral("30 A=1"));
    // Moving the cursor drops any selection the undo may have left, so the paste is added at the
    // end and replaces nothing.
    viewer->moveCursor(QTextCursor::End);
    trigger(rig, "pmVievPaste");
    QCOMPARE(viewer->toPlainText(), kProgramText + "30 A=1");
    QVERIFY(rig.fake().sent.isEmpty());
}

QTEST_MAIN(TestViewer)
#include "tst_viewer.moc"
