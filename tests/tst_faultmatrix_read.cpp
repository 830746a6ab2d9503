// The fault matrix for the exchanges that read the controller: a refresh of
// the variable browser and a program listing. The checks of each cell are
// those of the sending exchanges (tst_faultmatrix_send.cpp).
#include "browserops.h"
#include "faultcell.h"
#include "ui/variablebrowser.h"
#include <QFile>
#include <QTest>

using namespace faultmatrix;
Q_DECLARE_METATYPE(faultmatrix::FaultCell::Network)

class TestFaultMatrixRead : public QObject
{
    Q_OBJECT
private slots:
    void refresh_data();
    void refresh();
    void refreshOverNetwork_data();
    void refreshOverNetwork();
    void listing_data();
    void listing();
};

void TestFaultMatrixRead::refresh_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("status"); // empty: nothing to report
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QByteArray>("read");

    // One entry, "2+3", asked for as "print 2+3" and CR: bytes 1 to 10; the
    // faults by count strike the third, "i".
    // A request that fails half typed is followed by one stop byte.
    const QByteArray all = "print 2+3\r";
    const QString unknown = QStringLiteral("2+3= ?");
    QTest::newRow("silent") << "silent" << kNoAnswer << unknown << QByteArray("p\x03");
    QTest::newRow("no prompt") << "no-prompt" << kNoAnswer << unknown << all;
    // The prompt's line end and its mark come 300 ms apart: still a prompt.
    QTest::newRow("split prompt") << "split-prompt=300" << QString() << QStringLiteral("2+3= 5") << all;
    QTest::newRow("prompt delay") << "prompt-delay=600" << kNoAnswer << unknown << all;
    QTest::newRow("echo dropped") << "drop-echo=3" << kNoAnswer << unknown << QByteArray("pri\x03");
    // The request's echo on the screen is not the request: the line below
    // it cannot be trusted as its answer.
    QTest::newRow("echo garbled") << "garble-echo=3" << kEchoWrong << unknown << all;
    QTest::newRow("hang-up") << "hangup-after=3" << kPortLost << unknown << QByteArray("pri");
    QTest::newRow("unplug") << "unplug=3,300" << kPortLost << unknown << QByteArray("pri");
}

namespace {
void refreshCell(const QString &fault, const QString &status, const QString &entry, const QByteArray &read,
                 FaultCell::Network network)
{
    FaultCell cell(fault, network);
    QVERIFY2(cell.started(), qPrintable(cell.error()));
    Rig &rig = cell.rig();
    QVERIFY(browserops::writeVarList(rig, "2+3\r\n"));

    QStringList entries;
    bool refreshed = false;
    QVERIFY2(cell.within(
                 [&] {
                     browserops::inBrowser(rig, [&](VariableBrowser &b) {
                         browserops::add(b, QStringLiteral("2+3"));
                         refreshed = browserops::update(b);
                         entries = b.entries();
                     });
                 },
                 [&] { return refreshed && !rig.session().busy(); }),
             qPrintable(cell.error()));
    QCOMPARE(entries, QStringList{entry});
    // The browser tells what came of it in its own status line.
    QCOMPARE(rig.w().browser().statusText(), cell.expected(status));
    // The browser's menu was a popup over a dialog that was never shown: the
    // main window is made active again, as closing the real dialog does.
    rig.activate();
    QVERIFY(rig.dialogs.messages.isEmpty());
    QString why;
    QVERIFY2(cell.recovers(read, &why), qPrintable(why));
}
} // namespace

void TestFaultMatrixRead::refresh()
{
    QFETCH(QString, fault);
    QFETCH(QString, status);
    QFETCH(QString, entry);
    QFETCH(QByteArray, read);
    refreshCell(fault, status, entry, read, FaultCell::Network::None);
}

void TestFaultMatrixRead::refreshOverNetwork_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QByteArray>("read");
    QTest::addColumn<FaultCell::Network>("network");
    // The cell of a lost echo, with ser2net between the terminal and the line.
    const QString unknown = QStringLiteral("2+3= ?");
    QTest::newRow("echo dropped, raw TCP") << "drop-echo=3" << kNoAnswer << unknown << QByteArray("pri\x03")
                                          << FaultCell::Network::Raw;
    QTest::newRow("echo dropped, RFC 2217") << "drop-echo=3" << kNoAnswer << unknown << QByteArray("pri\x03")
                                           << FaultCell::Network::Rfc2217;
}

void TestFaultMatrixRead::refreshOverNetwork()
{
    QFETCH(QString, fault);
    QFETCH(QString, status);
    QFETCH(QString, entry);
    QFETCH(QByteArray, read);
    QFETCH(FaultCell::Network, network);
    if (!Ser2NetPeer::available())
        QSKIP("ser2net is not installed");
    refreshCell(fault, status, entry, read, network);
}

void TestFaultMatrixRead::listing_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("status"); // "%file": saved as the answer to the save dialog
    QTest::addColumn<QByteArray>("read");

    // The controller's program is empty; "list" and CR are bytes 1 to 5,
    // the faults by count strike the second, "i".
    const QByteArray all = "list\r";
    const QString saved = QStringLiteral("Программа сохранена в файл %file");
    QTest::newRow("silent") << "silent" << kNoAnswer << QByteArray("l\x03");
    QTest::newRow("no prompt") << "no-prompt" << kNoAnswer << all;
    // The listing collects what comes: a prompt in two pieces is still one.
    QTest::newRow("split prompt") << "split-prompt=300" << saved << all;
    QTest::newRow("prompt delay") << "prompt-delay=600" << kNoAnswer << all;
    QTest::newRow("echo dropped") << "drop-echo=2" << kNoAnswer << QByteArray("li\x03");
    // What answers a command that did not come back as sent is not saved
    // as the program.
    QTest::newRow("echo garbled") << "garble-echo=2" << kEchoWrong << all;
    QTest::newRow("hang-up") << "hangup-after=2" << kPortLost << QByteArray("li");
    QTest::newRow("unplug") << "unplug=2,300" << kPortLost << QByteArray("li");
}

void TestFaultMatrixRead::listing()
{
    QFETCH(QString, fault);
    QFETCH(QString, status);
    QFETCH(QByteArray, read);
    FaultCell cell(fault);
    QVERIFY2(cell.started(), qPrintable(cell.error()));
    Rig &rig = cell.rig();
    const QString path = rig.path(QStringLiteral("listed.bas"));

    rig.dialogs.saveAnswers << path;
    QVERIFY2(cell.within([&] { rig.trigger(QStringLiteral("SaveProgrAs")); },
                         [&] { return !rig.session().busy(); }),
             qPrintable(cell.error()));
    const bool ok = status.contains(QLatin1String("%file"));
    QCOMPARE(rig.status(), cell.expected(status).replace(QLatin1String("%file"), path));
    // Saved only when the listing came whole; the program is empty.
    QCOMPARE(rig.dialogs.saveRequests.size(), ok ? 1 : 0);
    QCOMPARE(QFile::exists(path), ok);
    if (ok)
        QCOMPARE(QFile(path).size(), 0);
    QString why;
    QVERIFY2(cell.recovers(read, &why), qPrintable(why));
}

QTEST_MAIN(TestFaultMatrixRead)
#include "tst_faultmatrix_read.moc"
