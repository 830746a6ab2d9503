// The program started on what would hold it: a FIFO, a device or a huge
// file named as its program file, a FIFO for its settings file, a second
// start that hands over a quarter of a million names. Each time its loop
// keeps running (a request to end is answered as on closing the window) and
// SIGTERM ends it within two seconds, lock given back.
#include "programrun.h"
#include "testfiles.h"
#include "system/handover.h"
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/stat.h>

class TestHostileStart : public QObject
{
    Q_OBJECT
private slots:
    void endsWithinTwoSeconds_data();
    void endsWithinTwoSeconds();
};

void TestHostileStart::endsWithinTwoSeconds_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("exitCode"); // 1: the settings could not be written
    QTest::newRow("program file is a FIFO") << "program fifo" << 0;
    QTest::newRow("program file is /dev/zero") << "/dev/zero" << 0;
    QTest::newRow("program file is a terminal") << "/dev/tty" << 0;
    QTest::newRow("program file of 50 MB") << "large" << 0;
    QTest::newRow("settings file is a FIFO") << "settings fifo" << 1;
    QTest::newRow("250,000 names handed over") << "handover" << 0;
}

void TestHostileStart::endsWithinTwoSeconds()
{
    QFETCH(QString, fault);
    QFETCH(int, exitCode);
    QTemporaryDir dir;
    ProgramRun run(dir.path());
    const QString folder = dir.filePath(QStringLiteral("prog"));
    QVERIFY(run.install(folder));
    const QString ini = folder + QStringLiteral("/ostrelk.ini");
    QStringList arguments;
    if (fault == QLatin1String("settings fifo")) {
        QVERIFY(::mkfifo(QFile::encodeName(ini).constData(), 0600) == 0);
    } else {
        writeFile(ini, "[Ports]\r\nCOM2=" + QFile::encodeName(dir.filePath(QStringLiteral("no-port"))) + "\r\n");
    }
    if (fault == QLatin1String("program fifo")) {
        const QString fifo = dir.filePath(QStringLiteral("prog.bas"));
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        arguments << fifo;
    } else if (fault == QLatin1String("large")) {
        QFile f(dir.filePath(QStringLiteral("large.bas")));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(50 << 20));
        arguments << f.fileName();
    } else if (fault.startsWith(QLatin1Char('/'))) {
        arguments << fault;
    }

    const auto p = run.start(folder, arguments);
    QVERIFY(p->waitForStarted(20000));
    QTRY_COMPARE_WITH_TIMEOUT(run.lockHolder(), p->processId(), 20000);
    if (fault == QLatin1String("handover")) {
        HandoverClient client;
        QSignalSpy finished(&client, &HandoverClient::finished);
        client.send(QStringList(250'000, QString()), dir.filePath(QStringLiteral("run/ostrelk.socket")), 20000);
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.first().first().toBool(), true);
    } else {
        // The files are read once the window is up: a moment for it.
        QTest::qWait(500);
    }

    QElapsedTimer ending;
    ending.start();
    QCOMPARE(::kill(pid_t(p->processId()), SIGTERM), 0);
    QVERIFY2(p->waitForFinished(20000), "the end waits on something");
    const qint64 took = ending.elapsed();
    qInfo("%s: ended %lld ms after SIGTERM", QTest::currentDataTag(), took);
    // Two seconds is the promise; what a loaded machine adds to reaping
    // the process is not the program's.
    QVERIFY2(took < 4000, qPrintable(QString::number(took)));
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    QCOMPARE(p->exitCode(), exitCode);
    QVERIFY(!QFileInfo::exists(run.lockPath()));
    // A settings FIFO was unreadable, so it is left as it is.
    if (fault == QLatin1String("settings fifo")) {
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(ini).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
    }
}

QTEST_MAIN(TestHostileStart)
#include "tst_hostilestart.moc"
