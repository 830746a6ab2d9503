#include "system/singleinstance.h"

#include <QDir>
#include <QFileInfo>

#include "system/startenv.h"

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#include <unistd.h>
#endif

QString instanceLockPath(const QString &runtimeDir)
{
    return runtimeDir.isEmpty() ? QString() : runtimeDir + QStringLiteral("/ostrelk.lock");
}

QString instanceLockPath()
{
#if defined(Q_OS_UNIX)
    return instanceLockPath(usualRuntimeDir());
#else
    return QDir::tempPath() + QStringLiteral("/ostrelk.lock");
#endif
}

InstanceLock::InstanceLock(const QString &path) : m_path(path), m_file(path)
{
    // A lock is taken over when its process is gone (or the machine has
    // restarted since), never for its age: a copy may run for weeks, and a
    // lock whose process cannot be asked (another machine's) stays valid.
    m_file.setStaleLockTime(0);
}

bool InstanceLock::acquire()
{
    if (m_path.isEmpty())
        return true;
#if defined(Q_OS_UNIX)
    // Read, a link could lead to a pipe that never answers; another user's
    // file could name a live process and keep the program out for good.
    const QByteArray path = QFile::encodeName(m_path);
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0 && (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid())) {
        if (S_ISDIR(st.st_mode))
            QDir(m_path).removeRecursively();
        else
            ::unlink(path.constData());
        if (::lstat(path.constData(), &st) == 0)
            return true; // not ours to clear: the program runs without the lock
    }
#endif
    return m_file.tryLock(0) || m_file.error() != QLockFile::LockFailedError;
}
