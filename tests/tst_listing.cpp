// "Сохранить программу как...": the listing on a cleared screen, how its
// wait ends, and the file saved from it.
#include "rig.h"
#include "testfiles.h"
#include "text/codepage.h"
#include "ui/screen.h"
#include "viewer/listing.h"
#include <QAction>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using Lines = QList<QByteArray>;

namespace {
// Expected wherever the controller goes quiet; a closed port has a text of its own.
const QString kNoAnswer = QStringLiteral("Контроллер не ответил");

// Program lines are the controller's bytes in code page 866, while rig.screen() gives Unicode
// text; this brings the expected lines to the same form.
QStringList shown(const Lines &lines)
{
    QStringList out;
    for (const QByteArray &l : lines)
        out << codepage::oem866ToUnicode(l);
    return out;
}

// Every line, the last one too, ends in CR LF, and no lines give an empty file. The same function
// builds the fake's answer and the expected file, so the two are compared byte for byte.
QByteArray fileOf(const Lines &lines)
{
    QByteArray out;
    for (const QByteArray &l : lines)
        out += l + "\r\n";
    return out;
}

// The tests read the screen, the dialogs and the file right after this call, so they count on
// trigger() coming back only when the whole exchange and the saving are over.
void list(Rig &rig)
{
    rig.trigger(QStringLiteral("SaveProgrAs"));
}

// The controller's answer to the CR of "list", in blocks of `block` bytes
// (0: all at once).
void answerListIn(Rig &rig, const Lines &lines, int block)
{
    // The handler outlives this call, so the lines are captured by copy: callers also pass
    // temporaries. The Rig is captured by reference and has to outlive the handler.
    rig.fake().onByte = [&rig, lines, block](char b) {
        if (b != '\r') {
            rig.fake().react(b);
            return;
        }
        const QByteArray answer = "\r\n" + fileOf(lines) + "\r\n>";
        // Even without program lines the answer has 5 bytes, so the step is never 0 and the loop
        // ends.
        const int step = block > 0 ? block : int(answer.size());
        for (qsizetype i = 0; i < answer.size(); i += step)
            rig.fake().deliver(answer.mid(i, step));
    };
}
} // namespace

// The fake's onByte plays the controller and answers the CR of "list"; the window shows the
// received lines, asks for a path and writes the file. Path answers have to be queued in
// saveAnswers before list() is called, because the dialog is asked within that call. Where the
// listing does not complete, the tests compare the screen with a copy taken before and check that
// no path was asked for. The last two tests go below the window, to the cutting of the received
// bytes and to the session's waits.
class TestListing : public QObject
{
    Q_OBJECT
private slots:
    void listedAndSaved_data();
    void listedAndSaved();
    void saveCancelledWritesNothing();
    void saveFailure_data();
    void saveFailure();
    void listingThatDidNotComplete_data();
    void listingThatDidNotComplete();
    void slowListingIsWaitedFor();
    void refusedDuringAnotherExchange();
    void programOfTheReceivedBytes_data();
    void programOfTheReceivedBytes();
    void waitCountsSilenceBetweenBytes_data();
    void waitCountsSilenceBetweenBytes();
};

void TestListing::listedAndSaved_data()
{
    QTest::addColumn<Lines>("program");
    QTest::addColumn<int>("block");
    QTest::addColumn<int>("screenLines");

    const Lines shortOne = {"10 A=1", "20 PRINT \"\x8F\xE0\xA8\xA2\xA5\xE2\"", "30 END"};
    QTest::newRow("short program") << shortOne << 0 << 100;
    QTest::newRow("every byte in a block of its own") << shortOne << 1 << 100;
    // The answer has 2 + 8 + 19 + 8 + 3 = 40 bytes, so after thirteen blocks of 3 the prompt comes
    // alone in the fourteenth.
    QTest::newRow("prompt split from its line end") << shortOne << 3 << 100;
    QTest::newRow("no program") << Lines{} << 0 << 100;
    Lines longOne;
    for (int n = 1; n <= 300; ++n)
        longOne << QByteArray::number(n * 10) + " PRINT " + QByteArray::number(n);
    QTest::newRow("longer than the screen") << longOne << 64 << 20;
}

