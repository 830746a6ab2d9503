// Smaller things a new user met in the window: the quick-call names that
// would not read back, the status text Esc puts back, the tab that names
// the view, the missing help page, the folder chooser's start, a rate of
// zero, the menu's stop and run, the loss of the port during an upload and
// the letters of "Да" and "Нет".
#include "rig.h"
#include "testfiles.h"
#include "loader/quickcalls.h"
#include "loader/quickfile.h"
#include "text/codepage.h"
#include "ui/lineparamsdialog.h"
#include "ui/widgetdialogs.h"
#include "port/portreconnect.h"
#include "ui/screen.h"
#include "viewer/viewer.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTextEdit>
#include <QTest>
#include <QTimer>

using Lines = QList<QByteArray>;

namespace {
// A command of any of the window's menus, the quick-call list's included.
QAction *menuItem(Rig &rig, const QString &name)
{
    // findChild() searches the whole tree below the window, so items of nested menus are found by
    // object name alone. A wrong name stops the run with that name in the output, where a null
    // pointer would only crash in the caller.
    QAction *a = rig.w().findChild<QAction *>(name);
    if (!a)
        qFatal("no menu item %s", qPrintable(name));
    return a;
}

void trigger(Rig &rig, const char *item)
{
    menuItem(rig, QString::fromLatin1(item))->trigger();
}
} // namespace

// The tests drive a whole window through Rig, except zeroRateSaysWhyOkIsOff and
// questionAnsweredByItsLetter, which create the dialog classes directly.
class TestWindowItems : public QObject
{
    Q_OBJECT
private slots:
    void quickCallNameThatWouldNotReadBack_data();
    void quickCallNameThatWouldNotReadBack();
    void quickCallAddedReachesTheFileAtOnce();
    void escPutsBackTheStatusOfTheEntry_data();
    void escPutsBackTheStatusOfTheEntry();
    void eachViewSelectsItsTab_data();
    void eachViewSelectsItsTab();
    void missingHelpFileIsSaid_data();
    void missingHelpFileIsSaid();
    void folderChooserStartsInTheFolderInForce_data();
    void folderChooserStartsInTheFolderInForce();
    void zeroRateSaysWhyOkIsOff_data();
    void zeroRateSaysWhyOkIsOff();
    void menuStopAndRun_data();
    void menuStopAndRun();
    void monitoringPeriodIsGreyed();
    void lostPortKeepsTheResumeHint();
    void questionAnsweredByItsLetter_data();
    void questionAnsweredByItsLetter();
};

void TestWindowItems::quickCallNameThatWouldNotReadBack_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("status");
    const QString eq = QStringLiteral("Имя быстрого вызова не может содержать \"=\"");
    const QString blank = QStringLiteral("Имя быстрого вызова не может начинаться или кончаться пробелом");
    QTest::newRow("equals sign") << "x=y" << eq;
    // Together with the row above, this shows that the sign is refused in any place, not only
    // between two parts. A bracket is refused only at the start: the next test adds a name with
    // one inside.
    QTest::newRow("equals sign at the end") << "x=" << eq;
    QTest::newRow("leading blank") << " x" << blank;
    QTest::newRow("trailing blank") << "x " << blank;
    QTest::newRow("leading bracket") << "[x" << QStringLiteral("Имя быстрого вызова не может начинаться с \"[\"");
}

void TestWindowItems::quickCallNameThatWouldNotReadBack()
{
    QFETCH(QString, name);
    QFETCH(QString, status);
    Rig rig;
    trigger(rig, "QuickEditor");
    rig.ui().quickName->setText(name);
    // An answer is queued although none should be used: if the name were checked too late, the
    // file would be taken and an entry added, and the checks below would fail.
    rig.dialogs.openAnswers << writeFile(rig.path("p.bas"), "10 a=1\r\n");
    trigger(rig, "pmMacAdd");
    QCOMPARE(rig.status(), status);
    QVERIFY(rig.dialogs.openRequests.isEmpty()); // refused before the file is asked for
    QVERIFY(rig.dialogs.messages.isEmpty());
    // The refused name must leave no trace, neither in the list in memory nor as a file on disk.
    QVERIFY(rig.w().quickCalls().file().entries().isEmpty());
    QVERIFY(!QFile::exists(rig.ctx().paths.kbm));
}

