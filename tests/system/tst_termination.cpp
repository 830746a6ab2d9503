// Requests of the system to end the program reach the event loop as one
// signal: also one that came before anybody listened, and several at once.
#include "system/termination.h"
#include <QSignalSpy>
#include <QTest>
#include <QElapsedTimer>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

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

    // A process whose loop never comes round again (stuck in a read, busy
    // for minutes) still ends after the limit, counted from the signal.
    void endsWithinTheLimitWhateverTheLoopDoes()
    {
        QElapsedTimer took;
        took.start();
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            TerminationRequests::endWithin(300);
            ::raise(SIGTERM);
            for (;;)
                ::pause();
        }
        int status = 0;
        pid_t done = 0;
        while ((done = ::waitpid(child, &status, WNOHANG)) == 0 && took.elapsed() < 10000)
            QTest::qSleep(10);
        if (done == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            QFAIL("the process did not end");
        }
        qInfo("ended %lld ms after the request", took.elapsed());
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 1);
        QVERIFY(took.elapsed() >= 300);
    }
};

QTEST_MAIN(TestTermination)
#include "tst_termination.moc"