void TestListing::listedAndSaved()
{
    QFETCH(Lines, program);
    QFETCH(int, block);
    QFETCH(int, screenLines);
    Rig rig;
    rig.w().receivePath().setCapacity(screenLines);
    rig.settings().programFolder = rig.path("progs");
    rig.enter(QStringLiteral("print 1")); // something on the screen before
    QVERIFY(rig.settle());
    // Installed only after the first command is settled, as that one needs the fake's usual answer
    // to its CR.
    answerListIn(rig, program, block);
    const QString path = rig.path("saved.bas");
    // Longer than any program in the table, so bytes left over from the old file would show in the
    // comparison.
    writeFile(path, QByteArray(100000, 'x')); // replaced whole
    rig.dialogs.saveAnswers << path;

    list(rig);

    QCOMPARE(rig.fake().sent.mid(rig.fake().sent.indexOf("list")), QByteArray("list\r"));
    // The screen holds the program and the prompt, the echoed command gone.
    const QStringList expected = shown(program) + QStringList{"", ">"};
    // The short program gives 3 + 2 = 5 rows; 5 - 100 is negative and qMax makes it 0, so all rows
    // are compared. The long one starts at row 302 - 20 = 282.
    QCOMPARE(rig.screen(), expected.mid(qMax(0, int(expected.size()) - screenLines)));
    QCOMPARE(rig.dialogs.saveRequests.size(), 1);
    const SaveDialog &asked = rig.dialogs.saveRequests[0];
    QCOMPARE(asked.Title, QStringLiteral("Сохранение программы"));
    QCOMPARE(asked.Filter, QStringLiteral("Файлы программы [*.bas]|*.bas"));
    QCOMPARE(asked.DefaultExt, QStringLiteral("bas"));
    QCOMPARE(asked.InitialDir, rig.path("progs"));
    QCOMPARE(readFile(path), fileOf(program));
    QCOMPARE(rig.status(), QStringLiteral("Программа сохранена в файл ") + path);
    QVERIFY(rig.dialogs.errors.isEmpty());
    QVERIFY(!rig.session().busy());
    // The terminal's receive handler is back.
    rig.fake().onByte = {};
    rig.enter(QStringLiteral("print 2"));
    QVERIFY(rig.settle());
    QCOMPARE(rig.screen().mid(rig.screen().size() - 3), (QStringList{"PRINT 2", "", ">"}));
}

void TestListing::saveCancelledWritesNothing()
{
    Rig rig;
    answerListIn(rig, {"10 A=1"}, 0);
    // No answer is queued in saveAnswers, which counts as cancelling the dialog. The listing stays
    // on the screen all the same.
    list(rig);
    QCOMPARE(rig.dialogs.saveRequests.size(), 1);
    QCOMPARE(rig.screen(), (QStringList{"10 A=1", "", ">"}));
    QCOMPARE(QDir(rig.path("")).entryList({"*.bas"}), QStringList());
    QVERIFY(rig.dialogs.errors.isEmpty());
    // The dialog offers the name chosen last time.
    rig.dialogs.saveAnswers << rig.path("a.bas");
    list(rig);
    rig.dialogs.saveAnswers << std::nullopt;
    list(rig);
    // The second listing was saved as a.bas; the third is cancelled, since what its dialog offered
    // is all that matters.
    QCOMPARE(rig.dialogs.saveRequests.last().FileName, rig.path("a.bas"));
}

void TestListing::saveFailure_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing folder") << "no/such/folder/p.bas";
    QTest::newRow("a folder in the file's place") << "taken.bas";
}

