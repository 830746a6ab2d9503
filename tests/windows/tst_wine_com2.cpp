// The Windows build against the controller simulator on COM2, under Wine:
// ./test.sh --windows starts korvex-sim, links Wine's dosdevices/com2 to its
// pseudo-terminal and names its transcript in OSTRELK_WINE_TRANSCRIPT. The
// port is opened as a Windows program opens it, by its name alone.
#include "rig.h"
#include <QFile>
#include <QTest>

namespace {
// What the simulator read, in order: the bytes of every "in" line of its
// transcript ("<microseconds> in <hex>").
QByteArray bytesReceived(const QString &transcript)
{
    QFile f(transcript);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray in;
    while (!f.atEnd()) {
        const QList<QByteArray> fields = f.readLine().trimmed().split(' ');
        if (fields.size() == 3 && fields[1] == "in")
            in += QByteArray::fromHex(fields[2]);
    }
    return in;
}
} // namespace

class TestWineCom2 : public QObject
{
    Q_OBJECT
private slots:
    void commandAnsweredAndProgramUploaded();
};

void TestWineCom2::commandAnsweredAndProgramUploaded()
{
    const QString transcript = qEnvironmentVariable("OSTRELK_WINE_TRANSCRIPT");
    if (transcript.isEmpty())
        QSKIP("needs the simulator on COM2, as ./test.sh --windows sets it up");
    Rig rig(Rig::Options{.realPortPath = QStringLiteral("COM2")});
    QVERIFY(rig.ctx().port.isOpen());
    QCOMPARE(rig.ctx().port.deviceName(), QStringLiteral("COM2"));

    rig.enter(QStringLiteral("print 6*7"));
    QTRY_COMPARE_WITH_TIMEOUT(rig.screen(), (QStringList{"PRINT 6*7", "42", "", ">"}), 10000);

    // Code page 866 text above 0x7F goes through as it is.
    const QList<QByteArray> program{"10 for i=1 to 3", "20 print i*i",
                                    "30 next i", "40 print \"\x8f\xe0\xa8\xa2\xa5\xe2\""};
    const QByteArray before = bytesReceived(transcript);
    const UploadResult result = rig.upload(program);
    QVERIFY2(result.done(), qPrintable(result.reason));
    QCOMPARE(result.sent, program.size());

    // Byte for byte: the stop byte that starts every upload, then each line
    // ended by CR, and nothing else.
    QByteArray expected("\x03");
    for (const QByteArray &line : program)
        expected += line + '\r';
    QTRY_COMPARE_WITH_TIMEOUT(bytesReceived(transcript).mid(before.size()), expected, 10000);

    rig.enter(QStringLiteral("run"));
    QTRY_VERIFY_WITH_TIMEOUT(rig.screen().contains(QStringLiteral("9")), 10000);
}

QTEST_MAIN(TestWineCom2)
#include "tst_wine_com2.moc"
