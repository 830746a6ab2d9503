// Every file the program writes is replaced whole or left as it was: on a
// full disk (a small file system filled to the last byte), a folder that
// has become read-only, a write or flush that fails, and a planted link.
#include "system/filewrite.h"
#include "system/inifile.h"
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The settings writer changes Nom from 7 to 3 and the other writers put longer content, so a write
// that went through could not pass for this text.
const QByteArray kOld = "[Comm]\r\nNom=7\r\n[Ports]\r\nCOM7=/dev/ttyUSB3\r\n";

// Some 20 KB, or five pages of 4096 bytes: it would fit on the 64 KB test disk while that is
// empty, but not once it has been filled.
QByteArray bigger()
{
    return kOld + QByteArray(20000, 'x');
}

// A file that cannot be opened gives a marker instead of empty bytes, so a lost file is told apart
// from one cut to nothing.
QByteArray contentsOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

// A failed check here returns from this helper only and the caller goes on, though the test is
// still marked as failed. The bytes are flushed when the QFile goes out of scope.
void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Hidden and system entries count too, so a temporary file with a leading dot or a dangling link
// would show in the list. Entries come sorted by name, so two lists can be compared directly.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Writes until the file system has no byte left.
void fillUp(const QString &folder)
{
    // Plain system calls have no buffer of their own, so a full disk shows in the very call that
    // meets it.
    const int fd = ::open(QFile::encodeName(folder + "/filler").constData(), O_WRONLY | O_CREAT, 0600);
    QVERIFY(fd >= 0);
    const QByteArray block(4096, 'f');
    while (::write(fd, block.constData(), size_t(block.size())) > 0) {
    }
    // Blocks of 4096 bytes may leave a smaller gap at the end, and single bytes close it.
    while (::write(fd, "f", 1) == 1) {
    }
    // Looked at before the close, which could change errno.
    QCOMPARE(errno, ENOSPC);
    ::close(fd);
}

// The ways a file is written: the settings, a whole file, a log's start
// over an existing file.
enum class Writer { Settings, Whole, LogOverExisting };

// Gives true when the writer reports success. On failure the text in reason is whatever the called
// function put there.
bool writeWith(Writer how, const QString &path, QString *reason)
{
    switch (how) {
    case Writer::Settings: {
        // A few bytes, as a settings file is: they fit the writer's
        // buffer, and only its flush can find the disk full.
        IniFile ini(path);
        ini.writeInteger("Comm", "Nom", 3);
        return ini.save(reason);
    }
    case Writer::Whole: return replaceFileWhole(path, bigger(), reason);
    case Writer::LogOverExisting: {
        // Success hands over an open descriptor that the caller must close; a negative one means
        // failure, with nothing to close.
        const int fd = startFileWith(path, bigger(), reason);
        if (fd >= 0)
            ::close(fd);
        return fd >= 0;
    }
    }
    // Each enumerator returns above, so only a value outside the enum gets here.
    return false;
}
} // namespace

// Each test works in a temporary folder of its own. What they share is the failure set by failAt,
// so a test that sets one must clear it again.
class TestFileWrite : public QObject
{
    Q_OBJECT
private slots:
    void fullDisk_data();
    void fullDisk();
    void failedWriteOrFlush_data();
    void failedWriteOrFlush();
    void newLogOnFailureLeavesNothing();
    void replacesAndKeepsPermissions();
    void ownLinkIsFollowed();
    void foreignLinkIsRefused();
    void logNeverGoesThroughALink_data();
    void logNeverGoesThroughALink();
    void logStartsNewAndReplacesExisting();
};

void TestFileWrite::fullDisk_data()
{
    QTest::addColumn<Writer>("how");
    QTest::addColumn<bool>("readOnly"); // else full
    QTest::newRow("settings, full disk") << Writer::Settings << false;
    QTest::newRow("whole file, full disk") << Writer::Whole << false;
    QTest::newRow("log over a file, full disk") << Writer::LogOverExisting << false;
    QTest::newRow("settings, read-only") << Writer::Settings << true;
    QTest::newRow("whole file, read-only") << Writer::Whole << true;
}

