#pragma once
#include <QLockFile>
#include <QString>

// The per-user lock file of the running copy, in the user's private runtime
// folder (see prepareRuntimeDir()), where nobody else may put anything.
// Empty without a runtime folder.
QString instanceLockPath(const QString &runtimeDir);
// The same in the folder where it is looked for first (for --help).
QString instanceLockPath();

// The lock the running copy holds for as long as it lives. It works on every
// platform, Wayland included, where no other program's window titles can be
// seen. A copy that died without letting go (killed, crashed, the power
// lost) leaves the file behind; the next start finds its process gone and
// takes the lock over.
class InstanceLock
{
public:
    explicit InstanceLock(const QString &path = instanceLockPath());

    // False only when another running copy holds the lock: nothing is
    // written then. A lock that cannot be made at all (no runtime folder,
    // no right to write there) does not keep the program from running.
    // Whatever holds the lock's name and is not a plain file of the user's
    // (a link, another user's file) was not left by a copy of this
    // program: it is removed, never read, and the lock taken.
    bool acquire();

private:
    QString m_path;
    QLockFile m_file;
};
