#include "filewrite.h"
#include <QDir>
#include <QFile>
#include <cerrno>
#include <optional>

namespace {
int g_failStep = -1;
int g_failCode = 0;

bool injected(filewrite_testing::Step step)
{
    if (g_failCode == 0 || g_failStep != int(step))
        return false;
    errno = g_failCode;
    return true;
}

bool fail(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return false;
}
} // namespace

void filewrite_testing::failAt(Step step, int systemError)
{
    g_failStep = int(step);
    g_failCode = systemError;
}

#ifdef Q_OS_UNIX

#include <QRandomGenerator>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
using Step = filewrite_testing::Step;

QString systemReason(int code)
{
    return qt_error_string(code);
}

bool writeAll(int fd, const QByteArray &data)
{
    const char *p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        if (injected(Step::Write))
            return false;
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A regular file takes at least one byte or says why not.
            if (n == 0)
                errno = EIO;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// On the disk, not only in the system's cache: a full disk, a quota or a
// failing device may speak up only here (network and some local file
// systems put the blocks aside only when they are flushed).
bool flushToDisk(int fd)
{
    return !injected(Step::Flush) && ::fsync(fd) == 0;
}

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

QByteArray baseOf(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// A name nobody uses yet beside the file: dot, file name, random tail.
QByteArray tempName(const QByteArray &target)
{
    return folderOf(target) + "/." + baseOf(target) + '.'
           + QByteArray::number(QRandomGenerator::global()->generate(), 36);
}

// Where a write to path lands: path itself, or where the user's own links
// lead. A link of someone else's may point anywhere the user may write, so
// it is never followed.
std::optional<QByteArray> resolveTarget(QByteArray path, QString *error)
{
    for (int hops = 0; hops < 16; ++hops) {
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        if (st.st_uid != ::geteuid()) {
            fail(error, QStringLiteral("это символическая ссылка другого пользователя, по ней файл не пишется"));
            return std::nullopt;
        }
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(path.constData(), buf, sizeof buf);
        if (n < 0 || n == sizeof buf) {
            fail(error, systemReason(n < 0 ? errno : ENAMETOOLONG));
            return std::nullopt;
        }
        const QByteArray link(buf, n);
        path = link.startsWith('/') ? link : folderOf(path) + '/' + link;
    }
    fail(error, systemReason(ELOOP));
    return std::nullopt;
}

// A new, nameless file in the folder where the system allows one (it
// vanishes with the process if this is killed), else a hidden named one.
int openTemp(const QByteArray &target, QByteArray *named)
{
#ifdef O_TMPFILE
    const int fd = ::open(folderOf(target).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0 || (errno != EISDIR && errno != EOPNOTSUPP && errno != EINVAL))
        return fd;
#endif
    for (int attempt = 0; attempt < 100; ++attempt) {
        *named = tempName(target);
        const int fd = ::open(named->constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Gives the nameless file a hidden name beside the target.
bool nameTemp(int fd, const QByteArray &target, QByteArray *named)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        *named = tempName(target);
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, named->constData(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno == ENOENT && ::linkat(fd, "", AT_FDCWD, named->constData(), AT_EMPTY_PATH) == 0)
            return true;
        if (errno != EEXIST)
            break;
    }
    named->clear();
    return false;
}

// The rename itself is on the disk only once the folder is: best effort,
// as the new contents are in place either way.
void flushFolder(const QByteArray &target)
{
    const int dir = ::open(folderOf(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// Writes data into a new file that takes target's place. With keepOpen the
// descriptor is returned open; else 0. -1 on failure, target untouched;
// *writing then tells whether the new file was there to write into.
int writeNew(const QByteArray &target, const QByteArray &data, bool keepOpen, QString *error,
             bool *writing = nullptr)
{
    QByteArray named;
    const int fd = openTemp(target, &named);
    if (fd < 0) {
        fail(error, systemReason(errno));
        return -1;
    }
    struct stat old {};
    if (::stat(target.constData(), &old) == 0)
        ::fchmod(fd, old.st_mode & 07777);
    bool ok = writeAll(fd, data) && flushToDisk(fd);
    if (writing)
        *writing = !ok;
    ok = ok && (!named.isEmpty() || nameTemp(fd, target, &named));
    int code = errno;
    bool open = true;
    if (ok && !keepOpen) {
        // Network file systems may tell of a failed write only here.
        ok = ::close(fd) == 0 || errno == EINTR;
        code = errno;
        open = false;
    }
    if (ok) {
        ok = ::rename(named.constData(), target.constData()) == 0;
        code = errno;
    }
    if (!ok) {
        if (!named.isEmpty())
            ::unlink(named.constData());
        if (open)
            ::close(fd);
        fail(error, systemReason(code));
        return -1;
    }
    flushFolder(target);
    return keepOpen ? fd : 0;
}
} // namespace

bool replaceFileWhole(const QString &path, const QByteArray &data, QString *error)
{
    const auto target = resolveTarget(QFile::encodeName(path), error);
    return target && writeNew(*target, data, false, error) == 0;
}

int startFileWith(const QString &path, const QByteArray &first, QString *error, bool *writing)
{
    bool wrote = false;
    bool *stage = writing ? writing : &wrote;
    *stage = false;
    const QByteArray name = QFile::encodeName(path);
    int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
        if (writeAll(fd, first) && flushToDisk(fd))
            return fd;
        const int code = errno;
        *stage = true;
        // Made just now, so nothing of anyone's is lost by removing it;
        // unless something else has taken the name meanwhile.
        struct stat mine {}, there {};
        if (::fstat(fd, &mine) == 0 && ::lstat(name.constData(), &there) == 0
            && mine.st_dev == there.st_dev && mine.st_ino == there.st_ino)
            ::unlink(name.constData());
        ::close(fd);
        fail(error, systemReason(code));
        return -1;
    }
    if (errno != EEXIST) {
        fail(error, systemReason(errno));
        return -1;
    }
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0) {
        fail(error, systemReason(errno));
        return -1;
    }
    if (S_ISLNK(st.st_mode)) {
        fail(error, QStringLiteral("это символическая ссылка, по ней файл не пишется"));
        return -1;
    }
    if (S_ISREG(st.st_mode)) {
        // The rename replaces whatever holds the name then, a link
        // included, and never writes through it.
        return writeNew(name, first, true, error, stage);
    }
    // A device (a terminal, /dev/null) is written to as it is: it has no
    // contents to replace, and only the system makes one. A pipe or a
    // socket could hand the session to whoever put it there.
    if (!S_ISCHR(st.st_mode)) {
        fail(error, QStringLiteral("это не обычный файл"));
        return -1;
    }
    fd = ::open(name.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        fail(error, systemReason(errno));
        return -1;
    }
    if (writeAll(fd, first))
        return fd;
    const int code = errno;
    *stage = true;
    ::close(fd);
    fail(error, systemReason(code));
    return -1;
}

#else

#include <QSaveFile>

bool replaceFileWhole(const QString &path, const QByteArray &data, QString *error)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (file.open(QIODevice::WriteOnly) && !injected(filewrite_testing::Step::Write)
        && file.write(data) == data.size() && file.flush() && !injected(filewrite_testing::Step::Flush)
        && file.commit())
        return true;
    file.cancelWriting();
    return fail(error, file.errorString());
}

#ifdef Q_OS_WIN

#include <QFileInfo>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

int startFileWith(const QString &path, const QByteArray &first, QString *error, bool *writing)
{
    bool wrote = false;
    bool *stage = writing ? writing : &wrote;
    *stage = false;
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        fail(error, QStringLiteral("это не обычный файл"));
        return -1;
    }
    // The first line goes into a new file; one that was there keeps its
    // contents until then and is replaced by the rename. The rename needs the
    // new file shared for deletion while it stays open.
    const QString target = QDir::toNativeSeparators(info.absoluteFilePath());
    const QString fresh = info.exists()
                              ? target + QStringLiteral(".new-") + QString::number(::GetCurrentProcessId())
                              : target;
    const auto wide = [](const QString &s) { return reinterpret_cast<LPCWSTR>(s.utf16()); };
    HANDLE h = ::CreateFileW(wide(fresh), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                             CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        fail(error, qt_error_string(int(::GetLastError())));
        return -1;
    }
    QString reason;
    DWORD written = 0;
    if (injected(filewrite_testing::Step::Write) || injected(filewrite_testing::Step::Flush))
        reason = QString::fromLocal8Bit(std::strerror(errno));
    else if (!::WriteFile(h, first.constData(), DWORD(first.size()), &written, nullptr)
             || written != DWORD(first.size()) || !::FlushFileBuffers(h))
        reason = qt_error_string(int(::GetLastError()));
    *stage = !reason.isEmpty();
    if (reason.isEmpty() && fresh != target
        && !::MoveFileExW(wide(fresh), wide(target), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        reason = qt_error_string(int(::GetLastError()));
    if (!reason.isEmpty()) {
        ::CloseHandle(h);
        ::DeleteFileW(wide(fresh));
        fail(error, reason);
        return -1;
    }
    const int fd = ::_open_osfhandle(intptr_t(h), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(h);
        fail(error, QString::fromLocal8Bit(std::strerror(errno)));
        return -1;
    }
    return fd;
}

#else

int startFileWith(const QString &path, const QByteArray &first, QString *error, bool *writing)
{
    Q_UNUSED(path);
    Q_UNUSED(writing);
    Q_UNUSED(first);
    fail(error, QStringLiteral("not supported on this system"));
    return -1;
}

#endif
#endif
