// The whole road over a real serial line: the simulator's pseudo-terminal,
// mapped as a port, is picked in the port dialog, opened by "OK", and a typed
// command gets its answer on the screen.
#include "rig.h"
#include "simpeer.h"
#include "ui/portcommands.h"
#include "ui/portnumberdialog.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// Named in a failed comparison.
char *toString(const LineSettings &s)
{
    return qstrdup(QStringLiteral("%1 baud, %2 bits, parity %3, stop %4, flow %5")
                       .arg(s.baudRate).arg(s.byteSize).arg(parityName(s.parity), stopBitsName(s.stopBits),
                            flowName(s.flow)).toUtf8().constData());
}

class TestPortSim : public QObject
{
    Q_OBJECT
private slots:
    void openThroughTheDialogAndTalk();
    void lineValuesInForceOnARealPort();
};

void TestPortSim::openThroughTheDialogAndTalk()
{
    SimPeer peer;
    QVERIFY2(peer.start(), qPrintable(peer.errorString()));

    // The stored port has no device, so the first activation fails and the
    // operator has to choose the simulator's port.
    Rig rig(Rig::Options{.ini = "[Comm]\r\nNom=200\r\n", .realPortPath = peer.linkPath()});
    SerialLink &comm = rig.ctx().port;
    QVERIFY(!comm.isOpen());
    QCOMPARE(rig.status(), QStringLiteral("Com порт не открыт"));
    QCOMPARE(rig.dialogs.errors.size(), 1);
    QVERIFY(rig.dialogs.errors.first().startsWith("Device \"COM200\" Open Error !!!\r"));

    PortNumberDialog *dlg = rig.w().portCommands().commNom();
    QStringList offered;
    int shownBefore = 0;
    bool picked = false;
    rig.dialogs.dialogActions << [&](QDialog &) {
        for (int i = 0; i < dlg->portBox->count(); ++i)
            offered << dlg->portBox->itemText(i);
        shownBefore = dlg->portBox->currentIndex();
        const int i = dlg->portBox->findData(2);
        picked = i >= 0;
        if (picked) {
            dlg->portBox->setCurrentIndex(i);
            emit dlg->portBox->activated(i);
            dlg->okButton->click();
        }
        return dlg->result();
    };
    rig.w().menuItem("pmCommNom")->trigger();

    QCOMPARE(offered, QStringList{"COM2  " + peer.linkPath()});
    QCOMPARE(shownBefore, -1);
    QVERIFY(picked);
    QVERIFY(comm.isOpen());
    QCOMPARE(rig.w().windowTitle(), QStringLiteral("Терминал: Comm 2"));
    QCOMPARE(rig.status(), QStringLiteral("Терминал: "));
    QCOMPARE(rig.dialogs.errors.size(), 1);

    rig.enter(QStringLiteral("print 2+3"));
    QTRY_VERIFY_WITH_TIMEOUT(rig.screen().size() >= 2 && rig.screen().last() == ">", 5000);
    QVERIFY2(rig.screen().contains("PRINT 2+3"), qPrintable(rig.screen().join('|')));
    QVERIFY2(rig.screen().contains("5"), qPrintable(rig.screen().join('|')));
}

void TestPortSim::lineValuesInForceOnARealPort()
{
    SimPeer peer;
    QVERIFY2(peer.start(), qPrintable(peer.errorString()));

    // Values the serial component holds but QSerialPort cannot say (4 data
    // bits) or this system's driver refuses (1.5 stop bits off Windows).
    Rig rig(Rig::Options{.ini = "[Comm]\r\nStopBits=1.5\r\nByteSize=4\r\n", .realPortPath = peer.linkPath()});
    SerialLink &comm = rig.ctx().port;
    QVERIFY(comm.isOpen());
    const LineChoices here = LineChoices::ofThisSystem();
    const bool takesOneAndHalf = here.stopBits.contains(StopBits::OnePointFive);
    QCOMPARE(comm.lineSettings().byteSize, quint8(8));
    QCOMPARE(comm.lineSettings().stopBits == StopBits::OnePointFive, takesOneAndHalf);
    QVERIFY2(rig.status().startsWith("Порт \"COM2\" (" + peer.linkPath() + ") не принял: биты данных 4 (действуют 8)"),
             qPrintable(rig.status()));

    // The stop bits the dialog offers here and every flow control hold as asked.
    for (StopBits stop : here.stopBits) {
        for (StreamProtocol flow : {StreamProtocol::None, StreamProtocol::Software, StreamProtocol::Hardware}) {
            LineSettings s = comm.lineSettings();
            s.stopBits = stop;
            s.flow = flow;
            rig.dialogs.lineAnswers << s;
            rig.w().menuItem("pmCommParam")->trigger();
            QCOMPARE(comm.lineSettings(), s);
        }
    }
    QCOMPARE(rig.dialogs.messages, QStringList());

    // A pseudo-terminal takes other data bits and parity without a word and
    // runs 8 bits without parity: that is reported, and not kept.
    LineSettings asked = comm.lineSettings();
    asked.stopBits = StopBits::One;
    rig.dialogs.lineAnswers << asked;
    rig.w().menuItem("pmCommParam")->trigger();
    asked.byteSize = 7;
    asked.parity = Parity::Even;
    asked.stopBits = StopBits::OnePointFive;
    rig.dialogs.lineAnswers << asked;
    rig.w().menuItem("pmCommParam")->trigger();
    LineSettings inForce = asked;
    inForce.byteSize = 8;
    inForce.parity = Parity::None;
    QString refused = "биты данных 7 (действуют 8), четность Чет (действует Нет)";
    if (!takesOneAndHalf) {
        inForce.stopBits = StopBits::One;
        refused += ", стоповые биты 1.5 (действуют 1)";
    }
    QCOMPARE(comm.lineSettings(), inForce);
    const QString text = "Порт \"COM2\" (" + peer.linkPath() + ") не принял: " + refused;
    QCOMPARE(rig.dialogs.messages, QStringList{text});
    QCOMPARE(rig.status(), text);

    // The line still carries the dialogue after all that.
    rig.enter(QStringLiteral("print 2+3"));
    QTRY_VERIFY_WITH_TIMEOUT(rig.screen().size() >= 2 && rig.screen().last() == ">", 5000);
    QVERIFY2(rig.screen().contains("5"), qPrintable(rig.screen().join('|')));
}

QTEST_MAIN(TestPortSim)
#include "tst_portsim.moc"
