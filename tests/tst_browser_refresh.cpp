// The refresh of the variable browser against the fake controller: what
// it sends, what each entry becomes, the formats in step with the entries,
// the busy token and the ways a refresh ends early.
#include "browserops.h"
#include "rig.h"
#include "ui/variablebrowser.h"
#include <QAction>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace browserops;
using varformat::VarFormat;
using Formats = varformat::VarFormats;
using Lines = QList<QByteArray>;

// Test table cells travel as QVariant, so a type used in addColumn and QFETCH needs a metatype
// declaration, and that has to stand outside any namespace.
Q_DECLARE_METATYPE(VarFormat)
Q_DECLARE_METATYPE(ControllerSession::Holder)

namespace {
const QString kSilent = QStringLiteral("Контроллер не ответил");
const QString kGarbled = QStringLiteral("Ошибка приема/передачи");

// Puts a variable list in place before the browser opens. A QVERIFY that fails here returns only
// from this helper: the failure is recorded, but the calling test runs on.
void prepare(Rig &rig)
{
    QVERIFY(writeVarList(rig, "x\r\nab\r\n"));
}
} // namespace

// Each test builds its own Rig, so nothing carries over from one to the next. The pattern is to
// script the fake's replies, act on the browser inside inBrowser, and then compare the bytes sent
// with the entries, formats and status left in the browser. A slot ending in _data fills the table
// for its namesake, which QTest runs once per row.
class TestBrowserRefresh : public QObject
{
    Q_OBJECT
private slots:
    void refresh_data();
    void refresh();
    void namesRefused_data();
    void namesRefused();
    void formatsSurviveDeletion();
    void formatAppliedAtNextRefreshOnly();
    void refreshHoldsTheTokenThroughout();
    void refreshRefusedWhileBusy_data();
    void refreshRefusedWhileBusy();
    void closingStopsTheRefresh_data();
    void closingStopsTheRefresh();
};

void TestBrowserRefresh::refresh_data()
{
    // Each refresh reads the row's entry, then "cd", which answers 7: the
    // refresh goes on whatever became of the first.
    QTest::addColumn<QString>("entry");
    QTest::addColumn<VarFormat>("format");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<Lines>("answer");
    QTest::addColumn<QString>("controller"); // answers, silent, no prompt
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("status"); // empty: as it was
    const auto Dec = VarFormat::Dec, Hex = VarFormat::Hex, Bin = VarFormat::Bin;
    const QString ok = "answers";
    QTest::newRow("Dec 25") << "ab" << Dec << QByteArray("print ab") << Lines{"25"} << ok
                            << QByteArray("print ab\rprint cd\r") << "ab= 25" << "";
    // Hex has a request word of its own, "phb". The answer gets a zero in front and an "h" behind:
    // 1F becomes 01Fh.
    QTest::newRow("Hex 1F") << "ab" << Hex << QByteArray("phb ab") << Lines{"1F"} << ok
                            << QByteArray("phb ab\rprint cd\r") << "ab= 01Fh" << "";
    // Bin asks with the same "print" as Dec, so the conversion happens on this side: the answer 5
    // is 4 + 1, shown as 101b.
    QTest::newRow("Bin 5") << "ab" << Bin << QByteArray("print ab") << Lines{"5"} << ok
                           << QByteArray("print ab\rprint cd\r") << "ab= 101b" << "";
    // The entry already carries a value. Only the part before "=" goes into the request, and the
    // new 13 replaces the old 12 instead of being added after it.
    QTest::newRow("x= 12 asks for x") << "x= 12" << Dec << QByteArray("print x") << Lines{"13"} << ok
                                      << QByteArray("print x\rprint cd\r") << "x= 13" << "";
    // Eight Cyrillic letters go out as eight bytes of code page 866, while the entry still shows
    // the name as it was typed.
    QTest::newRow("Cyrillic name in 866") << QStringLiteral("скорость") << Dec
                                          << QByteArray("print \xE1\xAA\xAE\xE0\xAE\xE1\xE2\xEC") << Lines{"9"}
                                          << ok << QByteArray("print \xE1\xAA\xAE\xE0\xAE\xE1\xE2\xEC\rprint cd\r")
                                          << QStringLiteral("скорость= 9") << "";
    QTest::newRow("controller error is the answer") << "ab" << Dec << QByteArray("print ab") << Lines{"Syntax error"}
                                                    << ok << QByteArray("print ab\rprint cd\r") << "ab= Syntax error" << "";
    // The prompt comes but no value before it: the entry shows "?" and the status stays empty,
    // unlike the two rows below, where the missing prompt is reported as well.
    QTest::newRow("no value line") << "ab" << Dec << QByteArray("print ab") << Lines{} << ok
                                   << QByteArray("print ab\rprint cd\r") << "ab= ?" << "";
    // The first byte gets no echo, so the rest of the request is withheld and a stop byte follows
    // "p". Then "print cd" goes out as usual. The scripted 25 is not delivered.
    QTest::newRow("silent controller") << "ab" << Dec << QByteArray("print ab") << Lines{"25"} << "silent"
                                       << QByteArray("p\x03print cd\r") << "ab= ?" << kSilent;
    // The whole request is echoed and its CR goes out, so no stop byte follows here, yet the entry
    // ends as "?" with the same status as for a silent controller.
    QTest::newRow("no prompt") << "ab" << Hex << QByteArray("phb ab") << Lines{"1F"} << "no prompt"
                               << QByteArray("phb ab\rprint cd\r") << "ab= ?" << kSilent;
}

