// The system asks the running program to end (a shutdown or `kill` sends
// SIGTERM, a closed terminal SIGHUP, Ctrl+C there SIGINT): it ends as when
// the window is closed: settings written, its lock given back, exit
// code 0. What cannot be written then is told on stderr, and the program
// ends all the same, waiting on no box.
#include "programrun.h"
#include "testfiles.h"
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
bool own(const QString &path, uid_t uid)
{
    return ::chown(QFile::encodeName(path).constData(), uid, uid) == 0;
}

// Writes until the file system holding folder has no byte left.
bool fillUp(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder + "/filler").constData(), O_WRONLY | O_CREAT, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'f');
    while (::write(fd, block.constData(), size_t(block.size())) > 0) {
    }
    while (::write(fd, "f", 1) == 1) {
    }
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}
} // namespace

class TestEndRequest : public QObject
{
    Q_OBJECT
private slots:
    void endsAsOnClosing_data();
    void endsAsOnClosing();
    void failedWriteToldOnStderr_data();
    void failedWriteToldOnStderr();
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

void TestEndRequest::failedWriteToldOnStderr_data()
{
    QTest::addColumn<QString>("fault");
    // What stderr says after the file's name; the system's reasons are in
    // the language of the program's environment.
    QTest::addColumn<QString>("told");
    QTest::newRow("a folder in the file's place") << "folder" << "";
    QTest::newRow("a full disk") << "full" << "";
    QTest::newRow("a file that could not be read") << "unreadable" << "при запуске его не удалось прочитать";
}

// The settings cannot be written when the request comes: the process ends
// at once all the same (a box would keep it alive until it is killed),
// tells why on stderr and in its exit code, and the file stays as it was.
void TestEndRequest::failedWriteToldOnStderr()
{
    QFETCH(QString, fault);
    QFETCH(QString, told);
    const bool asRoot = ::geteuid() == 0;
    QTemporaryDir dir;
    // Reachable by the ordinary user the unreadable case runs as.
    QVERIFY(QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFileDevice::ExeOther));
    ProgramRun run(dir.path());
    const QString folder = dir.filePath(QStringLiteral("prog"));
    QVERIFY(QDir().mkpath(folder));
    const QByteArray where = QFile::encodeName(folder);
    auto unmount = qScopeGuard([&] {
        if (fault == "full")
            ::umount2(where.constData(), MNT_DETACH);
    });
    if (fault == "full") {
        if (!asRoot || ::mount("tmpfs", where.constData(), "tmpfs", 0, "size=128m") != 0)
            QSKIP("a tmpfs cannot be mounted here; the writer's own test fills one or injects the failure");
    }
    QVERIFY(run.install(folder));
    const QByteArray ini =
        "[Ports]\r\nCOM2=" + QFile::encodeName(dir.filePath(QStringLiteral("no-port"))) + "\r\n";
    const QString iniPath = writeFile(folder + QStringLiteral("/ostrelk.ini"), ini);
    QString lock = run.lockPath();
    ProgramRun::Adjust adjust = [](QProcess &p, QProcessEnvironment &) {
        p.setProcessChannelMode(QProcess::SeparateChannels);
    };
    if (fault == "unreadable") {
        QVERIFY(::chmod(QFile::encodeName(iniPath).constData(), 0200) == 0);
        if (asRoot) {
            // The superuser reads every file: the program runs as an
            // ordinary user, in folders of that user's.
            const QString runtime = dir.filePath(QStringLiteral("run-nobody"));
            QVERIFY(QDir().mkdir(runtime));
            QVERIFY(::chmod(QFile::encodeName(runtime).constData(), 0700) == 0);
            QVERIFY(own(runtime, 65534) && own(folder, 65534) && own(iniPath, 65534));
            lock = runtime + QStringLiteral("/ostrelk.lock");
            adjust = [runtime](QProcess &p, QProcessEnvironment &env) {
                p.setProcessChannelMode(QProcess::SeparateChannels);
                env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
                p.setChildProcessModifier([] {
                    if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                        ::_exit(126);
                });
            };
        }
    }

    const auto p = run.start(folder, {}, adjust);
    QVERIFY(p->waitForStarted(20000));
    QTRY_COMPARE_WITH_TIMEOUT(holderOf(lock), p->processId(), 20000);
    if (fault == "folder") {
        QVERIFY(QFile::remove(iniPath));
        QVERIFY(QDir().mkdir(iniPath));
    } else if (fault == "full") {
        QVERIFY(fillUp(folder));
    }

    QCOMPARE(::kill(pid_t(p->processId()), SIGTERM), 0);
    QVERIFY2(p->waitForFinished(20000), "the end waits on something");
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    QCOMPARE(p->exitCode(), 1);
    const QString err = QString::fromLocal8Bit(p->readAllStandardError());
    const QString head = QStringLiteral("ostrelk: Не удалось записать файл настроек %1: ").arg(iniPath);
    QVERIFY2(err.contains(head + told), qPrintable(err));
    if (fault != "folder") {
        QVERIFY(::chmod(QFile::encodeName(iniPath).constData(), 0600) == 0);
        QCOMPARE(readFile(iniPath), ini);
    }
    QVERIFY(!QFileInfo::exists(lock));
}

QTEST_MAIN(TestEndRequest)
#include "tst_endrequest.moc"