// Written when added, not at close: a program killed afterwards loses
// nothing, and the entry reads back with its name and its path.
void TestWindowItems::quickCallAddedReachesTheFileAtOnce()
{
    Rig rig;
    const QString program = writeFile(rig.path("Пуск насоса.bas"), "10 a=1\r\n");
    trigger(rig, "QuickEditor");
    // No file answer is queued yet. The count of one request further down covers both attempts, so
    // it also proves that this one was turned down before the chooser opened.
    rig.ui().quickName->setText(QStringLiteral("Пуск = нет")); // refused first
    trigger(rig, "pmMacAdd");
    rig.ui().quickName->setText(QStringLiteral("Пуск [насос]"));
    rig.dialogs.openAnswers << program;
    trigger(rig, "pmMacAdd");
    QCOMPARE(rig.dialogs.openRequests.size(), 1);
    QCOMPARE(rig.dialogs.openRequests[0].Title, kQuickFileTitle);

    // A second QuickFile reads the same path while the window is still open, so it sees only what
    // has really been written by then.
    QuickFile onDisk(rig.ctx().paths.kbm);
    onDisk.read();
    QCOMPARE(onDisk.entries().size(), 1);
    // name() holds bytes in the ANSI code page, so it is converted before being compared with
    // Unicode text; fileName() is compared as it is.
    QCOMPARE(codepage::ansiToUnicode(onDisk.entries()[0].name()), QStringLiteral("Пуск [насос]"));
    QCOMPARE(onDisk.entries()[0].fileName(), program);
    // The list in memory and the one read back must agree, so a later write from memory would not
    // change the entry.
    QCOMPARE(rig.w().quickCalls().file().entries(), onDisk.entries());
}

void TestWindowItems::escPutsBackTheStatusOfTheEntry_data()
{
    QTest::addColumn<QString>("entry");
    QTest::newRow("viewer from the menu") << "view";
    QTest::newRow("viewer from its tab") << "tab1";
    QTest::newRow("help page from its tab") << "tab4";
    QTest::newRow("help page by F1") << "F1";
}

// A visit to the help page earlier leaves its own saved text behind; Esc
// goes back to the text of this visit's start, whatever was said meanwhile.
void TestWindowItems::escPutsBackTheStatusOfTheEntry()
{
    QFETCH(QString, entry);
    Rig rig;
    // Without this file F1 would stay on the terminal and only set a status, and there would be no
    // visit to come back from.
    writeFile(rig.ctx().paths.hlp, "{\\rtf1\\ansi Help\\par}");
    rig.dialogs.openAnswers << writeFile(rig.path("p.bas"), "10 a=1\r\n");
    // The first visit is complete, with its own Esc, so that a saved text exists that the second
    // visit could wrongly restore.
    rig.w().views().setStatus("before the first visit");
    rig.key(Qt::Key_F1);
    QTest::keyClick(rig.ui().viewer, Qt::Key_Escape);
    QCOMPARE(rig.status(), QStringLiteral("before the first visit"));

    rig.w().views().setStatus("at the entry");
    // Any entry other than "view" and "F1" is a tab name, and its number follows the three
    // letters: "tab4" selects index 4.
    if (entry == "view")
        trigger(rig, "pmVievFile");
    else if (entry == "F1")
        rig.key(Qt::Key_F1);
    else
        rig.ui().tabs->setCurrentIndex(entry.mid(3).toInt());
    QVERIFY(rig.ui().viewer->isVisible());
    // Said while in the viewer, and the help page visited from there.
    rig.w().views().setStatus("said in the viewer");
    // Going from the viewer to the help page is not a new entry. A status saved again here would
    // be "said in the viewer"; a single Esc must instead bring back the text from before the
    // viewer and lead to the terminal, not to the viewer.
    rig.ui().tabs->setCurrentIndex(4);
    QTest::keyClick(rig.ui().viewer, Qt::Key_Escape);
    QCOMPARE(rig.status(), QStringLiteral("at the entry"));
    QCOMPARE(rig.ui().tabs->currentIndex(), 0);
}

