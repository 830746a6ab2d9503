// The exchange with the controller below the window: the session, the
// upload engine, the listing and a variable read, against the in-process
// fake controller, with no widget library loaded.
#include "controller/session.h"
#include "controller/statusline.h"
#include "browser/varformat.h"
#include "loader/uploader.h"
#include "loader/uploadreport.h"
#include "serial/comm.h"
#include "text/codepage.h"
#include "fakecontroller.h"
#include <QFile>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

// Keeps the last text set, so a test can tell a status that was written from one that never was.
class NoStatus : public StatusLine
{
public:
    void setStatus(const QString &text) override { m_text = text; }
    QString status() const override { return m_text; }

private:
    QString m_text;
};

// Records just the two things the upload test checks, the busy state and the progress, and ignores
// the rest.
class NoLook : public WindowLook
{
public:
    void setCaptions(const QString &, const QString &) override {}
    void restoreCaptions() override {}
    // Or-ed in, so a later setBusy(false) does not wipe out that the busy state was once shown.
    void setBusy(bool busy, const QString & = {}) override { busySeen |= busy; }
    void setProgress(int percent) override { progress << percent; }
    void showTerminal() override {}
    void setViewerText(const QString &) override {}
    void setWindowCaption(const QString &) override {}
    bool busySeen = false;
    QList<int> progress;
};

// A session on an open link to a fake controller.
struct Bench
{
    // The link owns the fake and deletes it; this plain pointer is for the tests to script it. The
    // order of the members matters: the link is built from the fake, the session from the link,
    // the uploader from the three before it, and they are destroyed in reverse.
    FakeController *fake = new FakeController;
    SerialLink link{std::unique_ptr<SerialDevice>(fake)};
    ControllerSession session{link};
    NoStatus status;
    NoLook look;
    Uploader uploader{session, status, look};

    Bench() { link.open(); }
};

// Whether Qt's widget or GUI library is in this process: the core must run
// where there is no display.
bool guiLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    const QByteArray all = maps.readAll();
    // A shared library mapped into the process is listed there with its file path, so looking for
    // the name is enough.
    return all.contains("libQt6Widgets") || all.contains("libQt6Gui");
}

// Begins as a QByteArray so that + joins bytes; two bare literals could not be added.
const QByteArray kBoxLine = QByteArray("10 PRINT \"") + "\xB3\xC4\xFB\xFE" + "\"";

} // namespace

// Each test builds its own Bench, so no holder, script or sent bytes carry over from one to the
// next.
class TestCoreExchange : public QObject
{
    Q_OBJECT
private slots:
    void noWidgetLibraryIsLoaded();
    void lineGoesInLockStepAndReturnsItsAnswer();
    void silentControllerEndsTheLineAndDropsWhatWasTyped_data();
    void silentControllerEndsTheLineAndDropsWhatWasTyped();
    void secondExchangeIsRefusedWhileOneRuns();
    void uploadReturnsItsResultAndReportsInTheControllersCodePage();
    void uploadStopsAfterTheLineBeingSent();
    void listingCollectsUntilThePrompt();
    void variableReadTakesTheValueFromItsOwnReply();
    void shutdownFinishesTheWaitingExchangeAtOnce();
};

void TestCoreExchange::noWidgetLibraryIsLoaded()
{
#ifdef Q_OS_LINUX
    // The link, session and uploader are built before the map is read, so the check covers a
    // process in which they are in use.
    Bench b;
    QVERIFY(b.link.isOpen());
    QVERIFY(!guiLoaded());
#else
    QSKIP("reads /proc/self/maps");
#endif
}

