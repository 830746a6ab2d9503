// What an exchange that fails leaves behind, against the fake controller:
// a line the controller got only half of is dropped with one stop byte so the
// next command arrives whole; a command that did not get through stays in
// the command line; the break during an upload ends it as a stop does.
#include "browserops.h"
#include "rig.h"
#include "ui/variablebrowser.h"
#include "loader/uploader.h"
#include "ui/commandedit.h"
#include <QAction>
#include <QApplication>
#include <QTest>
#include <QTimer>

using Lines = QList<QByteArray>;

namespace {
const QByteArray kBreak("\x00\xE8\xA0", 3);

// The controller falls silent (or garbles its echo) once it holds `upTo`.
enum class Fault { Silent, Garbled, PortLost };

void failWhen(Rig &rig, const QByteArray &upTo, Fault fault)
{
    FakeController &f = rig.fake();
    f.onByte = [&rig, &f, upTo, fault](char b) {
        if (!f.sent.endsWith(upTo)) {
            f.react(b);
            return;
        }
        if (fault == Fault::Garbled)
            f.deliver(QByteArray(1, char(b ^ 1)));
        else if (fault == Fault::PortLost)
            QTimer::singleShot(0, &rig.w(), [&f] { f.hangUp(); });
    };
}

void pressBreak(Rig &rig)
{
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &rig.w();
    QTest::keyPress(target, Qt::Key_C, Qt::AltModifier);
    QTest::keyRelease(target, Qt::Key_C, Qt::AltModifier);
}
} // namespace

Q_DECLARE_METATYPE(Fault)

class TestHalfLine : public QObject
{
    Q_OBJECT
private slots:
    void halfTypedLineIsDropped_data();
    void halfTypedLineIsDropped();
    void failedCommandStaysInTheLine_data();
    void failedCommandStaysInTheLine();
    void breakDuringAnUploadEndsItAsAStop();
    void breakWhileTheUploadReadiesTheController();
};

void TestHalfLine::halfTypedLineIsDropped_data()
{
    // Each sender fails in the middle of its line; what the controller got
    // then, and that the next command arrives whole.
    QTest::addColumn<QString>("sender");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("command, no echo") << "command" << Fault::Silent << QByteArray("PRI\x03");
    QTest::newRow("refresh, no echo") << "refresh" << Fault::Silent << QByteArray("pri\x03");
    QTest::newRow("listing, no echo") << "listing" << Fault::Silent << QByteArray("l\x03");
    QTest::newRow("upload, wrong echo") << "upload" << Fault::Garbled << QByteArray("\x03" "10 a=1\x03");
    QTest::newRow("command, port lost") << "command" << Fault::PortLost << QByteArray("PRI");
    QTest::newRow("listing, port lost") << "listing" << Fault::PortLost << QByteArray("l");
}

void TestHalfLine::halfTypedLineIsDropped()
{
    QFETCH(QString, sender);
    QFETCH(Fault, fault);
    QFETCH(QByteArray, sent);
    Rig rig;
    QVERIFY(browserops::writeVarList(rig, "x\r\n"));
    // The fault meets the byte that completes what it waits for: the third
    // of a typed command, the first of "list"; an upload line's "a" comes
    // back garbled, and the line is not ended.
    const QByteArray upTo = sender == "command" ? "PRI"
                            : sender == "refresh" ? "pri"
                            : sender == "listing" ? "l"
                                                  : "10 a";
    failWhen(rig, upTo, fault);
    if (sender == "command") {
        rig.enter(QStringLiteral("print 1"));
    } else if (sender == "refresh") {
        browserops::inBrowser(rig, [&](VariableBrowser &b) {
            browserops::add(b, QStringLiteral("ab"));
            QVERIFY(browserops::update(b));
        });
    } else if (sender == "listing") {
        rig.trigger(QStringLiteral("SaveProgrAs"));
    } else {
        QCOMPARE(rig.upload({"10 a=1"}).outcome, UploadResult::Outcome::Failed);
    }
    QCOMPARE(rig.fake().sent.left(sent.size()), sent);
    QCOMPARE(rig.fake().sent.size(), sent.size());
    if (fault == Fault::PortLost) {
        QTRY_VERIFY(!rig.ctx().port.isOpen());
        return;
    }
    // The next command meets a controller that holds nothing of the last.
    QVERIFY(rig.settle());
    rig.fake().onByte = nullptr;
    rig.fake().sent.clear();
    rig.enter(QStringLiteral("print 2"));
    QCOMPARE(rig.fake().sent, QByteArray("PRINT 2\r"));
}

