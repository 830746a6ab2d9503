#pragma once
// ser2net on loopback in front of a device (the simulator's link): a free
// port, a configuration file of its own in a temporary folder, run in the
// foreground as our child so nothing is left behind.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class Ser2NetPeer
{
public:
    enum Mode { Raw, Rfc2217 };

    Ser2NetPeer() = default;
    ~Ser2NetPeer();
    Ser2NetPeer(const Ser2NetPeer &) = delete;
    Ser2NetPeer &operator=(const Ser2NetPeer &) = delete;

    // false (see errorString) where ser2net is not installed.
    static bool available();
    // Starts the server for `device` and waits (bounded) until it listens.
    bool start(const QString &device, Mode mode);
    // Kills the server as a crash or a power cut would (SIGKILL).
    void kill();
    // Ends it (SIGTERM) and waits.
    void stop();
    // The same server again on the same port.
    bool restart();

    // "tcp://127.0.0.1:PORT" or "rfc2217://127.0.0.1:PORT".
    QString location() const;
    quint16 port() const { return m_port; }
    QString errorString() const { return m_error; }

private:
    bool launch();
    bool fail(const QString &text);

    std::unique_ptr<QTemporaryDir> m_dir;
    QProcess m_process;
    QString m_device;
    Mode m_mode = Raw;
    quint16 m_port = 0;
    QString m_error;
};
