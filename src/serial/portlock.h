#pragma once
// One program at a time on a port. The window and ostrelk-cli take the same
// lock whenever they open a port, so neither types into a controller the
// other is talking to: the second one is refused with the reason.
#include <QString>
#include <QtGlobal>
#include <memory>

class QLockFile;

// A local line: an advisory lock on the open descriptor (flock), as serial
// programs on Linux take one. It lives and dies with the descriptor, so a
// holder that crashed leaves nothing behind. False, with the reason, when
// another open descriptor of the same device holds it. Where the system has
// no such lock (Windows opens a COM port for one program only anyway) it
// always succeeds.
bool lockOpenDevice(qintptr handle, QString *reason);

// A network serial server has no descriptor to lock: a lock file named after
// the server's host and port in the user's runtime folder, whatever the
// protocol spoken to it ("tcp://" and "rfc2217://" to one address are the
// same line). A holder that died is recognised by its process and replaced.
class NetworkPortLock
{
public:
    NetworkPortLock();
    ~NetworkPortLock();
    NetworkPortLock(const NetworkPortLock &) = delete;
    NetworkPortLock &operator=(const NetworkPortLock &) = delete;

    // False, with the reason, only when another process holds the address.
    // A lock that cannot be made at all (no runtime folder) does not keep
    // the port from opening.
    bool acquire(const QString &host, quint16 port, QString *reason);
    void release();

    // $XDG_RUNTIME_DIR/ostrelk-port-<host>-<port>.lock
    static QString pathFor(const QString &host, quint16 port);

private:
    std::unique_ptr<QLockFile> m_file;
};

// The reason a port is refused while another program holds it.
inline const QString kPortHeldText = QStringLiteral("порт занят другой программой");
