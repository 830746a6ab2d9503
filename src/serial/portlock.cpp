#include "portlock.h"
#include "system/startenv.h"
#include <QDir>
#include <QLockFile>
#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/file.h>
#endif

bool lockOpenDevice(qintptr handle, QString *reason)
{
#ifdef Q_OS_UNIX
    if (handle < 0)
        return true;
    int done;
    do {
        done = ::flock(int(handle), LOCK_EX | LOCK_NB);
    } while (done != 0 && errno == EINTR);
    if (done == 0 || errno != EWOULDBLOCK) {
        // A device that knows no locks (some drivers) is opened as before.
        return true;
    }
    if (reason)
        *reason = kPortHeldText;
    return false;
#else
    Q_UNUSED(handle);
    Q_UNUSED(reason);
    return true;
#endif
}

NetworkPortLock::NetworkPortLock() = default;

NetworkPortLock::~NetworkPortLock() = default;

QString NetworkPortLock::pathFor(const QString &host, quint16 port)
{
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty() || !QDir(dir).exists())
        dir = usualRuntimeDir();
    if (dir.isEmpty())
        dir = QDir::tempPath();
    // A host name may hold anything a user typed; the file name holds only
    // what every file system takes.
    QString key = host.toLower();
    for (QChar &c : key) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('.') && c != QLatin1Char('-'))
            c = QLatin1Char('_');
    }
    return QStringLiteral("%1/ostrelk-port-%2-%3.lock").arg(dir, key).arg(port);
}

bool NetworkPortLock::acquire(const QString &host, quint16 port, QString *reason)
{
    release();
    auto file = std::make_unique<QLockFile>(pathFor(host, port));
    // Taken over when its process is gone, never for its age: an upload
    // may run for hours.
    file->setStaleLockTime(0);
    if (file->tryLock(0)) {
        m_file = std::move(file);
        return true;
    }
    if (file->error() != QLockFile::LockFailedError)
        return true;
    if (reason) {
        qint64 pid = 0;
        QString hostName;
        QString program;
        *reason = file->getLockInfo(&pid, &hostName, &program) && !program.isEmpty()
                      ? QStringLiteral("%1 (%2, процесс %3)").arg(kPortHeldText, program).arg(pid)
                      : kPortHeldText;
    }
    return false;
}

void NetworkPortLock::release()
{
    m_file.reset();
}
