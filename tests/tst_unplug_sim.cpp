// The adapter pulled out and put back, over a real serial line: the
// simulator closes its pseudo-terminal and publishes a new one at the same
// link a while later. The terminal reports the loss once, waits for the
// port without burning the processor, opens it again without sending
// anything, and an upload that the loss broke can be resumed.
#include "rig.h"
#include "simpeer.h"
#include "loader/uploader.h"
#include "ui/portcommands.h"
#include "port/portreconnect.h"
#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <sys/resource.h>

namespace {
// The process's processor time so far, user and system, in ms.
double cpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

// What the controller read after it was plugged in again.
QByteArray readSinceReplug(const SimPeer &sim)
{
    qint64 replug = -1;
    for (const SimPeer::Mark &m : sim.marks())
        if (m.what == "replug")
            replug = m.us;
    QByteArray in;
    for (const SimPeer::Event &e : sim.transcript())
        if (e.in && replug >= 0 && e.us > replug)
            in += e.bytes;
    return in;
}

bool endsWithPrompt(Rig &rig)
{
    return !rig.screen().isEmpty() && rig.screen().last() == ">";
}
} // namespace

class TestUnplugSim : public QObject
{
    Q_OBJECT
private slots:
    void reconnectAfterUnplug();
    void resumeUploadAfterUnplug();
};

void TestUnplugSim::reconnectAfterUnplug()
{
    SimPeer sim;
    // Out under the third byte of the command, back 2.5 s later.
    QVERIFY2(sim.start({"--fault", "unplug=3,2500"}, SimPeer::WithTranscript), qPrintable(sim.errorString()));
    Rig rig(Rig::Options{.realPortPath = sim.linkPath()});
    SerialLink &comm = rig.ctx().port;
    PortReconnect &reconnect = rig.w().portCommands().reconnect();
    rig.w().receivePath().setCapacity(100);
    QVERIFY(comm.isOpen());
    const QString port = QStringLiteral("COM2 (%1)").arg(sim.linkPath());

    rig.enter(QStringLiteral("print 1"));
    QCOMPARE(rig.status(), QStringLiteral("Com порт %1 потерян").arg(port));
    QVERIFY(!comm.isOpen());
    QVERIFY(reconnect.waiting());
    QTRY_VERIFY2_WITH_TIMEOUT(rig.status().startsWith(kWaitingForPort.arg(port)), qPrintable(rig.status()), 3000);

    // The wait is a timer: the process sleeps between attempts.
    const double cpuBefore = cpuMs();
    QElapsedTimer wall;
    wall.start();
    QVERIFY2(sim.waitForReplug(10000), qPrintable(sim.errorString()));
    QTRY_VERIFY2_WITH_TIMEOUT(rig.status().startsWith(kPortBack.arg(port)), qPrintable(rig.status()), 5000);
    const double cpu = cpuMs() - cpuBefore;
    const double elapsed = double(wall.elapsed());
    qInfo("processor time while waiting for the port: %.0f ms in %.0f ms", cpu, elapsed);
    // Spinning would take all it is given; waiting idle takes well under
    // one per cent here, a sanitizer build a little more.
    QVERIFY2(cpu < 0.25 * elapsed, qPrintable(QStringLiteral("%1 ms of %2 ms").arg(cpu).arg(elapsed)));

    QVERIFY(comm.isOpen());
    QVERIFY(!reconnect.waiting());
    // One report of the loss, no more boxes.
    QCOMPARE(rig.dialogs.errors.size(), 1);
    QVERIFY(rig.dialogs.errors.first().startsWith(QStringLiteral("Связь с портом \"COM2\"")));
    QVERIFY(rig.dialogs.messages.isEmpty());

    // The controller kept the half-typed "PR": the operator's stop byte
    // drops it, and the line answers again.
    rig.key(Qt::Key_F8);
    QTRY_VERIFY_WITH_TIMEOUT(endsWithPrompt(rig), 5000);
    rig.enter(QStringLiteral("print 6*7"));
    QTRY_COMPARE_WITH_TIMEOUT(rig.screen().mid(rig.screen().size() - 4),
                              (QStringList{"PRINT 6*7", "42", "", ">"}), 5000);
    // Nothing went out on reopening: the first byte after it is the stop byte.
    sim.stop();
    QCOMPARE(readSinceReplug(sim), QByteArray("\x03" "PRINT 6*7\r"));
}

void TestUnplugSim::resumeUploadAfterUnplug()
{
    SimPeer sim;
    // Byte 1 is the stop byte, 2-17 the first line and its CR: out in the
    // middle of the second line.
    QVERIFY2(sim.start({"--fault", "unplug=25,1500"}, SimPeer::WithTranscript), qPrintable(sim.errorString()));
    Rig rig(Rig::Options{.realPortPath = sim.linkPath()});
    rig.w().receivePath().setCapacity(100);
    QVERIFY(rig.ctx().port.isOpen());
    const QStringList program{"10 rem the loop", "20 for i = 1 to 3", "30 print i", "40 next i",
                              "50 print \"done\""};
    const QString path = rig.path(QStringLiteral("count.bas"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(program.join("\r\n").toLatin1() + "\r\n");
    }
    QAction *resume = rig.w().menuItem(QStringLiteral("pmResume"));
    QVERIFY(!resume->isEnabled());

    rig.dialogs.openAnswers << path;
    rig.trigger(QStringLiteral("pmLoadFile"));
    const QString port = QStringLiteral("COM2 (%1)").arg(sim.linkPath());
    QCOMPARE(rig.status(), QStringLiteral("Com порт %1 потерян. Осталось строк: 4 - их загрузит \"Продолжить загрузку\"")
                               .arg(port));
    QCOMPARE(rig.dialogs.messages, QStringList{QStringLiteral("Загрузка закончена досрочно")});
    QCOMPARE(rig.w().uploader().leftLines().value(0), QByteArray("20 for i = 1 to 3"));
    QVERIFY(resume->isEnabled());

    QVERIFY2(sim.waitForReplug(10000), qPrintable(sim.errorString()));
    QTRY_VERIFY2_WITH_TIMEOUT(rig.status().startsWith(kPortBack.arg(port)), qPrintable(rig.status()), 5000);
    QCOMPARE(rig.dialogs.errors.size(), 1);

    resume->trigger();
    QVERIFY(rig.waitIdle());
    QCOMPARE(rig.status(), QStringLiteral("Загрузка успешно окончена"));
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QVERIFY(!resume->isEnabled());

    // The controller holds the whole program, the broken line once.
    rig.enter(QStringLiteral("list"));
    QTRY_VERIFY_WITH_TIMEOUT(rig.screen().contains("50 print \"done\"") && endsWithPrompt(rig), 5000);
    const qsizetype from = rig.screen().lastIndexOf("LIST") + 1;
    QCOMPARE(rig.screen().mid(from, rig.screen().size() - from - 2), program);

    // After the replug: the stop byte, then the kept lines from the broken one.
    sim.stop();
    QByteArray rest = "\x03";
    for (const QString &line : program.mid(1))
        rest += line.toLatin1() + '\r';
    QCOMPARE(readSinceReplug(sim), rest + "LIST\r");
}

QTEST_MAIN(TestUnplugSim)
#include "tst_unplug_sim.moc"
