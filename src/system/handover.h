#pragma once
// A second start of the program hands its files to the copy that runs and
// ends: over a local socket in the user's private runtime folder, beside the
// one-copy lock, so only the same user's copies reach each other. The copy
// that holds the lock listens; a start that finds the lock taken connects.
#include <QObject>
#include <QStringList>
#include <QTimer>

class QIODevice;
class QLocalServer;
class QLocalSocket;

// One start's message as it stands in `device` so far: whole (its files in
// *files, the bytes taken), not yet whole (nothing taken), or no message of
// ours. What it names is checked against what the message can hold before
// anything is made for it.
enum class HandoverMessage { Complete, Incomplete, Refused };
HandoverMessage readHandoverMessage(QIODevice &device, QStringList *files);

// The socket's path in the private runtime folder; empty where there is no
// such folder (then no copy listens and a second start ends as before).
QString handoverPath();

// The running copy's end. Each start handed over gives one `handed`, with
// the files it named (absolute paths; none when it named none).
class HandoverServer : public QObject
{
    Q_OBJECT
public:
    explicit HandoverServer(QObject *parent = nullptr);
    ~HandoverServer() override;

    // Call only while holding the one-copy lock: a socket file left by a
    // copy that died is removed first. False when no socket could be made.
    bool listen(const QString &path = handoverPath());

signals:
    void handed(const QStringList &files);

private:
    void accept();
    void read(QLocalSocket *socket);
    void drop(QLocalSocket *socket);
    void peerGone();

    QLocalServer *m_server;
    int m_peers = 0;

public:
    // The connections being served now.
    int peers() const { return m_peers; }
};

// The second start's end. The running copy may still be starting and not
// listen yet: the connection is tried again for a while, on a timer.
class HandoverClient : public QObject
{
    Q_OBJECT
public:
    explicit HandoverClient(QObject *parent = nullptr);

    // Sends the files; `finished` tells whether the running copy took them.
    void send(const QStringList &files, const QString &path = handoverPath(), int timeoutMs = 5000);

signals:
    void finished(bool delivered);

private:
    void tryConnect();
    void finish(bool delivered);

    QLocalSocket *m_socket;
    QString m_path;
    QByteArray m_message;
    QTimer m_retry;
    QTimer m_deadline;
    bool m_done = false;
};
