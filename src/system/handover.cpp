#include "handover.h"
#include "startenv.h"
#include <QDataStream>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {
// What a start hands over: a mark, so that nothing else talking to the
// socket is taken for files, then the list.
constexpr quint32 kMark = 0x4F535448; // "OSTH"
constexpr quint32 kVersion = 1;
// The running copy's answer once it has taken the files.
constexpr char kTaken = '\x06';
// A start names a few files; anything much larger is not one of ours.
constexpr qint64 kMaxMessage = 1 << 20;
// A peer that connects and says nothing is not waited for.
constexpr int kPeerTimeoutMs = 5000;
// A second start is one peer, a few at once are a user's double click; more
// than this at a time are turned away at once, so what the peers may make
// the program hold is this many messages at most.
constexpr int kMaxPeers = 8;
constexpr int kRetryMs = 100;
} // namespace

QString handoverPath()
{
    const QString runtime = prepareRuntimeDir();
    if (runtime.isEmpty() || !QFileInfo(runtime).isDir())
        return QString();
    return runtime + QStringLiteral("/ostrelk.socket");
}

HandoverServer::HandoverServer(QObject *parent) : QObject(parent), m_server(new QLocalServer(this))
{
    // The runtime folder is the user's alone already; the socket says so too.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &HandoverServer::accept);
}

HandoverServer::~HandoverServer() = default;

bool HandoverServer::listen(const QString &path)
{
    if (path.isEmpty())
        return false;
    // The lock is ours, so a socket file there belongs to a copy that is gone.
    QLocalServer::removeServer(path);
    return m_server->listen(path);
}

void HandoverServer::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        if (m_peers >= kMaxPeers) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_peers;
        connect(socket, &QObject::destroyed, this, [this] { peerGone(); });
        // What a peer may make us hold: one message, not what it sends.
        socket->setReadBufferSize(kMaxMessage);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        QTimer::singleShot(kPeerTimeoutMs, socket, [this, socket] { drop(socket); });
        read(socket);
    }
}

void HandoverServer::drop(QLocalSocket *socket)
{
    socket->abort();
    socket->deleteLater();
}

void HandoverServer::peerGone()
{
    --m_peers;
#ifdef __GLIBC__
    // Near-megabyte messages come from the heap's main arena, which keeps
    // what was freed; with the last peer gone the program gives it back.
    if (m_peers == 0)
        malloc_trim(0);
#endif
}

HandoverMessage readHandoverMessage(QIODevice &device, QStringList *files)
{
    QDataStream in(&device);
    in.setVersion(QDataStream::Qt_6_0);
    in.startTransaction();
    quint32 mark = 0, version = 0, count = 0;
    in >> mark >> version;
    if (in.status() == QDataStream::Ok && (mark != kMark || version != kVersion))
        return HandoverMessage::Refused;
    // The counts in the message are a stranger's word until checked: a list
    // or a name longer than the whole message could ever hold is refused
    // before anything is made for it.
    in >> count;
    if (in.status() == QDataStream::Ok && qint64(count) * 4 > kMaxMessage)
        return HandoverMessage::Refused;
    QStringList names;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        quint32 bytes = 0;
        in >> bytes;
        if (in.status() != QDataStream::Ok)
            break;
        if (bytes == 0xFFFFFFFF) {
            names << QString();
            continue;
        }
        if (bytes > kMaxMessage || bytes % 2 != 0)
            return HandoverMessage::Refused;
        QByteArray utf16(qsizetype(bytes), Qt::Uninitialized);
        if (in.readRawData(utf16.data(), int(bytes)) != int(bytes)) {
            in.setStatus(QDataStream::ReadPastEnd);
            break;
        }
        QString name(qsizetype(bytes / 2), Qt::Uninitialized);
        for (qsizetype c = 0; c < name.size(); ++c)
            name[c] = QChar(quint16((uchar(utf16[2 * c]) << 8) | uchar(utf16[2 * c + 1])));
        names << name;
    }
    if (!in.commitTransaction())
        return HandoverMessage::Incomplete;
    if (files)
        *files = std::move(names);
    return HandoverMessage::Complete;
}

void HandoverServer::read(QLocalSocket *socket)
{
    QStringList files;
    switch (readHandoverMessage(*socket, &files)) {
    case HandoverMessage::Refused:
        drop(socket);
        return;
    case HandoverMessage::Incomplete:
        // The buffer holds kMaxMessage at most: a peer that filled it and
        // is not done is sending no message of ours.
        if (socket->bytesAvailable() >= kMaxMessage)
            drop(socket);
        return; // more to come
    case HandoverMessage::Complete:
        break;
    }
    // Answered first: the start that handed them over may end while the
    // files are shown (a box about one of them may wait for the operator).
    socket->write(&kTaken, 1);
    socket->flush();
    emit handed(files);
}

HandoverClient::HandoverClient(QObject *parent) : QObject(parent), m_socket(new QLocalSocket(this))
{
    m_retry.setSingleShot(true);
    m_retry.setInterval(kRetryMs);
    m_deadline.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &HandoverClient::tryConnect);
    connect(&m_deadline, &QTimer::timeout, this, [this] { finish(false); });
    connect(m_socket, &QLocalSocket::connected, this, [this] { m_socket->write(m_message); });
    connect(m_socket, &QLocalSocket::readyRead, this, [this] {
        if (m_socket->read(1) == QByteArray(1, kTaken))
            finish(true);
    });
    connect(m_socket, &QLocalSocket::errorOccurred, this, [this](QLocalSocket::LocalSocketError e) {
        // Not there yet, or refused while it starts: again, until the
        // deadline. Gone after connecting: it will not answer now.
        if (e == QLocalSocket::ServerNotFoundError || e == QLocalSocket::ConnectionRefusedError
            || e == QLocalSocket::SocketResourceError)
            m_retry.start();
        else if (e == QLocalSocket::PeerClosedError)
            finish(false);
    });
}

void HandoverClient::send(const QStringList &files, const QString &path, int timeoutMs)
{
    m_path = path;
    m_message.clear();
    QDataStream out(&m_message, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << kMark << kVersion << files;
    if (m_path.isEmpty()) {
        QTimer::singleShot(0, this, [this] { finish(false); });
        return;
    }
    m_deadline.start(timeoutMs);
    tryConnect();
}

void HandoverClient::tryConnect()
{
    if (m_done)
        return;
    m_socket->abort();
    m_socket->connectToServer(m_path);
}

void HandoverClient::finish(bool delivered)
{
    if (m_done)
        return;
    m_done = true;
    m_retry.stop();
    m_deadline.stop();
    m_socket->abort();
    emit finished(delivered);
}