void TestWindowItems::eachViewSelectsItsTab_data()
{
    // One or more steps separated by blanks, "F1" or the name of a menu item. The last row opens
    // the editor and closes it again, so it must end on tab 0.
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("shown");
    QTest::newRow("Редактор from the menu") << "QuickEditor" << 2 << "quickList";
    QTest::newRow("Просмотр from the menu") << "pmVievFile" << 1 << "viewer";
    QTest::newRow("F1") << "F1" << 4 << "viewer";
    QTest::newRow("Закрыть in the editor") << "QuickEditor pmMacExit" << 0 << "screen";
}

void TestWindowItems::eachViewSelectsItsTab()
{
    QFETCH(QString, way);
    QFETCH(int, tab);
    QFETCH(QString, shown);
    Rig rig;
    writeFile(rig.ctx().paths.hlp, "{\\rtf1\\ansi Help\\par}");
    rig.dialogs.openAnswers << writeFile(rig.path("p.bas"), "10 a=1\r\n");
    for (const QString &step : way.split(' ')) {
        if (step == "F1")
            rig.key(Qt::Key_F1);
        else
            menuItem(rig, step)->trigger();
    }
    QCOMPARE(rig.ui().tabs->currentIndex(), tab);
    // The casts give the three branches one common pointer type. The help page is shown in the
    // viewer widget too, so visibility cannot tell F1 from the viewer; the tab index, 4 against 1,
    // does.
    QWidget *w = shown == "quickList" ? static_cast<QWidget *>(rig.ui().quickList)
                 : shown == "viewer"  ? static_cast<QWidget *>(rig.ui().viewer)
                                      : static_cast<QWidget *>(rig.ui().screen);
    QVERIFY(w->isVisible());
}

void TestWindowItems::missingHelpFileIsSaid_data()
{
    QTest::addColumn<bool>("byTab"); // else F1
    QTest::newRow("tab Справка") << true;
    QTest::newRow("F1") << false;
}

void TestWindowItems::missingHelpFileIsSaid()
{
    QFETCH(bool, byTab);
    Rig rig;
    // Guards the precondition: with a help file present the test would prove nothing.
    QVERIFY(!QFile::exists(rig.ctx().paths.hlp));
    if (byTab)
        rig.ui().tabs->setCurrentIndex(4);
    else
        rig.key(Qt::Key_F1);
    QCOMPARE(rig.status(), kNoHelpFile.arg(rig.ctx().paths.hlp));
    // The terminal stays, on its tab, with its buttons.
    QCOMPARE(rig.ui().tabs->currentIndex(), 0);
    QVERIFY(rig.ui().screen->isVisible());
    QVERIFY(rig.ui().buttonPanel->isVisible());
    QVERIFY(rig.dialogs.messages.isEmpty());
}

void TestWindowItems::folderChooserStartsInTheFolderInForce_data()
{
    QTest::addColumn<QString>("folder"); // "%tmp": a folder that is there
    QTest::addColumn<bool>("startsThere");
    QTest::newRow("folder there") << "%tmp/bas" << true;
    QTest::newRow("folder gone") << "/no/such/folder" << false;
    QTest::newRow("none set") << "" << false;
}

void TestWindowItems::folderChooserStartsInTheFolderInForce()
{
    QFETCH(QString, folder);
    QFETCH(bool, startsThere);
    QTemporaryDir tmp;
    // The rows are built before the temporary folder exists, so they carry a placeholder that is
    // filled in here. The other two rows do not contain it and stay as they are.
    folder.replace("%tmp", tmp.path());
    if (startsThere)
        QVERIFY(QDir().mkpath(folder));
    // The folder reaches the program through its ini text, given when the Rig is built, so it must
    // exist by then. encodeName() turns the path into the bytes the file system uses; the "none
    // set" row leaves DirBas with an empty value.
    Rig rig(Rig::Options{.ini = "[Directory]\r\nDirBas=" + QFile::encodeName(folder) + "\r\n", .activate = false});
    trigger(rig, "pmSetDir");
    // A folder that is gone and one that is not set both fall back to folderChooserRoot. The
    // request is recorded as title, "|" and start folder.
    const QString start = startsThere ? folder : rig.settings().folderChooserRoot;
    QCOMPARE(rig.dialogs.folderRequests, QStringList{QStringLiteral("Выбор директории файлов *.bas|") + start});
}

