// Uploads over a real serial line: the simulator on a pseudo-terminal, the
// window on a real QSerialPort. The program is listed and run afterwards, and
// the simulator's transcript shows that every byte waited for its echo and
// every line for the prompt.
#include "rig.h"
#include "simpeer.h"
#include "loader/uploader.h"
#include "ui/commandedit.h"
#include "ui/statusbar.h"
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTest>
#include <QToolButton>

namespace {
const QByteArray kProgram = "; counts to three, then says so\r\n"
                            "10 rem the loop\r\n"
                            "20 for i = 1 to 3\r\n"
                            "30 print i ; the counter\r\n"
                            "\r\n"
                            "40 next i\r\n"
                            "50 print \"done\"\r\n";
// What the controller must receive: the stop byte, then the prepared lines.
const QByteArray kTyped = "\x03"
                          "10 rem the loop\r"
                          "20 for i = 1 to 3\r"
                          "30 print i \r"
                          "40 next i\r"
                          "50 print \"done\"\r";

QString writeProgram(Rig &rig, const QByteArray &text)
{
    const QString path = rig.path(QStringLiteral("count.bas"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(text);
    return path;
}

// Walks the dialogue from the stop byte on: each read of the simulator holds
// one byte, and before the next read it has written that byte's echo, or
// after a CR the prompt. Returns what was typed, or an error text.
QString checkLockStep(const QList<SimPeer::Event> &events, QByteArray *typed)
{
    qsizetype i = 0;
    while (i < events.size() && !(events[i].in && events[i].bytes.contains('\x03')))
        ++i;
    if (i == events.size())
        return QStringLiteral("no stop byte in the transcript");
    while (i < events.size() && typed->size() < kTyped.size()) {
        const SimPeer::Event &read = events[i++];
        if (!read.in)
            continue;
        if (read.bytes.size() != 1)
            return QStringLiteral("%1 bytes arrived at once: %2")
                .arg(read.bytes.size()).arg(QString::fromLatin1(read.bytes.toHex()));
        typed->append(read.bytes);
        const char b = read.bytes[0];
        QByteArray answer;
        while (i < events.size() && !events[i].in)
            answer += events[i++].bytes;
        const bool answered = (b == '\r' || b == '\x03') ? answer.contains("\r\n>") : answer == read.bytes;
        if (!answered && typed->size() < kTyped.size())
            return QStringLiteral("byte %1 (%2) was followed by more input before its answer, got %3")
                .arg(typed->size()).arg(int(b)).arg(QString::fromLatin1(answer.toHex()));
    }
    return QString();
}
} // namespace

class TestUploadSim : public QObject
{
    Q_OBJECT
private slots:
    void uploadListAndRun();
    void utf8FileIsStoredIn866();
    void faultsOnTheLine_data();
    void faultsOnTheLine();
};

void TestUploadSim::uploadListAndRun()
{
    SimPeer peer;
    // A slow echo and a late prompt: a sender that did not wait would have
    // its next bytes read together with the one before.
    QVERIFY2(peer.start({"--echo-delay-us", "300", "--fault", "prompt-delay=5"}, SimPeer::WithTranscript),
             qPrintable(peer.errorString()));
    Rig rig(Rig::Options{.realPortPath = peer.linkPath()});
    QVERIFY(rig.ctx().port.isOpen());

    rig.dialogs.openAnswers << writeProgram(rig, kProgram);
    rig.trigger(QStringLiteral("pmLoadFile"));
    QCOMPARE(rig.status(), QStringLiteral("Загрузка успешно окончена"));
    QVERIFY(rig.dialogs.messages.isEmpty());

    rig.enter(QStringLiteral("list"));
    QTRY_VERIFY_WITH_TIMEOUT(rig.screen().contains("50 print \"done\"") && rig.screen().last() == ">", 5000);
    const QStringList listed = rig.screen().mid(rig.screen().indexOf("LIST") + 1, 5);
    QCOMPARE(listed, (QStringList{"10 rem the loop", "20 for i = 1 to 3", "30 print i", "40 next i",
                                  "50 print \"done\""}));

    const qsizetype before = rig.screen().size();
    rig.enter(QStringLiteral("run"));
    QTRY_VERIFY_WITH_TIMEOUT(rig.screen().size() > before + 1 && rig.screen().last() == ">", 5000);
    const QStringList ran = rig.screen().mid(before);
    QVERIFY2(ran.join('|').contains("1|2|3|done"), qPrintable(ran.join('|')));

    peer.stop();
    QByteArray typed;
    const QString broken = checkLockStep(peer.transcript(), &typed);
    QVERIFY2(broken.isEmpty(), qPrintable(broken));
    QCOMPARE(typed, kTyped);
}

void TestUploadSim::utf8FileIsStoredIn866()
{
    SimPeer peer;
    QVERIFY2(peer.start({}, SimPeer::WithTranscript), qPrintable(peer.errorString()));
    Rig rig(Rig::Options{.realPortPath = peer.linkPath()});
    rig.w().receivePath().setCapacity(50);
    rig.dialogs.openAnswers << writeProgram(rig, QStringLiteral("10 print \"Заряд\"\n").toUtf8());
    rig.trigger(QStringLiteral("pmLoadFile"));
    QCOMPARE(rig.status(), QStringLiteral("Загрузка успешно окончена"));
    rig.enter(QStringLiteral("list"));
    QTRY_VERIFY_WITH_TIMEOUT(rig.screen().contains(QStringLiteral("10 print \"Заряд\"")), 5000);
    // What the controller sent back for the listing is 866, byte for byte.
    peer.stop();
    QByteArray out;
    for (const SimPeer::Event &e : peer.transcript())
        if (!e.in)
            out += e.bytes;
    QVERIFY(out.contains("10 print \"\x87\xA0\xE0\xEF\xA4\"\r\n"));
}

void TestUploadSim::faultsOnTheLine_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("statuses"); // either is an honest report
    QTest::addColumn<bool>("portLost");

    const QString silent = QStringLiteral("Контроллер не ответил");
    // Counted over the bytes the simulator receives: 1 is the stop byte. A
    // hang-up is seen as the port going away, or else as a controller that
    // falls silent.
    QTest::newRow("echo changed") << "garble-echo=8" << QStringList{"Ошибка приема/передачи"} << false;
    QTest::newRow("echo lost") << "drop-echo=8" << QStringList{silent} << false;
    QTest::newRow("no prompt") << "no-prompt" << QStringList{silent} << false;
    QTest::newRow("hang-up mid-line") << "hangup-after=8" << QStringList{"Com порт COM2 (LINK) потерян", silent} << true;
}

void TestUploadSim::faultsOnTheLine()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, statuses);
    QFETCH(bool, portLost);

    SimPeer peer;
    QVERIFY2(peer.start({"--fault", fault}), qPrintable(peer.errorString()));
    Rig rig(Rig::Options{.realPortPath = peer.linkPath()});
    QVERIFY(rig.ctx().port.isOpen());
    rig.dialogs.openAnswers << writeProgram(rig, kProgram);
    rig.trigger(QStringLiteral("pmLoadFile"));

    // Every line of the program is left: the fault strikes in the first.
    const QString left = QStringLiteral(". Осталось строк: 5 - их загрузит \"Продолжить загрузку\"");
    QString status = QString(rig.status()).replace(peer.linkPath(), QStringLiteral("LINK"));
    QVERIFY2(status.endsWith(left), qPrintable(rig.status()));
    status.chop(left.size());
    QVERIFY2(statuses.contains(status), qPrintable(rig.status()));
    QCOMPARE(rig.dialogs.messages, QStringList{QStringLiteral("Загрузка закончена досрочно")});
    const Controls &ui = rig.ui();
    QVERIFY(ui.commandLine->isEnabled());
    QCOMPARE(ui.commandLine->currentText(), QString());
    QVERIFY(ui.progress->isHidden());
    QVERIFY(ui.commandCaption->isVisible());
    QVERIFY(ui.terminalMenu->isEnabled());
    QCOMPARE(ui.screenCaption->text(), QStringLiteral("Windows - Терминал"));
    QVERIFY(!rig.w().uploader().running());
    if (portLost)
        return;
    // The line still works and the screen shows answers again, once the stop
    // byte has cleared what the broken upload left in the controller's line.
    QToolButton *stop = rig.ui().stopButton;
    stop->click();
    rig.enter(QStringLiteral("print 6*7"));
    QTRY_VERIFY_WITH_TIMEOUT(rig.screen().contains("42"), 5000);
}

QTEST_MAIN(TestUploadSim)
#include "tst_upload_sim.moc"