void TestBrowserRefresh::refresh()
{
    QFETCH(QString, entry);
    QFETCH(VarFormat, format);
    QFETCH(QByteArray, request);
    QFETCH(Lines, answer);
    QFETCH(QString, controller);
    QFETCH(QByteArray, sent);
    QFETCH(QString, shown);
    QFETCH(QString, status);
    Rig rig;
    prepare(rig);
    FakeController &fake = rig.fake();
    // Replies are looked up by the request without its CR.
    fake.replies[request] = answer;
    fake.replies["print cd"] = {"7"};
    // The first request goes unanswered: not a byte (silent), or only its
    // echo (no prompt).
    const qsizetype quiet = controller == "silent" ? 1 : controller == "no prompt" ? request.size() + 1 : 0;
    // The fake's sent already includes the byte being handled, so the first "quiet" bytes get no
    // normal reaction. For "phb ab" that is 6 + 1 = 7: six letters are only echoed, the CR is
    // swallowed, and the eighth byte, the "p" of "print cd", is answered normally again.
    fake.onByte = [&fake, quiet, controller](char b) {
        if (fake.sent.size() > quiet)
            fake.react(b);
        else if (controller == "no prompt" && b != '\r')
            fake.deliver(QByteArray(1, b));
    };

    inBrowser(rig, [&](VariableBrowser &b) {
        add(b, entry);
        add(b, "cd");
        // A new entry starts as Dec, so only the other formats need choosing. The enum value
        // serves as the index into formatItems(), so the two must keep the same order.
        if (format != VarFormat::Dec)
            QVERIFY(chooseFormat(rig, b, 0, varformat::formatItems()[int(format)]));
        // A failing QVERIFY in here leaves only the lambda; the comparisons after inBrowser still
        // run.
        QVERIFY(update(b));
    });
    QCOMPARE(fake.sent, sent);
    QCOMPARE(browserOf(rig).entries(), (QStringList{shown, "cd= 7"}));
    // The formats run parallel to the entries: the choice made for row 0 must not spill over to
    // "cd".
    QCOMPARE(browserOf(rig).formats(), (Formats{format, VarFormat::Dec}));
    // The browser says it in its own status line; the window's stays as it was.
    QCOMPARE(browserOf(rig).statusText(), status);
    // The token has to be given back after a failed request too, or later commands would be
    // refused as busy.
    QVERIFY(!rig.session().busy());
}

void TestBrowserRefresh::namesRefused_data()
{
    // "ab" is in the list already; the name typed then is refused with a
    // status text and the list stays as it was.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("status");
    QTest::newRow("empty") << "" << QStringLiteral("Имя переменной пусто: переменная не добавлена");
    // The name is what stands before "=", so "=5" counts as an empty name.
    QTest::newRow("empty before '='") << "=5" << QStringLiteral("Имя переменной пусто: переменная не добавлена");
    QTest::newRow("a character 866 lacks")
        << QStringLiteral("цена€") << QStringLiteral("Символ \"€\" не передаётся контроллеру: переменная не добавлена");
    // The emoji takes two UTF-16 units, and the message must quote it whole, so the check cannot
    // go QChar by QChar. The valid "x" before it does not get in alone.
    QTest::newRow("outside both code pages")
        << QStringLiteral("x😀") << QStringLiteral("Символ \"😀\" не передаётся контроллеру: переменная не добавлена");
    QTest::newRow("already listed") << "ab" << QStringLiteral("Переменная ab уже есть в списке");
    // The comparison ignores case, but the message repeats the name as typed, AB and not ab.
    QTest::newRow("listed, Latin case aside") << "AB" << QStringLiteral("Переменная AB уже есть в списке");
}

