// A second start's files reach the running copy over the local socket in
// the runtime folder; a copy that is not listening yet is waited for a
// while, one that never answers is not waited for forever, and nothing but
// a start of ours is taken for files.
#include "system/handover.h"
#include <QFile>
#include <QLocalSocket>
#include <memory>
#include <vector>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestHandover : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_cases = 0;
    // A socket path of its own for each case.
    QString freshPath() { return m_dir.filePath(QStringLiteral("s%1").arg(++m_cases)); }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void filesReachTheRunningCopy_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::newRow("none: only to the front") << QStringList{};
        QTest::newRow("one") << QStringList{"/home/op/a.bas"};
        QTest::newRow("several, names with spaces, Cyrillic and a line end")
            << QStringList{"/tmp/x y.bas", "/tmp/программа.bas", "/tmp/odd\nname.bas"};
    }

    void filesReachTheRunningCopy()
    {
        QFETCH(QStringList, files);
        const QString path = freshPath();
        HandoverServer server;
        QVERIFY(server.listen(path));
        QSignalSpy handed(&server, &HandoverServer::handed);

        HandoverClient client;
        QSignalSpy finished(&client, &HandoverClient::finished);
        client.send(files, path);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QCOMPARE(handed.size(), 1);
        QCOMPARE(handed.at(0).at(0).toStringList(), files);
    }

    // The first copy holds the lock but has not made its socket yet: the
    // second start tries again until it is there.
    void waitsForACopyStillStarting()
    {
        const QString path = freshPath();
        HandoverClient client;
        QSignalSpy finished(&client, &HandoverClient::finished);
        client.send({QStringLiteral("/a.bas")}, path, 10000);
        HandoverServer server;
        QSignalSpy handed(&server, &HandoverServer::handed);
        QTimer::singleShot(300, &server, [&] { server.listen(path); });
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QCOMPARE(handed.size(), 1);
    }

    // No copy listens (an older one, or none with a socket): the start
    // gives up at its deadline.
    void givesUpWhenNobodyListens()
    {
        HandoverClient client;
        QSignalSpy finished(&client, &HandoverClient::finished);
        client.send({QStringLiteral("/a.bas")}, freshPath(), 300);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QCOMPARE(finished.at(0).at(0).toBool(), false);
    }

    // Where there is no runtime folder there is no path: nothing is tried.
    void noPathNoHandover()
    {
        HandoverClient client;
        QSignalSpy finished(&client, &HandoverClient::finished);
        client.send({}, QString());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        HandoverServer server;
        QVERIFY(!server.listen(QString()));
    }

    // A copy that died left its socket file behind; the next one, holding
    // the lock, takes the name over.
    void leftoverSocketFileReplaced()
    {
        const QString path = freshPath();
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        HandoverServer server;
        QVERIFY(server.listen(path));
        QSignalSpy handed(&server, &HandoverServer::handed);
        HandoverClient client;
        client.send({}, path);
        QTRY_COMPARE_WITH_TIMEOUT(handed.size(), 1, 10000);
    }

    // Whatever else connects is not taken for files, and the copy goes on
    // taking real ones.
    void strangersAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("text") << QByteArray("hello\n");
        QTest::newRow("wrong mark") << QByteArray::fromHex("0000000100000001ffffffff");
        QTest::newRow("right mark, other version") << QByteArray::fromHex("4f53544800000009ffffffff");
    }

    void strangersAreRefused()
    {
        QFETCH(QByteArray, bytes);
        const QString path = freshPath();
        HandoverServer server;
        QVERIFY(server.listen(path));
        QSignalSpy handed(&server, &HandoverServer::handed);

        QLocalSocket stranger;
        stranger.connectToServer(path);
        QVERIFY(stranger.waitForConnected(5000));
        stranger.write(bytes);
        QTRY_COMPARE_WITH_TIMEOUT(stranger.state(), QLocalSocket::UnconnectedState, 10000);
        QCOMPARE(handed.size(), 0);

        HandoverClient client;
        client.send({QStringLiteral("/b.bas")}, path);
        QTRY_COMPARE_WITH_TIMEOUT(handed.size(), 1, 10000);
        QCOMPARE(handed.at(0).at(0).toStringList(), QStringList{QStringLiteral("/b.bas")});
    }

    // Many peers at once, each sending most of a megabyte and never the
    // rest: only a few are served at a time, none holds more than one
    // message, all are let go when they close, and a real start still gets
    // through afterwards.
    void halfMessagesByTheHundred()
    {
        const QString path = freshPath();
        HandoverServer server;
        QVERIFY(server.listen(path));
        QSignalSpy handed(&server, &HandoverServer::handed);
        // A message whose list says one name of nearly a megabyte.
        QByteArray half = QByteArray::fromHex("4f5354480000000100000001") + QByteArray::fromHex("000ffffe");
        half += QByteArray(512 * 1024, 'a');
        std::vector<std::unique_ptr<QLocalSocket>> peers;
        int mostServed = 0;
        for (int i = 0; i < 200; ++i) {
            auto peer = std::make_unique<QLocalSocket>();
            peer->connectToServer(path);
            if (peer->waitForConnected(1000)) {
                peer->write(half);
                peer->flush();
            }
            peers.push_back(std::move(peer));
            QCoreApplication::processEvents();
            mostServed = qMax(mostServed, server.peers());
        }
        QTRY_VERIFY_WITH_TIMEOUT(server.peers() > 0, 5000);
        QVERIFY2(mostServed <= 8, qPrintable(QString::number(mostServed)));
        for (auto &peer : peers)
            peer->abort();
        peers.clear();
        QTRY_COMPARE_WITH_TIMEOUT(server.peers(), 0, 10000);
        QCOMPARE(handed.size(), 0);

        HandoverClient client;
        client.send({QStringLiteral("/c.bas")}, path);
        QTRY_COMPARE_WITH_TIMEOUT(handed.size(), 1, 10000);
    }

    // A peer that fills what it may send without finishing a message is
    // let go at once, not after the timeout.
    void overlongMessageIsCutOff()
    {
        const QString path = freshPath();
        HandoverServer server;
        QVERIFY(server.listen(path));
        QLocalSocket peer;
        peer.connectToServer(path);
        QVERIFY(peer.waitForConnected(5000));
        peer.write(QByteArray::fromHex("4f53544800000001000000010010000000"));
        peer.write(QByteArray(2 << 20, 'a'));
        QTRY_COMPARE_WITH_TIMEOUT(peer.state(), QLocalSocket::UnconnectedState, 4000);
        QTRY_COMPARE_WITH_TIMEOUT(server.peers(), 0, 4000);
    }

    // The socket lies in the runtime folder, beside the lock.
    void pathInTheRuntimeFolder()
    {
        const bool wasSet = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        const QByteArray before = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
        const QString path = handoverPath();
        if (wasSet)
            qputenv("XDG_RUNTIME_DIR", before);
        else
            qunsetenv("XDG_RUNTIME_DIR");
        QCOMPARE(path, m_dir.filePath(QStringLiteral("ostrelk.socket")));
    }
};

QTEST_MAIN(TestHandover)
#include "tst_handover.moc"
