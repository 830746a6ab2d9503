// Requests of the system to end the program reach the event loop as one
// signal: also one that came before anybody listened, and several at once.
#include "system/termination.h"
#include <QSignalSpy>
#include <QTest>
#include <csignal>

class TestTermination : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(TerminationRequests::install()); }

    void requestBeforeTheLoopIsKept()
    {
        // Between the start of main and the event loop.
        QCOMPARE(::raise(SIGTERM), 0);
        TerminationRequests requests;
        QSignalSpy spy(&requests, &TerminationRequests::requested);
        QTRY_COMPARE(spy.count(), 1);
    }

    void severalAtOnceAreOneRequest()
    {
        TerminationRequests requests;
        QSignalSpy spy(&requests, &TerminationRequests::requested);
        for (int s : {SIGTERM, SIGHUP, SIGINT, SIGTERM})
            QCOMPARE(::raise(s), 0);
        QTRY_COMPARE(spy.count(), 1);
        // The pipe is empty again: the next request is a new one.
        QCOMPARE(::raise(SIGHUP), 0);
        QTRY_COMPARE(spy.count(), 2);
    }
};

QTEST_MAIN(TestTermination)
#include "tst_termination.moc"
