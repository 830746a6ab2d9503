// One copy per user also where no X server tells of the first one's window
// (a native Wayland window; here the offscreen platform): the lock in the
// runtime folder refuses a second start, which writes nothing, and a lock
// left by a killed copy does not keep the next one out.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString kProgram = QStringLiteral("ostrelk");

QStringList contentsOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

class TestOneCopy : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString lockPath() const { return path(QStringLiteral("run/ostrelk.lock")); }

    // The process that holds the lock, as its file names it.
    qint64 lockHolder() const
    {
        QFile f(lockPath());
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        bool ok = false;
        const qint64 pid = f.readLine().trimmed().toLongLong(&ok);
        return ok ? pid : -1;
    }

    // A copy of the program in `folder`, with its settings next to it.
    void install(const QString &folder)
    {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + QLatin1Char('/') + kProgram,
                            folder + QLatin1Char('/') + kProgram));
    }

    std::unique_ptr<QProcess> start(const QString &folder)
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("run")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        env.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(folder + QLatin1Char('/') + kProgram, {});
        return p;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir().mkpath(path(QStringLiteral("run"))));
        // As a runtime folder is: the user's alone.
        QVERIFY(QFile::setPermissions(path(QStringLiteral("run")),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                          | QFileDevice::ExeOwner));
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
        QCOMPARE(contentsOf(path(QStringLiteral("run"))), QStringList{QStringLiteral("ostrelk.lock")});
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
};

QTEST_MAIN(TestOneCopy)
#include "tst_onecopy.moc"