// The old file is put in place first, then the disk is filled or made read-only, and only then
// does the writer run. The reason must be the system's own text for the matching errno.
void TestFileWrite::fullDisk()
{
    QFETCH(Writer, how);
    QFETCH(bool, readOnly);
    QTemporaryDir dir;
    const QString mnt = dir.filePath("mnt");
    QVERIFY(QDir().mkdir(mnt));
    const QByteArray where = QFile::encodeName(mnt);
    if (::mount("tmpfs", where.constData(), "tmpfs", 0, "size=64k,mode=0755") != 0)
        QSKIP(qPrintable("a small tmpfs cannot be mounted here (" + qt_error_string(errno)
                         + "); the injected failures stand in for it"));
    // Declared after dir, so it runs before dir is removed, and also when a check returns early.
    // MNT_DETACH takes the mount out of the tree even while something still uses it.
    auto unmount = qScopeGuard([&] { ::umount2(where.constData(), MNT_DETACH); });
    const QString path = mnt + "/ostrelk.ini";
    put(path, kOld);
    if (readOnly)
        QVERIFY(::mount(nullptr, where.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0);
    else
        fillUp(mnt);
    // Taken after the disk is filled, so the filler file is in both lists and only something the
    // writer left or removed makes a difference.
    const QStringList before = entries(mnt);

    QString reason;
    QVERIFY(!writeWith(how, path, &reason));
    QCOMPARE(reason, qt_error_string(readOnly ? EROFS : ENOSPC));
    QCOMPARE(contentsOf(path), kOld);
    QCOMPARE(entries(mnt), before);
}

// The error codes differ between rows, so a writer that gave one fixed text for each failure would
// not pass.
void TestFileWrite::failedWriteOrFlush_data()
{
    QTest::addColumn<Writer>("how");
    QTest::addColumn<filewrite_testing::Step>("step");
    QTest::addColumn<int>("code");
    using S = filewrite_testing::Step;
    QTest::newRow("settings, write, no space") << Writer::Settings << S::Write << ENOSPC;
    QTest::newRow("settings, flush, quota") << Writer::Settings << S::Flush << EDQUOT;
    QTest::newRow("whole file, write, I/O") << Writer::Whole << S::Write << EIO;
    QTest::newRow("whole file, flush, I/O") << Writer::Whole << S::Flush << EIO;
    QTest::newRow("log over a file, write") << Writer::LogOverExisting << S::Write << ENOSPC;
    QTest::newRow("log over a file, flush") << Writer::LogOverExisting << S::Flush << EIO;
}

void TestFileWrite::failedWriteOrFlush()
{
    QFETCH(Writer, how);
    QFETCH(filewrite_testing::Step, step);
    QFETCH(int, code);
    QTemporaryDir dir;
    const QString path = dir.filePath("ostrelk.ini");
    put(path, kOld);
    filewrite_testing::failAt(step, code);
    QString reason;
    const bool written = writeWith(how, path, &reason);
    // Cleared before the first check: a failing QVERIFY or QCOMPARE returns at once, and the
    // failure would then strike later tests as well.
    filewrite_testing::failAt(step, 0);
    QVERIFY(!written);
    QCOMPARE(reason, qt_error_string(code));
    QCOMPARE(contentsOf(path), kOld);
    QCOMPARE(entries(dir.path()), QStringList{"ostrelk.ini"});
}

void TestFileWrite::newLogOnFailureLeavesNothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ostrelk-20250101-000000.log");
    for (auto step : {filewrite_testing::Step::Write, filewrite_testing::Step::Flush}) {
        filewrite_testing::failAt(step, ENOSPC);
        QString reason;
        const int fd = startFileWith(path, "first line\n", &reason);
        filewrite_testing::failAt(step, 0);
        QCOMPARE(fd, -1);
        QCOMPARE(reason, qt_error_string(ENOSPC));
        // With no earlier file to keep, a failed start must not leave even an empty log, and the
        // second round needs the folder empty again.
        QCOMPARE(entries(dir.path()), QStringList());
    }
}

void TestFileWrite::replacesAndKeepsPermissions()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("program.bas");
    put(path, kOld);
    // 0640 is neither the 0600 usual for temporary files nor the common default 0644, so the mode
    // can hardly come out right by chance.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
    QString reason;
    QVERIFY2(replaceFileWhole(path, "10 A=1\r\n", &reason), qPrintable(reason));
    QCOMPARE(contentsOf(path), QByteArray("10 A=1\r\n"));
    struct stat st {};
    QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
    // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits.
    QCOMPARE(int(st.st_mode & 07777), 0640);
    QCOMPARE(entries(dir.path()), QStringList{"program.bas"});

    // A file not there yet is made; a missing folder is a reason.
    QVERIFY(replaceFileWhole(dir.filePath("new.bas"), "x", &reason));
    QCOMPARE(contentsOf(dir.filePath("new.bas")), QByteArray("x"));
    QVERIFY(!replaceFileWhole(dir.filePath("no/such.bas"), "x", &reason));
    QCOMPARE(reason, qt_error_string(ENOENT));
}

