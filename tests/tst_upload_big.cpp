// The largest program file the terminal takes (4 MB; it refuses larger
// ones): the window keeps working, the gauge moves, and memory stays
// bounded: every line owns its bytes, so a file of short lines costs about
// two and a half times its size and a few megabytes more (a sanitizer
// build pads every allocation and needs far more).
#include "rig.h"
#include "loader/programtext.h"
#include "ui/statusbar.h"
#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {
constexpr qint64 kFileSize = programtext::MaxFileBytes;
#ifdef OSTRELK_SANITIZED
// AddressSanitizer keeps freed blocks in its quarantine, and they count as
// resident: the reply buffers of every line typed in lock-step add up there.
constexpr qint64 kMemoryBound = 15 * kFileSize;
#else
// Plus a few megabytes the upload costs whatever the file's size (the
// window's first progress, the reply buffers): a file of 4 MB no longer
// hides them the way one of 10 MB did.
constexpr qint64 kMemoryBound = 3 * kFileSize + 4 * 1024 * 1024;
#endif

// Resident memory of this process, in bytes.
qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// Numbered lines with a comment each, written a block at a time so the test
// itself never holds the whole text.
bool writeBigProgram(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray block;
    for (int n = 1;; ++n) {
        const QByteArray line = QByteArray::number(n % 65000 + 1) + " print \"" + QByteArray(20, 'a' + n % 26)
                                + "\" ; line " + QByteArray::number(n) + "\r\n";
        if (f.size() + block.size() + line.size() > kFileSize)
            break;
        block += line;
        if (block.size() >= 64 * 1024) {
            f.write(block);
            block.clear();
        }
    }
    f.write(block);
    return f.size() > kFileSize - 100;
}
} // namespace

class TestUploadBig : public QObject
{
    Q_OBJECT
private slots:
    void largestProgramFile();
};

void TestUploadBig::largestProgramFile()
{
    Rig rig;
    const QString path = rig.path(QStringLiteral("big.bas"));
    QVERIFY(writeBigProgram(path));
    rig.dialogs.openAnswers << path;

    // Something else the window has to do while the upload runs.
    int ticks = 0;
    QTimer other;
    other.setInterval(5);
    connect(&other, &QTimer::timeout, this, [&] { ++ticks; });

    int firstValue = -1, ticksByThen = 0;
    qint64 residentDuring = 0;
    connect(rig.ui().progress, &QProgressBar::valueChanged, this, [&](int v) {
        if (firstValue >= 0 || v < 1)
            return;
        firstValue = v;
        ticksByThen = ticks;
        residentDuring = residentBytes();
        QTimer::singleShot(0, rig.ui().stopButton, &QToolButton::click);
    });

    const qint64 residentBefore = residentBytes();
    QVERIFY(residentBefore > 0);
    other.start();
    rig.trigger(QStringLiteral("pmLoadFile"));

    QVERIFY(firstValue >= 1); // the gauge moved while the upload ran
    QVERIFY2(ticksByThen > 0, "the window did nothing else during the upload");
    const qint64 grown = residentDuring - residentBefore;
    qInfo("resident memory grew by %lld bytes for a file of %lld", grown, QFileInfo(path).size());
    QVERIFY2(grown < kMemoryBound, qPrintable(QStringLiteral("grew by %1 bytes").arg(grown)));
    QCOMPARE(rig.dialogs.messages, QStringList{QStringLiteral("Загрузка закончена досрочно")});
    QVERIFY(rig.fake().sent.startsWith("\x03" "2 print \"bbbbbbbbbbbbbbbbbbbb\" \r3 print"));
}

QTEST_MAIN(TestUploadBig)
#include "tst_upload_big.moc"