void TestListing::saveFailure()
{
    QFETCH(QString, name);
    Rig rig;
    QDir().mkpath(rig.path("taken.bas"));
    answerListIn(rig, {"10 A=1"}, 0);
    const QString path = rig.path(name);
    rig.dialogs.saveAnswers << path;
    rig.w().views().setStatus(QStringLiteral("до"));
    list(rig);
    QCOMPARE(rig.dialogs.errors.size(), 1);
    const QString prefix = "Не удалось сохранить программу в файл " + path + ":\n";
    QVERIFY2(rig.dialogs.errors[0].startsWith(prefix), qPrintable(rig.dialogs.errors[0]));
    QVERIFY(rig.dialogs.errors[0].size() > prefix.size()); // the reason
    // Only plain files are listed, so the folder taken.bas does not count. An empty list means
    // that no partly written or temporary file was left behind either.
    QCOMPARE(QDir(rig.path("")).entryList(QDir::Files), QStringList());
    QCOMPARE(rig.screen(), (QStringList{"10 A=1", "", ">"}));
}

void TestListing::listingThatDidNotComplete_data()
{
    QTest::addColumn<QString>("controller");
    QTest::addColumn<QString>("status"); // "%port": the port's name
    QTest::addColumn<int>("timeouts"); // reply periods that ran out

    // Each leaves the screen as it was: half a listing is no picture of
    // the program, and the earlier lines are worth keeping. Silent at "l":
    // the stop byte that drops it waits a period for its prompt too.
    QTest::newRow("silent") << "silent" << kNoAnswer << 2;
    QTest::newRow("echo, then nothing") << "no prompt" << kNoAnswer << 1;
    QTest::newRow("falls silent in the listing") << "stops" << kNoAnswer << 1;
    QTest::newRow("port closed") << "closed" << "Com порт %port не открыт" << 0;
}

void TestListing::listingThatDidNotComplete()
{
    QFETCH(QString, controller);
    QFETCH(QString, status);
    QFETCH(int, timeouts);
    Rig rig;
    rig.enter(QStringLiteral("print 1"));
    QVERIFY(rig.settle());
    const QStringList before = rig.screen();
    QVERIFY(!before.isEmpty());
    if (controller == "silent") {
        rig.fake().echo = false;
        rig.fake().answer = false;
    } else if (controller == "no prompt") {
        rig.fake().answer = false;
    } else if (controller == "stops") {
        rig.fake().onByte = [&rig](char b) {
            if (b == '\r')
                rig.fake().deliver("\r\n10 A=1\r\n");
            else
                rig.fake().react(b);
        };
    } else {
        rig.ctx().port.close();
    }
    // Connected after the first command has settled, so only the periods that run out during the
    // listing are counted.
    QSignalSpy rang(rig.session().replyTimer(), &QTimer::timeout);
    list(rig);
    // Each wait ended by one reply period without a byte, not by anything longer.
    QCOMPARE(rang.size(), timeouts);
    QCOMPARE(rig.status(), QString(status).replace("%port", rig.session().portText()));
    QCOMPARE(rig.screen(), before);
    QVERIFY(rig.dialogs.saveRequests.isEmpty());
    QVERIFY(!rig.session().busy());
}

void TestListing::slowListingIsWaitedFor()
{
    // Blocks 250 ms apart: the listing takes longer than a reply period in
    // all, but the controller is never silent for one.
    Rig rig;
    const Lines program = {"10 A=1", "20 B=2", "30 C=3", "40 D=4"};
    rig.fake().onByte = [&rig, program](char b) {
        if (b != '\r') {
            rig.fake().react(b);
            return;
        }
        rig.fake().deliver("\r\n");
        for (int i = 0; i < program.size(); ++i) {
            const QByteArray block = program[i] + "\r\n" + (i + 1 == program.size() ? "\r\n>" : "");
            // The blocks come at 250, 500, 750 and 1000 ms. Each gap is half the reply period of
            // 500 ms while the whole takes twice that, so a limit on the total time would cut the
            // listing off.
            QTimer::singleShot(250 * (i + 1), &rig.w(), [&rig, block] { rig.fake().deliver(block); });
        }
    };
    rig.dialogs.saveAnswers << rig.path("slow.bas");
    QSignalSpy rang(rig.session().replyTimer(), &QTimer::timeout);
    list(rig);
    QCOMPARE(rang.size(), 0);
    QCOMPARE(readFile(rig.path("slow.bas")), fileOf(program));
    QCOMPARE(rig.screen(), shown(program) + QStringList({"", ">"}));
}