// Settings kept in a folder of the user's own dotfiles, linked in place.
void TestFileWrite::ownLinkIsFollowed()
{
    QTemporaryDir dir;
    const QString real = dir.filePath("dotfiles/ostrelk.ini");
    QVERIFY(QDir().mkdir(dir.filePath("dotfiles")));
    put(real, kOld);
    // The link's target is relative, so it has to be resolved from the folder of the link and not
    // from the current one.
    QVERIFY(QFile::link("dotfiles/ostrelk.ini", dir.filePath("ostrelk.ini")));
    QVERIFY(replaceFileWhole(dir.filePath("ostrelk.ini"), "new"));
    QCOMPARE(contentsOf(real), QByteArray("new"));
    // Renaming a new file over the link would leave a regular file here and the real one
    // unchanged.
    QVERIFY(QFileInfo(dir.filePath("ostrelk.ini")).isSymLink());
}

void TestFileWrite::foreignLinkIsRefused()
{
    if (::geteuid() != 0)
        QSKIP("a link of another user can only be made by the superuser");
    QTemporaryDir dir;
    const QString victim = dir.filePath("victim");
    put(victim, "keep");
    const QString link = dir.filePath("ostrelk.ini");
    QVERIFY(QFile::link(victim, link));
    // lchown changes the link itself, where chown would follow it and give the victim away. Any
    // user id other than our own 0 would do.
    QVERIFY(::lchown(QFile::encodeName(link).constData(), 65534, 65534) == 0);
    QString reason;
    QVERIFY(!replaceFileWhole(link, "new", &reason));
    QVERIFY2(reason.contains("символическая ссылка другого пользователя"), qPrintable(reason));
    QCOMPARE(contentsOf(victim), QByteArray("keep"));
    QVERIFY(QFileInfo(link).isSymLink());
}

void TestFileWrite::logNeverGoesThroughALink_data()
{
    QTest::addColumn<bool>("dangling");
    QTest::newRow("dangling") << true;
    QTest::newRow("to an existing file") << false;
}

// The link belongs to the user running the test, a kind replaceFileWhole follows, yet
// startFileWith must refuse it.
void TestFileWrite::logNeverGoesThroughALink()
{
    QFETCH(bool, dangling);
    QTemporaryDir dir;
    const QString target = dir.filePath("chosen-by-someone");
    if (!dangling)
        put(target, "keep");
    const QString log = dir.filePath("ostrelk-20250101-000000.log");
    QVERIFY(QFile::link(target, log));
    QString reason;
    QCOMPARE(startFileWith(log, "secret session\n", &reason), -1);
    QVERIFY2(reason.contains("символическая ссылка"), qPrintable(reason));
    // Opening a dangling link with O_CREAT would make its target, so the target must still be
    // absent in that case.
    QCOMPARE(QFileInfo::exists(target), !dangling);
    if (!dangling)
        QCOMPARE(contentsOf(target), QByteArray("keep"));
    QVERIFY(QFileInfo(log).isSymLink());
}

// The second round finds "new\nmore\n" from the first and must end with just "replaced\nmore\n".
void TestFileWrite::logStartsNewAndReplacesExisting()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("session.log");
    for (const QByteArray &first : {QByteArray("new\n"), QByteArray("replaced\n")}) {
        QString reason;
        const int fd = startFileWith(path, first, &reason);
        QVERIFY2(fd >= 0, qPrintable(reason));
        // The descriptor has to stand right after the first bytes, so that what is logged next
        // follows them.
        QCOMPARE(::write(fd, "more\n", 5), ssize_t(5));
        ::close(fd);
        QCOMPARE(contentsOf(path), first + "more\n");
    }
    QCOMPARE(entries(dir.path()), QStringList{"session.log"});
}

QTEST_MAIN(TestFileWrite)
#include "tst_filewrite.moc"
