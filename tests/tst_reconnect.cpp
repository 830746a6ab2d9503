// A lost port is opened again when it comes back, and only the same port:
// what ends the waiting, what the status says, that nothing is sent and
// that the loss gets one box.
#include "rig.h"
#include "ui/portcommands.h"
#include "port/portreconnect.h"
#include <QTest>

enum class Then { PortBack, AnotherPortChosen, OpenedByTheOperator, WindowCloses };
Q_DECLARE_METATYPE(Then)

class TestReconnect : public QObject
{
    Q_OBJECT
private slots:
    void afterALoss_data();
    void afterALoss();
};

void TestReconnect::afterALoss_data()
{
    QTest::addColumn<Then>("then");
    QTest::addColumn<bool>("reopened"); // by the waiting itself
    QTest::newRow("the port comes back") << Then::PortBack << true;
    QTest::newRow("another port chosen") << Then::AnotherPortChosen << false;
    QTest::newRow("opened by the operator") << Then::OpenedByTheOperator << false;
    QTest::newRow("the window closes") << Then::WindowCloses << false;
}

void TestReconnect::afterALoss()
{
    QFETCH(Then, then);
    QFETCH(bool, reopened);

    Rig rig;
    FakeController &f = rig.fake();
    SerialLink &comm = rig.ctx().port;
    PortReconnect &reconnect = rig.w().portCommands().reconnect();
    QVERIFY(comm.isOpen());
    QVERIFY(!reconnect.waiting());
    const int opened = f.openCount;

    f.failOpen = true; // the adapter is out
    f.hangUp();
    QVERIFY(!comm.isOpen());
    QVERIFY(reconnect.waiting());
    QTRY_COMPARE(rig.dialogs.errors.size(), 1);
    // The attempts that fail say so once, after the loss was reported.
    QTRY_COMPARE_WITH_TIMEOUT(rig.status(), kWaitingForPort.arg("COM2 (/dev/ttyS1)"), 3000);
    QCOMPARE(f.openedLocation, QStringLiteral("/dev/ttyS1"));

    switch (then) {
    case Then::PortBack:
        f.failOpen = false;
        QTRY_VERIFY_WITH_TIMEOUT(comm.isOpen(), 3000);
        QCOMPARE(rig.status(), kPortBack.arg("COM2 (/dev/ttyS1)"));
        break;
    case Then::AnotherPortChosen:
        comm.setPortNumber(5); // as the port dialog does with a closed port
        f.failOpen = false;
        QTRY_VERIFY_WITH_TIMEOUT(!reconnect.waiting(), 3000);
        break;
    case Then::OpenedByTheOperator:
        f.failOpen = false;
        comm.open();
        break;
    case Then::WindowCloses:
        rig.w().close();
        break;
    }
    QVERIFY(!reconnect.waiting());
    QCOMPARE(f.openCount, opened + ((reopened || then == Then::OpenedByTheOperator) ? 1 : 0));
    QCOMPARE(f.openedLocation, QStringLiteral("/dev/ttyS1"));
    QCOMPARE(rig.dialogs.errors.size(), 1);
    QVERIFY(rig.dialogs.messages.isEmpty());
    QVERIFY(f.sent.isEmpty()); // nothing at all was said to the controller
}

QTEST_MAIN(TestReconnect)
#include "tst_reconnect.moc"