void TestHalfLine::failedCommandStaysInTheLine_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("status");
    QTest::newRow("silent controller") << "silent" << QStringLiteral("Контроллер не ответил");
    QTest::newRow("closed port") << "closed" << QStringLiteral("Com порт COM2 (/dev/ttyS1) не открыт");
    QTest::newRow("port lost") << "lost" << QStringLiteral("Com порт COM2 (/dev/ttyS1) потерян");
}

void TestHalfLine::failedCommandStaysInTheLine()
{
    QFETCH(QString, how);
    QFETCH(QString, status);
    Rig rig;
    if (how == "silent")
        failWhen(rig, "P", Fault::Silent);
    else if (how == "lost")
        failWhen(rig, "P", Fault::PortLost);
    else
        rig.ctx().port.close();
    rig.enter(QStringLiteral("print 1"));
    QTRY_COMPARE(rig.status(), status);
    QCOMPARE(rig.ui().commandLine->currentText(), QStringLiteral("PRINT 1"));
    // Kept in the history as well, once.
    QCOMPARE(rig.ui().commandLine->history(), QStringList{"PRINT 1"});
    if (how != "silent")
        return;
    // Enter again sends it whole.
    QVERIFY(rig.settle());
    rig.fake().onByte = nullptr;
    rig.fake().sent.clear();
    rig.key(Qt::Key_Return);
    QCOMPARE(rig.fake().sent, QByteArray("PRINT 1\r"));
    QCOMPARE(rig.ui().commandLine->currentText(), QString());
}

void TestHalfLine::breakDuringAnUploadEndsItAsAStop()
{
    Rig rig;
    FakeController &f = rig.fake();
    // Alt+C while the second line is half typed; the controller stays as
    // it was, so anything sent after the break would show.
    f.onByte = [&](char b) {
        f.react(b);
        if (f.sent.endsWith("20 b"))
            QTimer::singleShot(0, &rig.w(), [&] { pressBreak(rig); });
    };
    const UploadResult r = rig.upload({"10 a=1", "20 b=2", "30 c=3"});
    QCOMPARE(r.outcome, UploadResult::Outcome::Stopped);
    QVERIFY(r.byBreak);
    // Nothing of the line after the break: the break, its stop byte, no
    // second stop byte.
    QTRY_COMPARE(f.sent, QByteArray("\x03" "10 a=1\r20 b") + kBreak + "\x03");
    QCOMPARE(rig.status(), QStringLiteral("Загрузка прервана по Alt+C на строке 2 из 3. Осталось строк: 2 - "
                                          "их загрузит \"Продолжить загрузку\""));
    QCOMPARE(rig.w().uploader().leftLines(), (Lines{"20 b=2", "30 c=3"}));
    QVERIFY(!rig.session().busy());

    // The lines left go whole, in lock-step.
    QVERIFY(rig.settle());
    f.onByte = nullptr;
    f.sent.clear();
    rig.trigger(QStringLiteral("pmResume"));
    QCOMPARE(f.sent, QByteArray("\x03" "20 b=2\r30 c=3\r"));
    QCOMPARE(rig.status(), QStringLiteral("Загрузка успешно окончена"));
}

void TestHalfLine::breakWhileTheUploadReadiesTheController()
{
    // The controller does not answer the upload's first stop byte yet; the
    // break ends the wait and every line stays.
    Rig rig;
    FakeController &f = rig.fake();
    f.onByte = [&](char b) {
        if (f.sent == "\x03")
            QTimer::singleShot(0, &rig.w(), [&] { pressBreak(rig); });
        else
            f.react(b);
    };
    const UploadResult r = rig.upload({"10 a=1", "20 b=2"});
    QCOMPARE(r.outcome, UploadResult::Outcome::Stopped);
    QTRY_COMPARE(f.sent, QByteArray("\x03") + kBreak + "\x03");
    QCOMPARE(rig.w().uploader().leftLines(), (Lines{"10 a=1", "20 b=2"}));
    QVERIFY(rig.status().startsWith(QStringLiteral("Загрузка прервана по Alt+C на строке 1 из 2")));
}

QTEST_MAIN(TestHalfLine)
#include "tst_halfline.moc"