void TestBrowserRefresh::namesRefused()
{
    QFETCH(QString, typed);
    QFETCH(QString, status);
    Rig rig;
    prepare(rig);
    QStringList entries;
    inBrowser(rig, [&](VariableBrowser &b) {
        add(b, "ab");
        add(b, typed);
        // Copied before the next add, to show that the refusal itself left the list alone.
        entries = b.entries();
        // A name the controller can take still goes in after a refusal.
        add(b, QStringLiteral("ёж"));
    });
    QCOMPARE(entries, QStringList{"ab"});
    // Still the refusal's text, although "ёж" was added after it: a successful add does not clear
    // the status.
    QCOMPARE(browserOf(rig).statusText(), status);
    QCOMPARE(browserOf(rig).entries(), (QStringList{"ab", QStringLiteral("ёж")}));
    // Two formats for two entries: a refused name must not leave a format behind, or later rows
    // would be read with the wrong one.
    QCOMPARE(browserOf(rig).formats().size(), 2);
}

// Deleting a row must delete the format at the same index. Otherwise the formats slide against the
// names, and the next refresh sends the wrong request word for each row that follows.
void TestBrowserRefresh::formatsSurviveDeletion()
{
    Rig rig;
    prepare(rig);
    rig.fake().replies["phb b"] = {"1F"};
    rig.fake().replies["print c"] = {"5"};
    inBrowser(rig, [&](VariableBrowser &b) {
        for (const char *name : {"a", "b", "c", "d"})
            add(b, name);
        QVERIFY(chooseFormat(rig, b, 1, "Hex"));
        QVERIFY(chooseFormat(rig, b, 2, "Bin"));
        QCOMPARE(b.formats(), (Formats{VarFormat::Dec, VarFormat::Hex, VarFormat::Bin, VarFormat::Dec}));
        // Removes "a" with its Dec. What remains is b, c, d with Hex, Bin, Dec, so "d" is at row 2
        // for the next call.
        QVERIFY(command(b, 0, b.removeItem));
        QVERIFY(command(b, 2, b.removeItem)); // "d", on its own format
        // With the last row gone the selection is empty and does not jump to a neighbour.
        QCOMPARE(b.selectedRow(), -1);
        QVERIFY(update(b));
    });
    QCOMPARE(browserOf(rig).formats(), (Formats{VarFormat::Hex, VarFormat::Bin}));
    // The requests prove the pairing: "b" is still asked with the Hex word and "c" with "print"
    // for Bin.
    QCOMPARE(rig.fake().sent, QByteArray("phb b\rprint c\r"));
    QCOMPARE(browserOf(rig).entries(), (QStringList{"b= 01Fh", "c= 101b"}));
}

void TestBrowserRefresh::formatAppliedAtNextRefreshOnly()
{
    Rig rig;
    prepare(rig);
    // Both replies stand for the same value, decimal 25 being hexadecimal 19, so the two refreshes
    // differ only in format.
    rig.fake().replies["print ab"] = {"25"};
    rig.fake().replies["phb ab"] = {"19"};
    QStringList dialogShowed, afterChoice;
    inBrowser(rig, [&](VariableBrowser &b) {
        add(b, "ab");
        QVERIFY(update(b));
        QVERIFY(chooseFormat(rig, b, 0, "Hex", &dialogShowed));
        // Taken between the choice and the second refresh: the old decimal text must still be
        // there.
        afterChoice = b.entries();
        QVERIFY(update(b));
    });
    QCOMPARE(dialogShowed, (QStringList{"ab= 25", "Dec"}));
    QCOMPARE(afterChoice, QStringList{"ab= 25"});
    QCOMPARE(browserOf(rig).entries(), QStringList{"ab= 019h"});
    // One request per refresh and nothing between them: choosing a format does not talk to the
    // controller.
    QCOMPARE(rig.fake().sent, QByteArray("print ab\rphb ab\r"));
}

