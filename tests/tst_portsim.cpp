// The whole road over a real serial line: the simulator's pseudo-terminal,
// mapped as a port, is picked in the port dialog, opened by "OK", and a typed
// command gets its answer on the screen.
#include "rig.h"
#include "simpeer.h"
#include "port/portcommands.h"
#include "port/tfcommnom.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class TestPortSim : public QObject
{
    Q_OBJECT
private slots:
    void openThroughTheDialogAndTalk();
};

void TestPortSim::openThroughTheDialogAndTalk()
{
    SimPeer peer;
    QVERIFY2(peer.start(), qPrintable(peer.errorString()));

    // The stored port has no device, so the first activation fails and the
    // operator has to choose the simulator's port.
    Rig rig(Rig::Options{.ini = "[Comm]\r\nNom=200\r\n", .realPortPath = peer.linkPath()});
    TnrComm &comm = rig.ctx().Comm;
    QVERIFY(!comm.Active());
    QCOMPARE(rig.status(), QStringLiteral("Com порт не открыт"));
    QCOMPARE(rig.dialogs.errors.size(), 1);
    QVERIFY(rig.dialogs.errors.first().startsWith("Device \"COM200\" Open Error !!!\r"));

    TFCommNom *dlg = rig.w().portCommands().commNom();
    QStringList offered;
    int shownBefore = 0;
    bool picked = false;
    rig.dialogs.dialogActions << [&](QDialog &) {
        for (int i = 0; i < dlg->nrDeviceBox1->count(); ++i)
            offered << dlg->nrDeviceBox1->itemText(i);
        shownBefore = dlg->nrDeviceBox1->currentIndex();
        const int i = dlg->nrDeviceBox1->findData(2);
        picked = i >= 0;
        if (picked) {
            dlg->nrDeviceBox1->setCurrentIndex(i);
            emit dlg->nrDeviceBox1->activated(i);
            dlg->Button2->click();
        }
        return dlg->result();
    };
    rig.w().menuItem("pmCommNom")->trigger();

    QCOMPARE(offered, QStringList{"COM2  " + peer.linkPath()});
    QCOMPARE(shownBefore, -1);
    QVERIFY(picked);
    QVERIFY(comm.Active());
    QCOMPARE(rig.w().windowTitle(), QStringLiteral("Терминал: Comm 2"));
    QCOMPARE(rig.status(), QStringLiteral("Терминал: "));
    QCOMPARE(rig.dialogs.errors.size(), 1);

    rig.enter(QStringLiteral("print 2+3"));
    QTRY_VERIFY_WITH_TIMEOUT(rig.screen().size() >= 2 && rig.screen().last() == ">", 5000);
    QVERIFY2(rig.screen().contains("PRINT 2+3"), qPrintable(rig.screen().join('|')));
    QVERIFY2(rig.screen().contains("5"), qPrintable(rig.screen().join('|')));
}

QTEST_MAIN(TestPortSim)
#include "tst_portsim.moc"