void TestCoreExchange::lineGoesInLockStepAndReturnsItsAnswer()
{
    Bench b;
    b.fake->replies["PRINT 6*7"] = {"42"};
    QByteArray unechoed;
    // Each echo is held back 2 ms. A byte sent without waiting for it finds the previous one still
    // in unechoed and fails the test.
    b.fake->onByte = [&](char c) {
        QVERIFY2(unechoed.isEmpty(), "a byte went out before the previous echo");
        if (c != '\r')
            unechoed += c;
        // The byte is captured by value because the parameter is gone when the timer fires.
        // unechoed is cleared before react(), since the echo may bring the next byte at once.
        QTimer::singleShot(2, [&, c] {
            unechoed.clear();
            b.fake->react(c);
        });
    };
    const auto token = b.session.take(ControllerSession::Holder::Command);
    QVERIFY(token);
    const auto reply = QCoro::waitFor(b.session.typeLine(token, "PRINT 6*7", {.awaitPrompt = true}));
    QVERIFY(reply.ok());
    QVERIFY(reply.echoMatches);
    QVERIFY(reply.promptCame);
    QCOMPARE(reply.echo, QByteArray("PRINT 6*7"));
    QCOMPARE(reply.answerLines(), (QList<QByteArray>{"42", ""}));
    // The carriage return went out too, though the echo above is compared without it.
    QCOMPARE(b.fake->sent, QByteArray("PRINT 6*7\r"));
}

void TestCoreExchange::silentControllerEndsTheLineAndDropsWhatWasTyped_data()
{
    QTest::addColumn<int>("silentAfter");
    QTest::addColumn<QByteArray>("sent");
    // Silent at once: nothing of the line is held, but the first byte may
    // be, so it is dropped all the same.
    QTest::newRow("first byte") << 0 << QByteArray("P\x03");
    QTest::newRow("third byte") << 2 << QByteArray("PRI\x03");
}

void TestCoreExchange::silentControllerEndsTheLineAndDropsWhatWasTyped()
{
    QFETCH(int, silentAfter);
    QFETCH(QByteArray, sent);
    Bench b;
    b.fake->onByte = [&](char c) {
        if (b.fake->sent.size() <= silentAfter)
            b.fake->react(c);
    };
    const auto token = b.session.take(ControllerSession::Holder::Command);
    QElapsedTimer clock;
    clock.start();
    const auto reply = QCoro::waitFor(b.session.typeLine(token, "PRINT 1", {.awaitPrompt = true}));
    QCOMPARE(reply.end, ControllerSession::End::NoAnswer);
    QVERIFY(reply.halfTyped);
    QCOMPARE(b.fake->sent, sent);
    // A reply period for the byte, one more for the stop byte's prompt.
    QVERIFY(clock.elapsed() >= ControllerSession::ReplyTimeoutMs);
}

void TestCoreExchange::secondExchangeIsRefusedWhileOneRuns()
{
    Bench b;
    const auto token = b.session.take(ControllerSession::Holder::Upload);
    QVERIFY(token);
    QVERIFY(!b.session.take(ControllerSession::Holder::Command));
    // The text depends on who asks, not on who holds the session: the upload holds it in both
    // calls.
    QCOMPARE(b.session.refusalText(ControllerSession::Holder::Upload), kUploadBusyText);
    QCOMPARE(b.session.refusalText(ControllerSession::Holder::Command), kBusyText);
    // Nothing the session does writes a status of its own.
    QCOMPARE(b.status.status(), QString());
}

void TestCoreExchange::uploadReturnsItsResultAndReportsInTheControllersCodePage()
{
    Bench b;
    b.fake->replies[kBoxLine] = {"Syntax error"};
    b.fake->replies["print a"] = {"1"};
    const UploadResult r = QCoro::waitFor(b.uploader.upload({"20 a=1 ; set", kBoxLine, "print a"}));
    QCOMPARE(r.outcome, UploadResult::Outcome::Done);
    QCOMPARE(r.total, 3);
    // A line the controller rejects still counts as sent, and the upload goes on to the end and is
    // Done.
    QCOMPARE(r.sent, 3);
    QCOMPARE(r.rejected.size(), 1);
    QCOMPARE(r.rejected[0].answer, QByteArray("Syntax error"));
    QCOMPARE(r.answered.size(), 1); // "print a" printed its value
    // The comment is cut from the first line but the blank before it stays. The stop byte is a
    // literal of its own because a hex escape would take in the digits 20 after it.
    QCOMPARE(b.fake->sent, QByteArray("\x03" "20 a=1 \r") + kBoxLine + "\rprint a\r");
    QVERIFY(b.look.busySeen);
    QCOMPARE(b.look.progress.last(), 0);
    // Box drawing as the screen shows it, not as look-alikes.
    const QString text = uploadStatusText(r);
    QVERIFY2(text.contains(QStringLiteral("10 PRINT \"│─√■\"")), qPrintable(text));
}

