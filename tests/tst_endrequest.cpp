// The system asks the running program to end (a shutdown or `kill` sends
// SIGTERM, a closed terminal SIGHUP, Ctrl+C there SIGINT): it ends as when
// the window is closed: settings written, its lock given back, exit
// code 0.
#include "programrun.h"
#include "testfiles.h"
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

class TestEndRequest : public QObject
{
    Q_OBJECT
private slots:
    void endsAsOnClosing_data();
    void endsAsOnClosing();
};

void TestEndRequest::endsAsOnClosing_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestEndRequest::endsAsOnClosing()
{
    QFETCH(int, signal);
    QTemporaryDir dir;
    ProgramRun run(dir.path());
    const QString folder = dir.filePath(QStringLiteral("prog"));
    QVERIFY(run.install(folder));
    // A port that is not there, so it never reaches a device of this
    // machine; none of the settings the program writes.
    writeFile(folder + QStringLiteral("/ostrelk.ini"),
              "[Ports]\r\nCOM2=" + QFile::encodeName(dir.filePath(QStringLiteral("no-port"))) + "\r\n");

    const auto p = run.start(folder);
    QVERIFY(p->waitForStarted(20000));
    // The lock is taken after the handler is in place.
    QTRY_COMPARE_WITH_TIMEOUT(run.lockHolder(), p->processId(), 20000);

    QCOMPARE(::kill(pid_t(p->processId()), signal), 0);
    QVERIFY(p->waitForFinished(20000));
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    QCOMPARE(p->exitCode(), 0);
    const QByteArray ini = readFile(folder + QStringLiteral("/ostrelk.ini"));
    for (const char *key : {"Nom=", "BaudRate=", "StopBits=", "ByteSize=", "DirBas=", "Period="})
        QVERIFY2(ini.contains(key), ini.constData());
    QVERIFY(!QFileInfo::exists(run.lockPath()));
}

QTEST_MAIN(TestEndRequest)
#include "tst_endrequest.moc"
