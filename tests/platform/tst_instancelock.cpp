// The per-user lock of the running copy. A copy started from another
// process, and one killed while it held the lock, are tested with the
// program itself (tests/tst_onecopy.cpp).
#include "platform/singleinstance.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestInstanceLock : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_locks = 0;

    QString freshPath() { return m_dir.filePath(QStringLiteral("l%1.lock").arg(++m_locks)); }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void heldLockRefusesAnotherUntilReleased()
    {
        const QString path = freshPath();
        auto first = std::make_unique<InstanceLock>(path);
        QVERIFY(first->acquire());
        QVERIFY(QFileInfo::exists(path));

        InstanceLock second(path);
        QVERIFY(!second.acquire());

        first.reset();
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(second.acquire());
    }

    // A copy that has run for an hour still holds its lock: only a lock
    // whose process is gone is taken over, never one that is merely old.
    void oldLockOfRunningCopyStillHolds()
    {
        const QString path = freshPath();
        InstanceLock first(path);
        QVERIFY(first.acquire());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                 QFileDevice::FileModificationTime));
        file.close();

        InstanceLock second(path);
        QVERIFY(!second.acquire());
    }

    // Without a place for the lock the program still runs: the lock only
    // keeps a second copy out, and cannot tell of one here.
    void noPlaceForTheLockDoesNotStopTheProgram()
    {
        InstanceLock lock(m_dir.filePath(QStringLiteral("no folder/ostrelk.lock")));
        QVERIFY(lock.acquire());
    }

    void lockPathInRuntimeFolder()
    {
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
        const QString inRuntime = instanceLockPath();
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.filePath(QStringLiteral("gone"))));
        const QString withoutRuntime = instanceLockPath();
        qunsetenv("XDG_RUNTIME_DIR");
        const QString unset = instanceLockPath();
        if (saved.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", saved);

        QCOMPARE(inRuntime, m_dir.filePath(QStringLiteral("ostrelk.lock")));
        // No runtime folder: the temporary folder, under this user's id.
        QVERIFY2(withoutRuntime.startsWith(QDir::tempPath() + QStringLiteral("/ostrelk-")),
                 qPrintable(withoutRuntime));
        QCOMPARE(unset, withoutRuntime);
    }
};

QTEST_MAIN(TestInstanceLock)
#include "tst_instancelock.moc"
