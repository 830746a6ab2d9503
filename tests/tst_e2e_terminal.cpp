// The terminal against the controller simulator over a pseudo-terminal,
// through the real QSerialPort.
#include "rig.h"
#include "simpeer.h"
#include "terminal/screen.h"
#include <QTest>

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
};

void TestE2eTerminal::typedCommandIsLockStepAndAnswered()
{
    SimPeer sim;
    QVERIFY2(sim.start({}, SimPeer::WithTranscript), qPrintable(sim.errorString()));
    Rig rig(Rig::Options{.realPortPath = sim.linkPath()});
    QVERIFY(rig.ctx().port.Active());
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
    QVERIFY(!rig.ctx().port.Active());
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

QTEST_MAIN(TestE2eTerminal)
#include "tst_e2e_terminal.moc"
