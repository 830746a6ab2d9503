// Settings and quick-call files are written whole or not at all: a process
// killed in the middle of writing one, at any moment, leaves either the old
// or the new contents, never a mix or a cut.
#include "system/inifile.h"
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstdio>

namespace {
// Two versions, large enough that a write takes more than one system call.
QByteArray version(char tag)
{
    IniFile ini(QString{});
    for (int i = 0; i < 300; ++i)
        ini.writeString("Macros", "entry" + QByteArray::number(i), QByteArray(40, tag));
    return ini.contents();
}

// The child: writes the two versions in turn until it is killed, saying
// "ready" once the first one is in place.
int writeForever(const QString &path)
{
    bool announced = false;
    for (unsigned n = 0;; ++n) {
        IniFile ini(path);
        for (int i = 0; i < 300; ++i)
            ini.writeString("Macros", "entry" + QByteArray::number(i), QByteArray(40, n % 2 ? 'b' : 'a'));
        if (!ini.save())
            return 1;
        if (!announced) {
            std::puts("ready");
            std::fflush(stdout);
            announced = true;
        }
    }
}
} // namespace

class TestAtomicWrite : public QObject
{
    Q_OBJECT
private slots:
    void killedWriterLeavesAWholeFile();
};

void TestAtomicWrite::killedWriterLeavesAWholeFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ostrelk.kbm"));
    const QByteArray a = version('a'), b = version('b');
    int sawA = 0, sawB = 0;
    for (int round = 0; round < 40; ++round) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--write-forever"), path});
        QVERIFY(child.waitForStarted(10000));
        QVERIFY(child.waitForReadyRead(60000));
        // A moment somewhere inside the writes.
        QTest::qWait(int(QRandomGenerator::global()->bounded(300)));
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(10000));

        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray now = f.readAll();
        QVERIFY2(now == a || now == b, qPrintable(QStringLiteral("round %1: %2 bytes of neither version")
                                                      .arg(round).arg(now.size())));
        (now == a ? sawA : sawB)++;
    }
    qInfo("old/new contents seen: %d/%d", sawA, sawB);
}

int main(int argc, char *argv[])
{
    if (argc == 3 && qstrcmp(argv[1], "--write-forever") == 0)
        return writeForever(QString::fromLocal8Bit(argv[2]));
    QCoreApplication app(argc, argv);
    TestAtomicWrite test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_atomicwrite.moc"
