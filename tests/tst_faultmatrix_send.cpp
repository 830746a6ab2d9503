// The fault matrix for the exchanges that send: a typed command and an
// upload from the open dialog. Each row is one misbehaviour of the
// controller; the exchange must end in time, say what happened, give the
// window back, send nothing after a failure but what the failure handling
// sends on purpose, and leave the terminal working once the fault is gone.
#include "faultcell.h"
#include "loader/uploadsources.h"
#include <QFile>
#include <QTest>

using namespace faultmatrix;

namespace {
const QString kDone = QStringLiteral("Загрузка успешно окончена");

QString leftOver(const QString &reason, int lines)
{
    return QStringLiteral("%1. Осталось строк: %2 - их загрузит \"Продолжить загрузку\"").arg(reason).arg(lines);
}
} // namespace

class TestFaultMatrixSend : public QObject
{
    Q_OBJECT
private slots:
    void typedCommand_data();
    void typedCommand();
    void upload_data();
    void upload();
};

void TestFaultMatrixSend::typedCommand_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("status");     // after the exchange
    QTest::addColumn<QStringList>("screen"); // its last lines once it is over
    QTest::addColumn<QByteArray>("read");    // all the controller read before the fault was lifted

    // "PRINT 2+3" and CR: bytes 1 to 10; the faults by count strike the third, "I".
    const QByteArray all = "PRINT 2+3\r";
    const QStringList answered{"PRINT 2+3", "5", "", ">"};
    // A command does not wait for the prompt: slow or missing prompts do it no harm.
    // A line that fails half typed is followed by one stop byte, which drops it.
    QTest::newRow("silent") << "silent" << kNoAnswer << QStringList{} << QByteArray("P\x03");
    QTest::newRow("no prompt") << "no-prompt" << "PRINT 2+3" << QStringList{"PRINT 2+3", "5"} << all;
    QTest::newRow("split prompt") << "split-prompt=300" << "PRINT 2+3" << answered << all;
    QTest::newRow("prompt delay") << "prompt-delay=600" << "PRINT 2+3" << answered << all;
    QTest::newRow("echo dropped") << "drop-echo=3" << kNoAnswer << QStringList{} << QByteArray("PRI\x03");
    // The echo is not checked for a command; the controller got it right.
    QTest::newRow("echo garbled") << "garble-echo=3" << "PRINT 2+3" << QStringList{"PRHNT 2+3", "5", "", ">"} << all;
    QTest::newRow("hang-up") << "hangup-after=3" << kPortLost << QStringList{} << QByteArray("PRI");
    QTest::newRow("unplug") << "unplug=3,300" << kPortLost << QStringList{} << QByteArray("PRI");
}

void TestFaultMatrixSend::typedCommand()
{
    QFETCH(QString, fault);
    QFETCH(QString, status);
    QFETCH(QStringList, screen);
    QFETCH(QByteArray, read);
    FaultCell cell(fault);
    QVERIFY2(cell.started(), qPrintable(cell.error()));
    Rig &rig = cell.rig();

    auto shown = [&] {
        const QStringList s = rig.screen();
        return screen.isEmpty() ? !rig.session().busy() : s.mid(s.size() - screen.size()) == screen;
    };
    QVERIFY2(cell.within([&] { rig.enter(QStringLiteral("print 2+3")); }, shown), qPrintable(cell.error()));
    QCOMPARE(rig.status(), cell.expected(status));
    QVERIFY(rig.dialogs.messages.isEmpty());
    QString why;
    QVERIFY2(cell.recovers(read, &why), qPrintable(why));
}

void TestFaultMatrixSend::upload_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QByteArray>("read");

    // The stop byte is byte 1, "10 A=1" and its CR 2 to 8, "20 B=2" and its
    // CR 9 to 15: the faults by count strike the second line's blank, byte 11.
    const QByteArray all = "\x03" "10 A=1\r20 B=2\r";
    QTest::newRow("silent") << "silent" << leftOver(kNoAnswer, 2) << QByteArray("\x03");
    QTest::newRow("no prompt") << "no-prompt" << leftOver(kNoAnswer, 2) << QByteArray("\x03");
    // The upload collects what comes, so a prompt in two pieces is still one.
    QTest::newRow("split prompt") << "split-prompt=300" << kDone << all;
    QTest::newRow("prompt delay") << "prompt-delay=600" << leftOver(kNoAnswer, 2) << QByteArray("\x03");
    // Broken in the middle of a line: one stop byte, on purpose, so the
    // controller drops the half line.
    QTest::newRow("echo dropped") << "drop-echo=11" << leftOver(kNoAnswer, 1) << QByteArray("\x03" "10 A=1\r20 \x03");
    QTest::newRow("echo garbled") << "garble-echo=11" << leftOver(kEchoWrong, 1) << QByteArray("\x03" "10 A=1\r20 B=2\x03");
    // With the line gone, nothing can be sent at all.
    QTest::newRow("hang-up") << "hangup-after=11" << leftOver(kPortLost, 1) << QByteArray("\x03" "10 A=1\r20 ");
    QTest::newRow("unplug") << "unplug=11,300" << leftOver(kPortLost, 1) << QByteArray("\x03" "10 A=1\r20 ");
}

void TestFaultMatrixSend::upload()
{
    QFETCH(QString, fault);
    QFETCH(QString, status);
    QFETCH(QByteArray, read);
    FaultCell cell(fault);
    QVERIFY2(cell.started(), qPrintable(cell.error()));
    Rig &rig = cell.rig();
    const QString path = rig.path(QStringLiteral("two.bas"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("10 A=1\r\n20 B=2\r\n");
    }

    rig.dialogs.openAnswers << path;
    QVERIFY2(cell.within([&] { rig.trigger(QStringLiteral("pmLoadFile")); },
                         [&] { return !rig.session().busy(); }),
             qPrintable(cell.error()));
    QCOMPARE(rig.status(), cell.expected(status));
    // A failed upload is also told in a box.
    QCOMPARE(rig.dialogs.messages, status == kDone ? QStringList() : QStringList{kUploadEndedEarly});
    QString why;
    QVERIFY2(cell.recovers(read, &why), qPrintable(why));
}

QTEST_MAIN(TestFaultMatrixSend)
#include "tst_faultmatrix_send.moc"
