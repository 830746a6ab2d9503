// The terminal against the controller simulator over a pseudo-terminal,
// through the real QSerialPort.
#include "rig.h"
#include "simpeer.h"
#include "ui/screen.h"
#include <QTest>
#include <QTimer>

namespace {
QString lastLine(Rig &rig)
{
    const QStringList s = rig.screen();
    return s.isEmpty() ? QString() : s.last();
}
} // namespace

class TestE2eTerminal : public QObject
{
    Q_OBJECT
private slots:
    void typedCommandIsLockStepAndAnswered();
    void programRunsAndStopByteBreaksIt();
    void vanishedPortIsReported();
    void stopAndBreakEndAListing_data();
    void stopAndBreakEndAListing();
};

void TestE2eTerminal::typedCommandIsLockStepAndAnswered()
{
    SimPeer sim;
    QVERIFY2(sim.start({}, SimPeer::WithTranscript), qPrintable(sim.errorString()));
    Rig rig(Rig::Options{.realPortPath = sim.linkPath()});
    QVERIFY(rig.ctx().port.isOpen());
    rig.w().receivePath().setCapacity(100);

    rig.enter(QStringLiteral("print 6*7"));
    QTRY_COMPARE_WITH_TIMEOUT(rig.screen(), (QStringList{"PRINT 6*7", "42", "", ">"}), 5000);

    // Every byte reached the controller only after the previous one's echo
    // had left it.
    QByteArray typed, echoed;
    for (const SimPeer::Event &e : sim.transcript()) {
        if (e.in) {
            QCOMPARE(e.bytes.size(), 1);
            QCOMPARE(echoed, typed);
            if (e.bytes != "\r")
                typed += e.bytes;
        } else if (echoed.size() < typed.size()) {
            echoed += e.bytes.left(typed.size() - echoed.size());
        }
    }
    QCOMPARE(typed, QByteArray("PRINT 6*7"));
}

void TestE2eTerminal::programRunsAndStopByteBreaksIt()
{
    SimPeer sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    Rig rig(Rig::Options{.realPortPath = sim.linkPath()});
    for (const char *line : {"10 x=x+1", "20 print x", "30 goto 10"}) {
        rig.enter(QString::fromLatin1(line));
        QTRY_COMPARE_WITH_TIMEOUT(lastLine(rig), QStringLiteral(">"), 5000);
    }
    rig.key(Qt::Key_F9);
    // A runaway program floods the screen, which stays at its capacity.
    QTRY_VERIFY_WITH_TIMEOUT(lastLine(rig).toInt() > 500, 10000);
    QVERIFY(rig.screen().size() <= rig.w().receivePath().capacity() + 1);
    rig.key(Qt::Key_F8);
    QTRY_COMPARE_WITH_TIMEOUT(lastLine(rig), QStringLiteral(">"), 5000);
    QVERIFY(rig.screen().filter(QStringLiteral("Break")).size() == 1);
    rig.enter(QStringLiteral("print 1"));
    QTRY_COMPARE_WITH_TIMEOUT(rig.screen().mid(rig.screen().size() - 4),
                              (QStringList{"PRINT 1", "1", "", ">"}), 5000);
}

void TestE2eTerminal::vanishedPortIsReported()
{
    SimPeer sim;
    QVERIFY2(sim.start({QStringLiteral("--fault"), QStringLiteral("hangup-after=3")}), qPrintable(sim.errorString()));
    Rig rig(Rig::Options{.realPortPath = sim.linkPath()});
    // The line goes away under the third byte: the send ends at once, the
    // port is closed and the loss, with the device, is in the status bar and
    // in the error box.
    const QString port = QStringLiteral("COM2 (%1)").arg(sim.linkPath());
    rig.enter(QStringLiteral("print 1"));
    // Ended at once by the loss, not by the reply time-out.
    QCOMPARE(rig.status(), QStringLiteral("Com порт %1 потерян").arg(port));
    QVERIFY(!rig.ctx().port.isOpen());
    QTRY_COMPARE_WITH_TIMEOUT(rig.dialogs.errors.size(), 1, 5000);
    // In Russian, with the reason of the loss itself, not the system's text
    // of a later call.
    const QString box = rig.dialogs.errors[0];
    QVERIFY2(box.startsWith(QStringLiteral("Связь с портом \"COM2\"")), qPrintable(box));
    QVERIFY2(box.contains(QStringLiteral("\rУстройство ")), qPrintable(box));
    QVERIFY2(!box.contains(QStringLiteral("temporarily")), qPrintable(box));
    QVERIFY(!rig.session().busy());
    // The terminal goes on: a send now says the port is closed.
    rig.enter(QStringLiteral("print 2"));
    QCOMPARE(rig.status(), QStringLiteral("Com порт %1 не открыт").arg(port));
}

