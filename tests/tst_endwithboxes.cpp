// A request to end (SIGTERM from a shutdown or `kill`) while boxes are up on
// a real desktop: the program still ends within the 2 s a shutdown gives
// it, with its settings written, and does not wait for anyone to press OK.
#include "programrun.h"
#include "testfiles.h"
#include "system/dialogs.h"
#include "ui/toplevelwindow.h"
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

class TestEndWithBoxes : public QObject
{
    Q_OBJECT
private slots:
    void endsWithinTwoSeconds_data();
    void endsWithinTwoSeconds();
};

void TestEndWithBoxes::endsWithinTwoSeconds_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("files");
    QTest::newRow("one box, SIGTERM") << int(SIGTERM) << 1;
    QTest::newRow("several boxes, SIGTERM") << int(SIGTERM) << 4;
    QTest::newRow("several boxes, SIGHUP") << int(SIGHUP) << 4;
}

void TestEndWithBoxes::endsWithinTwoSeconds()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server to see the boxes");
    QFETCH(int, signal);
    QFETCH(int, files);
    QTemporaryDir dir;
    ProgramRun run(dir.path());
    const QString folder = dir.filePath(QStringLiteral("prog"));
    QVERIFY(run.install(folder));
    writeFile(folder + QStringLiteral("/ostrelk.ini"),
              "[Ports]\r\nCOM2=" + QFile::encodeName(dir.filePath(QStringLiteral("no-port"))) + "\r\n");
    // Each file that is not there gets a box of its own.
    QStringList missing;
    for (int i = 0; i < files; ++i)
        missing << dir.filePath(QStringLiteral("missing%1.bas").arg(i));
    const QByteArray display = qgetenv("DISPLAY");
    const auto p = run.start(folder, missing, [display](QProcess &, QProcessEnvironment &env) {
        env.insert(QStringLiteral("DISPLAY"), QString::fromLocal8Bit(display));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    });
    QVERIFY(p->waitForStarted(20000));
    QTRY_COMPARE_WITH_TIMEOUT(run.lockHolder(), p->processId(), 20000);
    // The boxes carry the program's title; the window has its own.
    QTRY_VERIFY_WITH_TIMEOUT(topLevelWindowExists(kAppTitle), 20000);

    QElapsedTimer took;
    took.start();
    QCOMPARE(::kill(pid_t(p->processId()), signal), 0);
    QVERIFY(p->waitForFinished(20000));
    QVERIFY2(took.elapsed() <= 2000, qPrintable(QString::number(took.elapsed())));
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    QCOMPARE(p->exitCode(), 0);
    const QByteArray ini = readFile(folder + QStringLiteral("/ostrelk.ini"));
    for (const char *key : {"Nom=", "BaudRate=", "DirBas="})
        QVERIFY2(ini.contains(key), ini.constData());
    QVERIFY(!QFileInfo::exists(run.lockPath()));
    QVERIFY(!topLevelWindowExists(kAppTitle));
}

QTEST_MAIN(TestEndWithBoxes)
#include "tst_endwithboxes.moc"
