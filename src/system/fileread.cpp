#include "fileread.h"
#include <QFile>
#include <QFileInfo>
#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

QString tooLarge(qint64 size, qint64 maxBytes)
{
    return QStringLiteral("файл слишком большой: %1, читаются файлы не больше %2")
        .arg(fileSizeText(size), fileSizeText(maxBytes));
}

#ifdef Q_OS_UNIX
QString notRegular(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("это папка, а не файл");
    if (S_ISFIFO(mode))
        return QStringLiteral("это именованный канал (FIFO), а не обычный файл");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("это устройство, а не обычный файл");
    if (S_ISSOCK(mode))
        return QStringLiteral("это сокет, а не обычный файл");
    return QStringLiteral("это не обычный файл");
}

struct Descriptor
{
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};
#endif

} // namespace

QString fileSizeText(qint64 bytes)
{
    constexpr qint64 MiB = 1024 * 1024;
    if (bytes < 1024)
        return QStringLiteral("%1 байт").arg(bytes);
    if (bytes < MiB)
        return QStringLiteral("%1 КБ").arg(QString::number(bytes / 1024.0, 'f', bytes % 1024 ? 1 : 0));
    return QStringLiteral("%1 МБ").arg(QString::number(bytes / double(MiB), 'f', bytes % MiB ? 1 : 0));
}

FileReadResult readRegularFile(const QString &path, qint64 maxBytes, QByteArray *bytes, QString *error)
{
    if (bytes)
        bytes->clear();
    auto refuse = [error](const QString &why) {
        if (error)
            *error = why;
        return FileReadResult::Refused;
    };
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    // Looked at before it is opened: opening a port's device may move its
    // modem lines, and a controller may take that for a reset.
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return FileReadResult::Missing;
        return refuse(qt_error_string(errno));
    }
    if (!S_ISREG(st.st_mode))
        return refuse(notRegular(st.st_mode));
    // Without blocking, and the type checked again on what was opened: the
    // name may have been swapped for a FIFO in between.
    Descriptor file;
    file.fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (file.fd < 0)
        return errno == ENOENT ? FileReadResult::Missing : refuse(qt_error_string(errno));
    if (::fstat(file.fd, &st) != 0)
        return refuse(qt_error_string(errno));
    if (!S_ISREG(st.st_mode))
        return refuse(notRegular(st.st_mode));
    if (st.st_size > maxBytes)
        return refuse(tooLarge(st.st_size, maxBytes));
    if (!bytes)
        return FileReadResult::Read;
    // The size is known: one allocation. What the file holds is what it
    // held when it was looked at; a file that grows meanwhile is read as
    // it was then.
    QByteArray out(qsizetype(st.st_size), Qt::Uninitialized);
    qsizetype got = 0;
    while (got < out.size()) {
        const ssize_t n = ::read(file.fd, out.data() + got, size_t(out.size() - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return refuse(qt_error_string(errno));
        }
        if (n == 0)
            break;
        got += n;
    }
    out.truncate(got);
    *bytes = std::move(out);
    return FileReadResult::Read;
#else
    const QFileInfo info(path);
    if (!info.exists())
        return FileReadResult::Missing;
    if (info.isDir())
        return refuse(QStringLiteral("это папка, а не файл"));
    if (!info.isFile())
        return refuse(QStringLiteral("это не обычный файл"));
    if (info.size() > maxBytes)
        return refuse(tooLarge(info.size(), maxBytes));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(file.errorString());
    if (!bytes)
        return FileReadResult::Read;
    *bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return refuse(file.errorString());
    if (bytes->size() > maxBytes) {
        const qint64 size = bytes->size();
        bytes->clear();
        return refuse(tooLarge(size, maxBytes));
    }
    return FileReadResult::Read;
#endif
}
