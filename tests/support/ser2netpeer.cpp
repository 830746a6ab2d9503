#include "ser2netpeer.h"
#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

Ser2NetPeer::~Ser2NetPeer()
{
    stop();
}

bool Ser2NetPeer::available()
{
    return !QStandardPaths::findExecutable(QStringLiteral("ser2net"), {"/usr/sbin", "/usr/bin", "/sbin"}).isEmpty()
           || !QStandardPaths::findExecutable(QStringLiteral("ser2net")).isEmpty();
}

bool Ser2NetPeer::fail(const QString &text)
{
    m_error = text;
    return false;
}

bool Ser2NetPeer::start(const QString &device, Mode mode)
{
    m_device = device;
    m_mode = mode;
    m_dir = std::make_unique<QTemporaryDir>();
    {
        // A port the system has just handed out and taken back is free.
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            return fail(QStringLiteral("no free port: %1").arg(probe.errorString()));
        m_port = probe.serverPort();
    }
    // nodelay: without it the server's socket holds the prompt's ">" back
    // until our acknowledgement of the CR LF before it arrives, up to the
    // 40 ms of a delayed acknowledgement, once for every uploaded line.
    const QString accepter = mode == Rfc2217 ? QStringLiteral("telnet(rfc2217),tcp(nodelay),127.0.0.1,%1")
                                             : QStringLiteral("tcp(nodelay),127.0.0.1,%1");
    // "local": the pseudo-terminal has no modem lines to wait for. No
    // character delay: ser2net would otherwise hold every echo a millisecond
    // or more to gather more bytes, and an upload waits for each echo. The
    // user guide (docs/user-guide.md) gives operators the same setting.
    const QString config = QStringLiteral("connection: &sim\n"
                                          "  accepter: %1\n"
                                          "  connector: serialdev,%2,19200n81,local\n"
                                          "  options:\n"
                                          "    kickolduser: true\n"
                                          "    chardelay: false\n")
                               .arg(accepter.arg(m_port), device);
    QFile f(m_dir->filePath(QStringLiteral("ser2net.yaml")));
    if (!f.open(QIODevice::WriteOnly) || f.write(config.toUtf8()) < 0)
        return fail(QStringLiteral("cannot write %1").arg(f.fileName()));
    f.close();
    return launch();
}

bool Ser2NetPeer::launch()
{
    QString program = QStandardPaths::findExecutable(QStringLiteral("ser2net"), {"/usr/sbin", "/usr/bin", "/sbin"});
    if (program.isEmpty())
        program = QStringLiteral("ser2net");
    // -n: in the foreground, our child; -d: its messages to stderr; no pid
    // file and no mDNS outside the temporary folder.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(program, {"-n", "-d", "-c", m_dir->filePath(QStringLiteral("ser2net.yaml")), "-P",
                              m_dir->filePath(QStringLiteral("ser2net.pid"))});
    if (!m_process.waitForStarted(5000))
        return fail(QStringLiteral("ser2net did not start: %1").arg(m_process.errorString()));
    // Listening once a connection is taken; the probe closes at once, so
    // the server closes the device again before the test opens it.
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (m_process.state() != QProcess::Running)
            return fail(QStringLiteral("ser2net ended: %1").arg(QString::fromLocal8Bit(m_process.readAll())));
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        if (probe.waitForConnected(200)) {
            probe.abort();
            QTest::qWait(50);
            return true;
        }
        QTest::qWait(50);
    }
    return fail(QStringLiteral("ser2net does not listen on %1: %2")
                    .arg(m_port)
                    .arg(QString::fromLocal8Bit(m_process.readAll())));
}

void Ser2NetPeer::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(5000);
}

void Ser2NetPeer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool Ser2NetPeer::restart()
{
    stop();
    return launch();
}

QString Ser2NetPeer::location() const
{
    return QStringLiteral("%1://127.0.0.1:%2").arg(m_mode == Rfc2217 ? "rfc2217" : "tcp").arg(m_port);
}