void TestBrowserRefresh::refreshHoldsTheTokenThroughout()
{
    Rig rig;
    prepare(rig);
    QList<ControllerSession::Holder> holders;
    // The holder is noted before react(), so it is the one in force while the byte goes out and
    // not after its answer.
    rig.fake().onByte = [&](char c) {
        holders << rig.session().holder();
        rig.fake().react(c);
    };
    // And when each answer is shown, between one request and the next.
    QList<ControllerSession::Holder> betweenRequests;
    // Adding an item emits rowsInserted, not dataChanged, so the two add calls leave no mark and
    // each entry's new text leaves one.
    QObject::connect(browserOf(rig).variableList->model(), &QAbstractItemModel::dataChanged,
                     [&] { betweenRequests << rig.session().holder(); });
    inBrowser(rig, [&](VariableBrowser &b) {
        add(b, "a");
        add(b, "b");
        QVERIFY(update(b));
    });
    QCOMPARE(rig.fake().sent, QByteArray("print a\rprint b\r"));
    // "print a" and "print b" with their CR are 8 bytes each, hence 16 records.
    QCOMPARE(holders, QList<ControllerSession::Holder>(16, ControllerSession::Holder::Refresh));
    QCOMPARE(betweenRequests, QList<ControllerSession::Holder>(2, ControllerSession::Holder::Refresh));
    QVERIFY(!rig.session().busy());
}

void TestBrowserRefresh::refreshRefusedWhileBusy_data()
{
    QTest::addColumn<ControllerSession::Holder>("holder");
    QTest::addColumn<QString>("status");
    QTest::newRow("a command waits") << ControllerSession::Holder::Command << kBusyText;
    QTest::newRow("an upload runs") << ControllerSession::Holder::Upload << kBusyText; // the second-upload text is for uploads only
}

void TestBrowserRefresh::refreshRefusedWhileBusy()
{
    QFETCH(ControllerSession::Holder, holder);
    QFETCH(QString, status);
    Rig rig;
    prepare(rig);
    bool addEnabled = false;
    inBrowser(rig, [&](VariableBrowser &b) {
        add(b, "ab");
        // Kept in a named local so that it lives to the end of the lambda, past the refresh
        // attempt.
        const auto other = rig.session().take(holder);
        // True here although the refresh is refused. The refusal shows in the status, the
        // unchanged entry and the lack of sent bytes.
        QVERIFY(update(b));
        // Read while the other holder is still there: a refused refresh must not leave the buttons
        // disabled.
        addEnabled = b.addButton->isEnabled();
    });
    QCOMPARE(browserOf(rig).statusText(), status);
    QVERIFY(rig.fake().sent.isEmpty());
    QCOMPARE(browserOf(rig).entries(), QStringList{"ab"});
    QVERIFY(addEnabled);
}

void TestBrowserRefresh::closingStopsTheRefresh_data()
{
    QTest::addColumn<bool>("windowCloses");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("browser closed: the request in flight is shown")
        << false << QStringList{"a= 1", "b", "c"};
    // The answer to "print a" still arrives in this row, but it is no longer written into the
    // entry.
    QTest::newRow("main window closing: nothing more") << true << QStringList{"a", "b", "c"};
}

void TestBrowserRefresh::closingStopsTheRefresh()
{
    QFETCH(bool, windowCloses);
    QFETCH(QStringList, entries);
    Rig rig;
    prepare(rig);
    rig.fake().replies["print a"] = {"1"};
    VariableBrowser &browser = browserOf(rig);
    // Counts how often the dialog ends: reject() gives exactly one signal, with none added on the
    // way out of inBrowser, while a session shutdown alone gives none.
    QSignalSpy finished(&browser, &QDialog::finished);
    // The sent bytes only grow, so the condition inside holds for a single byte and the close
    // happens once. react() runs afterwards in both rows, so the answer comes either way and only
    // the kind of closing decides what is shown.
    rig.fake().onByte = [&](char c) {
        // The operator closes while the first request waits for its prompt.
        if (c == '\r' && rig.fake().sent == "print a\r") {
            if (windowCloses)
                rig.session().shutdown();
            else
                browser.reject();
        }
        rig.fake().react(c);
    };
    inBrowser(rig, [&](VariableBrowser &b) {
        for (const char *name : {"a", "b", "c"})
            add(b, name);
        QVERIFY(update(b));
    });
    QCOMPARE(rig.fake().sent, QByteArray("print a\r"));
    QCOMPARE(browser.entries(), entries);
    // Ending early must undo all that the refresh set up: its running flag, the disabled button
    // and the token.
    QVERIFY(!browser.refreshing());
    QVERIFY(browser.addButton->isEnabled());
    QVERIFY(!rig.session().busy());
    QCOMPARE(finished.size(), windowCloses ? 0 : 1);
}

QTEST_MAIN(TestBrowserRefresh)
#include "tst_browser_refresh.moc"