void TestCoreExchange::uploadStopsAfterTheLineBeingSent()
{
    Bench b;
    b.fake->onByte = [&](char c) {
        b.fake->react(c);
        // Stops in the middle of the second line, from the event loop rather than from inside the
        // write. The rest of that line, "=2" and its carriage return, must still go out, so two
        // lines are sent and one is left.
        if (b.fake->sent.endsWith("20 b"))
            QTimer::singleShot(0, [&] { QVERIFY(b.uploader.stop()); });
    };
    const UploadResult r = QCoro::waitFor(b.uploader.upload({"10 a=1", "20 b=2", "30 c=3"}));
    QCOMPARE(r.outcome, UploadResult::Outcome::Stopped);
    QCOMPARE(r.sent, 2);
    QCOMPARE(r.left, (QList<QByteArray>{"30 c=3"}));
    QCOMPARE(b.fake->sent, QByteArray("\x03" "10 a=1\r20 b=2\r"));
    QVERIFY(!b.session.busy());
}

void TestCoreExchange::listingCollectsUntilThePrompt()
{
    Bench b;
    b.fake->onByte = [&](char c) {
        if (c != '\r') {
            b.fake->react(c);
            return;
        }
        // The program comes in blocks, the prompt split from its line end.
        b.fake->deliver("\r\n10 a=1\r\n");
        b.fake->deliver("20 print a\r\n\r\n");
        b.fake->deliver(">");
    };
    const auto token = b.session.take(ControllerSession::Holder::Listing);
    // The command is typed but not entered. readUntilPrompt() sends the carriage return itself, so
    // all that the controller answers to it falls into its result.
    const auto typed = QCoro::waitFor(b.session.typeLine(token, "list", {.endWithCr = false}));
    QVERIFY(typed.ok() && typed.echoMatches);
    const auto listing = QCoro::waitFor(b.session.readUntilPrompt(token, "\r"));
    QVERIFY(listing.ok());
    QCOMPARE(listing.received, QByteArray("\r\n10 a=1\r\n20 print a\r\n\r\n>"));
}

void TestCoreExchange::variableReadTakesTheValueFromItsOwnReply()
{
    Bench b;
    b.fake->replies["phb x"] = {"1F"};
    const auto token = b.session.take(ControllerSession::Holder::Refresh);
    const QByteArray request = varformat::request("x", varformat::VarFormat::Hex);
    const auto reply = QCoro::waitFor(b.session.typeLine(token, request, {.awaitPrompt = true}));
    // The bare 1F of the reply is shown with a leading zero and an h after it.
    QCOMPARE(varformat::entryAfter("x", varformat::VarFormat::Hex, reply), QByteArray("x= 01Fh"));
    // A box-drawing value stays in the controller's code page.
    QCOMPARE(varformat::valueIn("\r\n\xB3\xC4\r\n\r\n>"), std::optional<QByteArray>("\xB3\xC4"));
}

void TestCoreExchange::shutdownFinishesTheWaitingExchangeAtOnce()
{
    Bench b;
    // Without an echo the exchange stays waiting on its first byte, which is the state shutdown()
    // has to end.
    b.fake->echo = false;
    const auto token = b.session.take(ControllerSession::Holder::Command);
    auto task = b.session.typeLine(token, "PRINT 1", {.awaitPrompt = true});
    QVERIFY(!task.isReady());
    b.session.shutdown();
    // Finished before shutdown() returned: no event is needed to end it.
    QVERIFY(task.isReady());
    QCOMPARE(QCoro::waitFor(task).end, ControllerSession::End::Shutdown);
    // Unlike after a silent controller, no stop byte follows the half typed line.
    QCOMPARE(b.fake->sent, QByteArray("P"));
}

// Runs on a QCoreApplication: the timers and waits get their event loop without the GUI library
// the first test forbids.
QTEST_GUILESS_MAIN(TestCoreExchange)
#include "tst_core_exchange.moc"