void TestWindowItems::zeroRateSaysWhyOkIsOff_data()
{
    QTest::addColumn<QString>("rate");
    QTest::addColumn<bool>("ok");
    QTest::newRow("zero") << "0" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("standard") << "9600" << true;
    // Not a usual rate: the field accepts typed values and only asks for more than zero.
    QTest::newRow("any positive") << "250000" << true;
}

void TestWindowItems::zeroRateSaysWhyOkIsOff()
{
    QFETCH(QString, rate);
    QFETCH(bool, ok);
    LineParamsDialog dlg(QStringLiteral("COM2"), LineSettings{});
    dlg.edtBaudRate->setCurrentText(rate);
    QCOMPARE(dlg.btnOk->isEnabled(), ok);
    // The dialog is not shown, so isVisible() would be false for its children whatever their
    // state. isVisibleTo() tells whether the hint would appear once the dialog does.
    QCOMPARE(dlg.lblRateHint->isVisibleTo(&dlg), !ok);
    QCOMPARE(dlg.lblRateHint->text(), kRateHint);
    // For the bad rates this checks the way back: OK and the hint must follow each change of the
    // field and not stay as first set.
    dlg.edtBaudRate->setCurrentText(QStringLiteral("4800"));
    QVERIFY(dlg.btnOk->isEnabled());
    QVERIFY(!dlg.lblRateHint->isVisibleTo(&dlg));
}

void TestWindowItems::menuStopAndRun_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("key"); // the key that does the same
    QTest::newRow("Стоп программы") << "pmStop" << int(Qt::Key_F8);
    QTest::newRow("Пуск программы") << "N4" << int(Qt::Key_F9);
}

void TestWindowItems::menuStopAndRun()
{
    QFETCH(QString, item);
    QFETCH(int, key);
    // Key and menu item each get a window of their own, so the bytes of one cannot mix with those
    // of the other and the two records can be compared whole.
    Rig byKey;
    byKey.key(key);
    QVERIFY(byKey.settle());
    // Two empty records would also be equal, so the key must first be shown to send something.
    QVERIFY(!byKey.fake().sent.isEmpty());

    Rig rig;
    QCOMPARE(rig.w().menuItem(item)->text(), item == "pmStop" ? QStringLiteral("Стоп программы")
                                                               : QStringLiteral("Пуск программы"));
    rig.w().menuItem(item)->trigger();
    QVERIFY(rig.settle());
    QCOMPARE(rig.fake().sent, byKey.fake().sent);
    // Stop is the single byte 0x03 with no CR after it; run is a command line and needs its CR.
    QCOMPARE(rig.fake().sent, item == "pmStop" ? QByteArray("\x03") : QByteArray("run\r"));
}

// Nothing uses the period: greyed out, and still so after an upload locked
// and unlocked the menu.
void TestWindowItems::monitoringPeriodIsGreyed()
{
    Rig rig;
    QAction *period = rig.w().menuItem("pmPeriodMon");
    QCOMPARE(period->text(), QStringLiteral("Период мониторинга"));
    QVERIFY(period->isVisible());
    QVERIFY(!period->isEnabled());
    // A whole upload, because an unlock that simply enabled every item would turn this one on.
    QVERIFY(rig.upload(Lines{"10 a=1"}).done());
    QVERIFY(!period->isEnabled());
}

