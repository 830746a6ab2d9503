// The variable browser against the controller simulator over a
// pseudo-terminal, through the real QSerialPort.
#include "browserops.h"
#include "rig.h"
#include "simpeer.h"
#include "ui/variablebrowser.h"
#include <QComboBox>
#include <QPushButton>
#include <QTest>

using namespace browserops;

class TestE2eBrowser : public QObject
{
    Q_OBJECT
private slots:
    void refreshOfTwoVariables();
};

void TestE2eBrowser::refreshOfTwoVariables()
{
    SimPeer sim;
    QVERIFY2(sim.start({}, SimPeer::WithTranscript), qPrintable(sim.errorString()));
    Rig rig(Rig::Options{.realPortPath = sim.linkPath()});
    QVERIFY(rig.ctx().port.isOpen());
    QVERIFY(writeVarList(rig, "x\r\ny\r\n"));
    // Each command is answered in full before the next goes out.
    for (const QString &line : {QStringLiteral("x=5"), QStringLiteral("y=31")}) {
        rig.enter(line);
        const QStringList answered{line.toUpper(), "", ">"};
        QTRY_COMPARE_WITH_TIMEOUT(rig.screen().mid(rig.screen().size() - 3), answered, 5000);
    }

    QStringList entries;
    inBrowser(rig, [&](VariableBrowser &b) {
        // Both names picked from the list the file gave.
        for (int i = 0; i < b.nameBox->count(); ++i) {
            b.nameBox->setCurrentIndex(i);
            b.addButton->click();
        }
        QVERIFY(chooseFormat(rig, b, 1, "Hex"));
        QVERIFY(update(b));
        entries = b.entries();
    });
    QCOMPARE(entries, (QStringList{"x= 5", "y= 01Fh"}));

    // The requests went out as typed, each byte only after the previous
    // one's echo had come back, the second only after the first's prompt.
    QByteArray typed, received;
    for (const SimPeer::Event &e : sim.transcript()) {
        if (e.in) {
            QCOMPARE(e.bytes.size(), 1);
            QVERIFY2(received.endsWith(typed.right(1) == "\r" ? QByteArray("\r\n>") : typed.right(1)),
                     typed.constData());
            typed += e.bytes;
        } else {
            received += e.bytes;
        }
    }
    // The command line forces capitals; the browser sends names as listed.
    QCOMPARE(typed, QByteArray("X=5\rY=31\rprint x\rphb y\r"));
}

QTEST_MAIN(TestE2eBrowser)
#include "tst_e2e_browser.moc"
