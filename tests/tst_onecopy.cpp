// One copy per user also where no X server tells of the first one's window
// (a native Wayland window; here the offscreen platform): the lock in the
// runtime folder refuses a second start, which writes nothing, and a lock
// left by a killed copy does not keep the next one out.
#include "programrun.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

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
};

QTEST_MAIN(TestOneCopy)
#include "tst_onecopy.moc"