// The port goes during an upload and comes back: the status says both,
// that it is open again and what is left for "Продолжить загрузку"; the
// loss box is in Russian with the reason of the loss.
void TestWindowItems::lostPortKeepsTheResumeHint()
{
    Rig rig;
    FakeController &f = rig.fake();
    f.onByte = [&f](char b) {
        // Compares all that was sent so far, so it holds at one point only, in the middle of the
        // second line. The loss is put off to the event loop with a zero timer, so the port does
        // not vanish inside the handler of its own byte, and that byte gets no reaction.
        if (f.sent == "\x03" "10 a=1\r20")
            QTimer::singleShot(0, &f, [&f] {
                // Set before the hang-up, so that an attempt to reopen fails from the first one on
                // and the waiting status can be seen.
                f.failOpen = true;
                f.hangUp(QStringLiteral("Input/output error"));
            });
        else
            f.react(b);
    };
    const UploadResult result = rig.upload(Lines{"10 a=1", "20 b=2", "30 c=3"});
    QCOMPARE(result.outcome, UploadResult::Outcome::Failed);
    QCOMPARE(result.left.size(), 2);
    const QString hint = QStringLiteral("Осталось строк: 2 - их загрузит \"Продолжить загрузку\"");
    QVERIFY2(rig.status().contains(hint), qPrintable(rig.status()));
    QTRY_COMPARE(rig.dialogs.errors.size(), 1);
    QCOMPARE(rig.dialogs.errors[0],
             QStringLiteral("Связь с портом \"COM2\" (/dev/ttyS1) потеряна!\rInput/output error"));

    const QString port = QStringLiteral("COM2 (/dev/ttyS1)");
    // Reopening is tried from the event loop, so the test waits up to three seconds for the text.
    // The resume hint must survive each change of the port's status, which is why it is checked
    // again after every stage.
    QTRY_VERIFY_WITH_TIMEOUT(rig.status().startsWith(kWaitingForPort.arg(port)), 3000);
    QVERIFY2(rig.status().contains(hint), qPrintable(rig.status()));
    f.onByte = {};
    // From here opening succeeds, and the port has to come back without any action from the user.
    f.failOpen = false;
    QTRY_VERIFY_WITH_TIMEOUT(rig.ctx().port.isOpen(), 3000);
    QVERIFY2(rig.status().startsWith(kPortBack.arg(port)), qPrintable(rig.status()));
    QVERIFY2(rig.status().contains(hint), qPrintable(rig.status()));
    QVERIFY(rig.w().menuItem("pmResume")->isEnabled());
}

void TestWindowItems::questionAnsweredByItsLetter_data()
{
    QTest::addColumn<QChar>("letter");
    QTest::addColumn<bool>("yes");
    QTest::newRow("Д") << QChar(u'Д') << true;
    QTest::newRow("Н") << QChar(u'Н') << false;
    QTest::newRow("д, small") << QChar(u'д') << true;
    QTest::newRow("н, small") << QChar(u'н') << false;
}

void TestWindowItems::questionAnsweredByItsLetter()
{
    QFETCH(QChar, letter);
    QFETCH(bool, yes);
    WidgetDialogs dialogs;
    QStringList buttons;
    // question() does not return until the box is answered, so the key press is scheduled
    // beforehand and runs inside the box's own event loop. That is also why buttons can be filled
    // by reference and read afterwards.
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        for (QAbstractButton *b : box->buttons())
            buttons << b->text();
        // The letter as a Russian layout types it, with no Alt, at the
        // button that has the focus.
        QWidget *at = QApplication::focusWidget() ? QApplication::focusWidget() : box;
        // Key codes of letters stand for the capital, while the text keeps the letter as typed:
        // for "д" the key is U+0414 and the text U+0434. Both cases must therefore choose the same
        // button.
        QKeyEvent press(QEvent::KeyPress, Qt::Key(letter.toUpper().unicode()), Qt::NoModifier, QString(letter));
        QApplication::sendEvent(at, &press);
    });
    QCOMPARE(dialogs.question(QStringLiteral("Загрузить?")), yes);
    // The order of the buttons in a message box depends on the platform's style, so they are
    // sorted before the comparison; "Д" comes before "Н" in Unicode.
    buttons.sort();
    QCOMPARE(buttons, (QStringList{QStringLiteral("&Да"), QStringLiteral("&Нет")}));
}

QTEST_MAIN(TestWindowItems)
#include "tst_window_items.moc"
