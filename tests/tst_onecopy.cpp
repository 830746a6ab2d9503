// One copy per user also where no X server tells of the first one's window
// (a native Wayland window; here the offscreen platform): the lock in the
// runtime folder refuses a second start, which writes nothing, and a lock
// left by a killed copy does not keep the next one out.
#include "programrun.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kProgram = QStringLiteral("ostrelk");

QStringList contentsOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The lines a process wrote to stderr.
QStringList said(QProcess &p)
{
    QStringList lines = QString::fromLocal8Bit(p.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The offscreen platform's own notes: it cannot size or raise a window.
    lines.removeIf([](const QString &l) {
        return l.contains(QStringLiteral("propagateSizeHints")) || l.contains(QStringLiteral("support raise()"));
    });
    return lines;
}

// Owner, type and target of what lies at path, to see it untouched.
QString describe(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("none");
    return QStringLiteral("%1 %2 %3 %4").arg(st.st_uid).arg(st.st_mode, 0, 8).arg(st.st_size)
        .arg(QFileInfo(path).symLinkTarget());
}

} // namespace

class TestOneCopy : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    ProgramRun m_run{m_dir.path()};

    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString lockPath() const { return m_run.lockPath(); }
    qint64 lockHolder() const { return m_run.lockHolder(); }
    void install(const QString &folder) { QVERIFY(m_run.install(folder)); }
    std::unique_ptr<QProcess> start(const QString &folder) { return m_run.start(folder); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        install(path(QStringLiteral("first")));
        install(path(QStringLiteral("second")));
        // The first copy's port is one that is not there, so it never
        // reaches a device of this machine.
        QFile ini(path(QStringLiteral("first/ostrelk.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Ports]\r\nCOM2=" + QFile::encodeName(path(QStringLiteral("no-port"))) + "\r\n");
    }

    void secondStartRefusedThenStaleLockTakenOver()
    {
        const auto first = start(path(QStringLiteral("first")));
        QVERIFY(first->waitForStarted(20000));
        QTRY_COMPARE_WITH_TIMEOUT(lockHolder(), first->processId(), 20000);
        const QStringList firstFolder = contentsOf(path(QStringLiteral("first")));

        // A second start ends at once, with 0, and writes nothing anywhere.
        const auto second = start(path(QStringLiteral("second")));
        QVERIFY(second->waitForFinished(20000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(contentsOf(path(QStringLiteral("second"))), QStringList{kProgram});
        // The lock, and beside it the socket through which later starts hand
        // over their files.
        QCOMPARE(contentsOf(path(QStringLiteral("run"))),
                 (QStringList{QStringLiteral("ostrelk.lock"), QStringLiteral("ostrelk.socket")}));
        QCOMPARE(lockHolder(), first->processId());
        QCOMPARE(contentsOf(path(QStringLiteral("first"))), firstFolder);
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("config"))));
        QCOMPARE(first->state(), QProcess::Running);

        // Killed, the first copy cannot let go: its lock stays behind.
        first->kill();
        QVERIFY(first->waitForFinished(20000));
        QVERIFY(QFileInfo::exists(lockPath()));

        // The next start takes it over and runs.
        const auto third = start(path(QStringLiteral("second")));
        QVERIFY(third->waitForStarted(20000));
        QTRY_COMPARE_WITH_TIMEOUT(lockHolder(), third->processId(), 20000);
        QCOMPARE(third->state(), QProcess::Running);
        third->kill();
        QVERIFY(third->waitForFinished(20000));
    }

    // Without a runtime folder from the session (as in a `su` shell) the
    // temporary folder is shared with every user. What another user put
    // there (a folder under the runtime folder's usual name with a link as
    // the lock, a lock file under the name of old) keeps nobody out and
    // says nothing; a second copy is still refused; the fallback folder
    // goes with the copy that ran.
    void plantedInTheSharedTemporaryFolder()
    {
        const QString tmp = path(QStringLiteral("shared-tmp"));
        QVERIFY(QDir().mkpath(tmp));
        QVERIFY(::chmod(QFile::encodeName(tmp).constData(), 01777) == 0);
        const QString uid = QString::number(::geteuid());
        const QString usual = tmp + QStringLiteral("/runtime-") + uid;
        const QString oldLock = tmp + QStringLiteral("/ostrelk-%1.lock").arg(uid);
        if (::geteuid() == 0) {
            QVERIFY(QDir().mkdir(usual));
            QVERIFY(::chmod(QFile::encodeName(usual).constData(), 0777) == 0);
            QVERIFY(QFile::link(path(QStringLiteral("no-such-target")), usual + QStringLiteral("/ostrelk.lock")));
            QVERIFY(::lchown(QFile::encodeName(usual + QStringLiteral("/ostrelk.lock")).constData(), 65534, 65534) == 0);
            QVERIFY(::chown(QFile::encodeName(usual).constData(), 65534, 65534) == 0);
            QFile planted(oldLock);
            QVERIFY(planted.open(QIODevice::WriteOnly));
            planted.write("1\nostrelk\nlocalhost\n");
            planted.close();
            QVERIFY(::chown(QFile::encodeName(oldLock).constData(), 65534, 65534) == 0);
        } else {
            // Only the superuser can plant another user's things; a file
            // under the folder's name takes it from us as well.
            QFile planted(usual);
            QVERIFY(planted.open(QIODevice::WriteOnly));
        }
        const QStringList plantedPaths{usual, usual + QStringLiteral("/ostrelk.lock"), oldLock};
        QStringList before;
        for (const QString &p : plantedPaths)
            before << describe(p);
        auto sharedTmp = [&](QProcess &p, QProcessEnvironment &env) {
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
            env.insert(QStringLiteral("TMPDIR"), tmp);
            p.setProcessChannelMode(QProcess::SeparateChannels);
        };
        const QString fallbackPattern = QStringLiteral("runtime-%1-*").arg(uid);
        auto fallbacks = [&] { return QDir(tmp).entryList({fallbackPattern}, QDir::Dirs | QDir::Hidden); };

        const auto first = m_run.start(path(QStringLiteral("first")), {}, sharedTmp);
        QVERIFY(first->waitForStarted(20000));
        QTRY_COMPARE_WITH_TIMEOUT(fallbacks().size(), 1, 20000);
        const QString lock = tmp + QLatin1Char('/') + fallbacks().first() + QStringLiteral("/ostrelk.lock");
        QTRY_COMPARE_WITH_TIMEOUT(holderOf(lock), first->processId(), 20000);
        QCOMPARE(first->state(), QProcess::Running);

        const auto second = m_run.start(path(QStringLiteral("second")), {}, sharedTmp);
        QVERIFY(second->waitForFinished(20000));
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(contentsOf(path(QStringLiteral("second"))), QStringList{kProgram});
        QCOMPARE(fallbacks().size(), 1);

        QCOMPARE(::kill(pid_t(first->processId()), SIGTERM), 0);
        QVERIFY(first->waitForFinished(20000));
        QCOMPARE(first->exitCode(), 0);
        // Nothing said (but the offscreen platform's own notes).
        QCOMPARE(said(*first), QStringList());
        QCOMPARE(said(*second), QStringList());
        QCOMPARE(fallbacks(), QStringList());
        QStringList after;
        for (const QString &p : plantedPaths)
            after << describe(p);
        QCOMPARE(after, before);
    }
};

QTEST_MAIN(TestOneCopy)
#include "tst_onecopy.moc"
