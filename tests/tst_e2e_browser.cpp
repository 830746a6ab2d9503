// The variable browser against the controller simulator over a
// pseudo-terminal, through the real QSerialPort.
#include "rig.h"
#include "simpeer.h"
#include "browser/tfbrowser.h"
#include "browser/tfvidvar.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>

namespace {
// The operator's right-click on an entry and a click on a menu item.
void command(TFBrowser &b, int row, QAction *item)
{
    QListWidget *lb = b.lbVarList;
    const QPoint pos = lb->visualItemRect(lb->item(row)).center();
    QContextMenuEvent ev(QContextMenuEvent::Mouse, pos, lb->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(lb->viewport(), &ev);
    QVERIFY(b.pmBrow->isVisible());
    b.pmBrow->hide();
    item->trigger();
}

bool prompted(Rig &rig)
{
    const QStringList s = rig.screen();
    return !s.isEmpty() && s.last() == QStringLiteral(">");
}
} // namespace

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
    QVERIFY(rig.ctx().Comm.Active());
    {
        QFile f(rig.path("VarList.var"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x\r\ny\r\n");
    }
    for (const char *line : {"x=5", "y=31"}) {
        rig.enter(QString::fromLatin1(line));
        QTRY_VERIFY_WITH_TIMEOUT(prompted(rig), 5000);
    }

    QStringList entries;
    rig.dialogs.dialogActions << [&](QDialog &d) {
        auto &b = static_cast<TFBrowser &>(d);
        for (int i = 0; i < b.cbSpisVar->count(); ++i) {
            b.cbSpisVar->setCurrentIndex(i);
            b.btnAddVar->click();
        }
        rig.dialogs.dialogActions << [](QDialog &v) {
            static_cast<TFVidVar &>(v).cbVidVar->setCurrentIndex(1); // Hex
            return int(QDialog::Rejected);
        };
        command(b, 1, b.pmVid);
        command(b, 0, b.pmUpdate);
        entries = b.entries();
        return int(QDialog::Rejected);
    };
    rig.w().menuItem("pmMon")->trigger();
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