void TestListing::refusedDuringAnotherExchange()
{
    Rig rig;
    rig.enter(QStringLiteral("print 1"));
    QVERIFY(rig.settle());
    const QStringList before = rig.screen();
    rig.fake().answer = false; // the command waits a reply period for its prompt
    QString during;
    QStringList screenDuring;
    // 50 ms lies well within the 500 ms the command below waits for its prompt. Status and screen
    // are copied on the spot, because the end of that command may change both.
    QTimer::singleShot(50, &rig.w(), [&] {
        list(rig);
        during = rig.status();
        screenDuring = rig.screen();
    });
    QVERIFY(!rig.typeLine("x", {.awaitPrompt = true})->ok());
    QCOMPARE(during, kBusyText);
    QCOMPARE(screenDuring, before);
    QVERIFY(rig.dialogs.saveRequests.isEmpty());
    QVERIFY(!rig.fake().sent.contains("list"));
}

// The leading CR LF answers the CR of the command, and the empty line with the prompt closes the
// listing; neither belongs to the program. With no empty line before the prompt, the last program
// line still keeps its own CR LF.
void TestListing::programOfTheReceivedBytes_data()
{
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<QByteArray>("program");
    QTest::newRow("lines") << QByteArray("\r\n10 A=1\r\n20 B=2\r\n\r\n>") << QByteArray("10 A=1\r\n20 B=2\r\n");
    QTest::newRow("empty program") << QByteArray("\r\n\r\n>") << QByteArray();
    QTest::newRow("prompt at once") << QByteArray("\r\n>") << QByteArray();
    QTest::newRow("prompt right after the last line") << QByteArray("\r\n10 A=1\r\n>")
                                                      << QByteArray("10 A=1\r\n");
}

void TestListing::programOfTheReceivedBytes()
{
    QFETCH(QByteArray, received);
    QFETCH(QByteArray, program);
    QCOMPARE(ProgramListing::programOf(received), program);
}

void TestListing::waitCountsSilenceBetweenBytes_data()
{
    QTest::addColumn<bool>("listing");
    QTest::addColumn<ControllerSession::End>("end");
    // The upload's silent wait for a prompt has one reply period in all.
    QTest::newRow("one reply period in all") << false << ControllerSession::End::NoAnswer;
    QTest::newRow("a reply period between bytes") << true << ControllerSession::End::Answered;
}

void TestListing::waitCountsSilenceBetweenBytes()
{
    // The answer comes in blocks 250 ms apart and takes a second in all.
    QFETCH(bool, listing);
    QFETCH(ControllerSession::End, end);
    Rig rig;
    ControllerSession &session = rig.session();
    // Any byte starts the answer, because the two calls below do not send the same one.
    rig.fake().onByte = [&rig](char) {
        for (int i = 1; i <= 4; ++i)
            QTimer::singleShot(250 * i, &rig.w(), [&rig, i] {
                rig.fake().deliver(i < 4 ? QByteArray("line\r\n") : QByteArray("\r\n>"));
            });
    };
    const auto token = session.take(ControllerSession::Holder::Listing);
    // Both waits see bytes at 250, 500, 750 and 1000 ms. Counted from the last byte, 500 ms never
    // pass and the prompt is reached; counted from the start, they are over before the prompt at
    // 1000 ms.
    const auto r = listing ? QCoro::waitFor(session.readUntilPrompt(token, "\r")).end
                           : QCoro::waitFor(session.stopAndAwaitPrompt(token));
    QCOMPARE(r, end);
}

QTEST_MAIN(TestListing)
#include "tst_listing.moc"
