// The session log's file on Windows: made new with its first line, or put
// in place of an older file only once that line is written; never through
// a folder. The descriptor goes on where the first line ended.
#include "system/filewrite.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>

namespace {
QByteArray contentsOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

// Writes `more` through the descriptor as the session log does, and closes it.
bool appendAndClose(int fd, const QByteArray &more)
{
    QFile f;
    if (!f.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
        return false;
    return f.write(more) == more.size() && f.flush();
}
} // namespace

class TestWinFileWrite : public QObject
{
    Q_OBJECT
private slots:
    void newFileGetsFirstLine_data()
    {
        QTest::addColumn<QByteArray>("old");
        QTest::newRow("no file") << QByteArray();
        QTest::newRow("older log") << QByteArray("an older session, longer than the new one\r\n");
    }

    void newFileGetsFirstLine()
    {
        QFETCH(QByteArray, old);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("session.log"));
        if (!old.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(old);
        }
        QString reason;
        const int fd = startFileWith(path, "first\r\n", &reason);
        QVERIFY2(fd >= 0, qPrintable(reason));
        QCOMPARE(contentsOf(path), QByteArray("first\r\n"));
        QVERIFY(appendAndClose(fd, "second\r\n"));
        QCOMPARE(contentsOf(path), QByteArray("first\r\nsecond\r\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("session.log")});
    }

    void failedFirstLineLeavesOlderFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("session.log"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("kept\r\n");
        }
        filewrite_testing::failAt(filewrite_testing::Step::Write, ENOSPC);
        QString reason;
        bool writing = false;
        const int fd = startFileWith(path, "first\r\n", &reason, &writing);
        filewrite_testing::failAt(filewrite_testing::Step::Write, 0);
        QCOMPARE(fd, -1);
        QVERIFY(writing);
        QVERIFY(!reason.isEmpty());
        QCOMPARE(contentsOf(path), QByteArray("kept\r\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("session.log")});
    }

    void folderIsRefused()
    {
        QTemporaryDir dir;
        QString reason;
        bool writing = true;
        QCOMPARE(startFileWith(dir.path(), "first\r\n", &reason, &writing), -1);
        QVERIFY(!writing);
        QVERIFY(!reason.isEmpty());
    }
};

QTEST_MAIN(TestWinFileWrite)
#include "tst_winfilewrite.moc"
