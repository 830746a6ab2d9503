// Program files named at the start, and a second start that hands its own
// to the copy that runs: the copy shows them in its viewer, comes to the
// front, and sends nothing; the second start ends with 0 and writes
// nothing. The running copy is this test's window; the second start is the
// built program, started as a desktop starts it.
#include "programrun.h"
#include "rig.h"
#include "testfiles.h"
#include "app/startfiles.h"
#include "system/handover.h"
#include "system/singleinstance.h"
#include "ui/screen.h"
#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

namespace {
const QString kViewing = QStringLiteral("Просмотр файла ");
// "10 PRINT "Привет"" in code page 866, as programs are stored.
const QByteArray kProgram = "10 PRINT \"\x8F\xE0\xA8\xA2\xA5\xE2\"\r\n20 END\r\n";
const QString kShown = QStringLiteral("10 PRINT \"Привет\"\n20 END\n");

QStringList contentsOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}
} // namespace

class TestSecondStart : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    ProgramRun m_run{m_dir.path()};
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // The built program as a second start: it finds the lock taken.
    void secondStart(const QStringList &arguments)
    {
        const auto p = m_run.start(path(QStringLiteral("second")), arguments);
        QVERIFY(p->waitForStarted(20000));
        QTRY_VERIFY_WITH_TIMEOUT(p->state() == QProcess::NotRunning, 20000);
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 0);
        QCOMPARE(contentsOf(path(QStringLiteral("second"))), QStringList{QStringLiteral("ostrelk")});
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("config"))));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_run.install(path(QStringLiteral("second"))));
    }

    // Named on the command line of the first start.
    void startFilesShownNotSent()
    {
        Rig rig;
        const QString file = writeFile(rig.path(QStringLiteral("a.bas")), kProgram);
        const QByteArray sentBefore = rig.fake().sent;
        showProgramFiles(rig.w(), {file});
        QCOMPARE(rig.ui().viewer->toPlainText(), kShown);
        QVERIFY(rig.ui().viewer->isVisible());
        QCOMPARE(rig.ui().screenCaption->text(), kViewing + file);
        QCOMPARE(rig.fake().sent, sentBefore);
        QVERIFY(rig.dialogs.messages.isEmpty());
    }

    // A file that cannot be read is named in a box; the view stays.
    void unreadableFileNamed()
    {
        Rig rig;
        const QString missing = rig.path(QStringLiteral("none.bas"));
        showProgramFiles(rig.w(), {missing});
        QCOMPARE(rig.dialogs.messages.size(), 1);
        QVERIFY2(rig.dialogs.messages.at(0).contains(missing), qPrintable(rig.dialogs.messages.at(0)));
        QVERIFY(rig.ui().viewer->toPlainText().isEmpty());
        QVERIFY(!rig.ui().viewer->isVisible());
    }

    // Several: each in turn, the last stays.
    void lastFileStays()
    {
        Rig rig;
        const QString first = writeFile(rig.path(QStringLiteral("1.bas")), "10 A=1\r\n");
        const QString second = writeFile(rig.path(QStringLiteral("2.bas")), kProgram);
        showProgramFiles(rig.w(), {first, second});
        QCOMPARE(rig.ui().viewer->toPlainText(), kShown);
        QCOMPARE(rig.ui().screenCaption->text(), kViewing + second);
    }

    void secondStartHandsItsFileOver()
    {
        Rig rig;
        InstanceLock lock(m_run.lockPath());
        QVERIFY(lock.acquire());
        HandoverServer server;
        QVERIFY(server.listen(path(QStringLiteral("run/ostrelk.socket"))));
        acceptHandovers(server, rig.w());
        rig.w().showMinimized();
        const QByteArray sentBefore = rig.fake().sent;

        const QString file = writeFile(path(QStringLiteral("files/прог 1.bas")), kProgram);
        secondStart({file});
        QTRY_COMPARE_WITH_TIMEOUT(rig.ui().viewer->toPlainText(), kShown, 10000);
        QCOMPARE(rig.ui().screenCaption->text(), kViewing + file);
        QVERIFY(!rig.w().isMinimized());
        QCOMPARE(rig.fake().sent, sentBefore);
        QVERIFY(rig.dialogs.messages.isEmpty());
        // The keyboard is the viewer's at once: Esc goes back to the screen
        // without a click first.
        QTRY_COMPARE(rig.w().focusWidget(), static_cast<QWidget *>(rig.ui().viewer));
        QTest::keyClick(rig.w().focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!rig.ui().viewer->isVisible());
        QVERIFY(rig.ui().screen->isVisible());
    }

    // Without files the second start only brings the window forward; the
    // view stays as it was.
    void secondStartWithoutFilesBringsTheWindowForward()
    {
        Rig rig;
        InstanceLock lock(m_run.lockPath());
        QVERIFY(lock.acquire());
        HandoverServer server;
        QVERIFY(server.listen(path(QStringLiteral("run/ostrelk.socket"))));
        QSignalSpy handed(&server, &HandoverServer::handed);
        acceptHandovers(server, rig.w());
        rig.w().showMinimized();

        secondStart({});
        QCOMPARE(handed.size(), 1);
        QVERIFY(!rig.w().isMinimized());
        QVERIFY(!rig.ui().viewer->isVisible());
        QVERIFY(rig.dialogs.messages.isEmpty());
    }
};

QTEST_MAIN(TestSecondStart)
#include "tst_secondstart.moc"
