// The per-user lock of the running copy. A copy started from another
// process, and one killed while it held the lock, are tested with the
// program itself (tests/tst_onecopy.cpp).
#include "system/singleinstance.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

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
        // No runtime folder: the private one the start makes in the
        // temporary folder, under this user's id; never the shared
        // temporary folder itself.
        QCOMPARE(withoutRuntime,
                 QDir::tempPath() + QStringLiteral("/runtime-%1/ostrelk.lock").arg(::geteuid()));
        QCOMPARE(unset, withoutRuntime);
        QCOMPARE(instanceLockPath(QString()), QString());
        QCOMPARE(instanceLockPath(m_dir.path()), inRuntime);
    }

    // Something under the lock's name that no copy of the program left
    // there is not trusted: not read (a link may lead to a pipe that never
    // answers), not taken for a running copy. The start goes on, and a
    // second copy is still refused.
    void plantedLockIsNotTrusted_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::newRow("link to a pipe") << "pipe link";
        QTest::newRow("dangling link") << "dangling link";
        QTest::newRow("folder") << "folder";
        QTest::newRow("another user's file naming a live copy") << "foreign file";
    }

    void plantedLockIsNotTrusted()
    {
        QFETCH(QString, planted);
        const QString path = freshPath();
        const QByteArray where = QFile::encodeName(path);
        const QString elsewhere = m_dir.filePath(QStringLiteral("elsewhere%1").arg(m_locks));
        if (planted == "pipe link") {
            QVERIFY(::mkfifo(QFile::encodeName(elsewhere).constData(), 0666) == 0);
            QVERIFY(QFile::link(elsewhere, path));
        } else if (planted == "dangling link") {
            QVERIFY(QFile::link(elsewhere, path));
        } else if (planted == "folder") {
            QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
        } else {
            if (::geteuid() != 0)
                QSKIP("a file of another user can only be planted by the superuser");
            // As a lock of this very process would read: a live copy.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray::number(QCoreApplication::applicationPid()) + '\n'
                    + QCoreApplication::applicationName().toUtf8() + '\n'
                    + QSysInfo::machineHostName().toUtf8() + '\n');
            f.close();
            QVERIFY(::chown(where.constData(), 65534, 65534) == 0);
        }

        InstanceLock first(path);
        QVERIFY(first.acquire());
        struct stat st {};
        QVERIFY(::lstat(where.constData(), &st) == 0);
        QVERIFY(S_ISREG(st.st_mode));
        QCOMPARE(st.st_uid, ::geteuid());
        InstanceLock second(path);
        QVERIFY(!second.acquire());
        // What a link pointed to is left alone.
        if (planted == "pipe link") {
            QVERIFY(::lstat(QFile::encodeName(elsewhere).constData(), &st) == 0);
            QVERIFY(S_ISFIFO(st.st_mode));
        }
        if (planted == "dangling link")
            QVERIFY(!QFileInfo::exists(elsewhere));
    }
};

QTEST_MAIN(TestInstanceLock)
#include "tst_instancelock.moc"