void TestE2eTerminal::stopAndBreakEndAListing_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("F8") << "F8";
    QTest::newRow("Alt+C") << "Alt+C";
}

void TestE2eTerminal::stopAndBreakEndAListing()
{
    // A slow line: the listing takes over a second. The controller reads
    // while it lists, so the key's bytes end the listing where it is.
    QFETCH(QString, key);
    SimPeer sim;
    QVERIFY2(sim.start({QStringLiteral("--baud"), QStringLiteral("4800")}, SimPeer::WithTranscript),
             qPrintable(sim.errorString()));
    Rig rig(Rig::Options{.realPortPath = sim.linkPath()});
    QList<QByteArray> program;
    for (int n = 1; n <= 60; ++n)
        program << QByteArray::number(n) + " print " + QByteArray::number(n);
    QVERIFY(rig.upload(program).done());
    QVERIFY(rig.settle());
    const qsizetype uploaded = sim.transcript().size();

    QTimer press;
    bool pressed = false;
    connect(&press, &QTimer::timeout, &rig.w(), [&] {
        if (pressed || !rig.screen().contains(QStringLiteral("5 print 5")))
            return;
        pressed = true;
        if (key == "F8")
            rig.key(Qt::Key_F8);
        else
            rig.key(Qt::Key_C, Qt::AltModifier);
    });
    press.start(10);
    rig.trigger(QStringLiteral("SaveProgrAs"));
    QTRY_VERIFY_WITH_TIMEOUT(pressed && !rig.session().busy(), 10000);
    press.stop();
    // A listing cut short is not the program: nothing is offered for saving.
    QVERIFY(rig.dialogs.saveRequests.isEmpty());
    QCOMPARE(rig.status(), QStringLiteral("Обмен с контроллером прерван"));
    QTRY_COMPARE_WITH_TIMEOUT(lastLine(rig), QStringLiteral(">"), 5000);
    QVERIFY(!rig.screen().contains(QStringLiteral("60 print 60")));

    // What the controller got: the key's bytes (the break's 0x03 at least
    // 50 ms after its three bytes), and it stopped listing then.
    const QByteArray breakBytes("\x00\xE8\xA0", 3);
    // The simulator reads when it gets the processor: on a loaded machine a
    // read may hold a part of one write or more than one, so its reads are
    // joined and each byte keeps the time of the read that took it.
    QByteArray out, in;
    QList<qint64> readAt;
    qsizetype inWhenListed = -1; // what had been read when "5 print 5" went out
    for (const SimPeer::Event &e : sim.transcript().mid(uploaded)) {
        if (e.in) {
            in += e.bytes;
            readAt.insert(readAt.size(), e.bytes.size(), e.us);
            continue;
        }
        out += e.bytes;
        if (inWhenListed < 0 && out.contains("5 print 5"))
            inWhenListed = in.size();
    }
    QVERIFY(inWhenListed >= 0);
    const qsizetype stopAt = in.indexOf('\x03', inWhenListed);
    QVERIFY(stopAt >= 0);
    if (key == "Alt+C") {
        const qsizetype breakAt = in.indexOf(breakBytes, inWhenListed);
        QVERIFY(breakAt >= 0 && breakAt + breakBytes.size() <= stopAt);
        // Taken in one read, the two show only their order here; the pause
        // itself is timed at the terminal's side in tst_commandline.
        const qint64 breakRead = readAt[breakAt + breakBytes.size() - 1];
        if (readAt[stopAt] != breakRead)
            QVERIFY(readAt[stopAt] - breakRead >= 50000);
    }
    QVERIFY(!out.contains("60 print 60"));

    // The next command arrives whole and is answered.
    rig.enter(QStringLiteral("print 1"));
    QTRY_COMPARE_WITH_TIMEOUT(rig.screen().mid(rig.screen().size() - 4),
                              (QStringList{"PRINT 1", "1", "", ">"}), 5000);
}

QTEST_MAIN(TestE2eTerminal)
#include "tst_e2e_terminal.moc"
