// The viewer's upload and the program listing against the controller
// simulator over a pseudo-terminal, through the real QSerialPort.
#include "rig.h"
#include "testfiles.h"
#include "simpeer.h"
#include "text/codepage.h"
#include "ui/screen.h"
#include <QAction>
#include <QFile>
#include <QTest>
#include <QTextEdit>

namespace {
const QString kDone = QStringLiteral("Загрузка успешно окончена");

void trigger(Rig &rig, const char *item)
{
    rig.trigger(QString::fromLatin1(item));
}

// The file into the viewer (the first time through "Просмотр", later
// through "Открыть файл"), then "Загрузить".
void uploadThroughTheViewer(Rig &rig, const QString &path)
{
    rig.dialogs.openAnswers << path;
    trigger(rig, rig.ui().viewer->document()->isEmpty() ? "pmVievFile" : "pmViev_Close");
    trigger(rig, "pmViev_LoadFile");
}

// Lists the controller's program and saves it as `path`.
void listInto(Rig &rig, const QString &path)
{
    rig.dialogs.saveAnswers << path;
    trigger(rig, "SaveProgrAs");
}
} // namespace

class TestE2eViewer : public QObject
{
    Q_OBJECT
private slots:
    void viewerTextReachesTheControllerByteForByte();
    void longProgramListedSavedAndUploadedAgain();
};

void TestE2eViewer::viewerTextReachesTheControllerByteForByte()
{
    SimPeer sim;
    QVERIFY2(sim.start({}, SimPeer::WithTranscript), qPrintable(sim.errorString()));
    Rig rig(Rig::Options{.realPortPath = sim.linkPath()});
    QVERIFY(rig.ctx().port.isOpen());

    // "Привет" and a box ("╔═╗", "│─┘") in code page 866.
    const QByteArray line1 = "10 PRINT \"\x8F\xE0\xA8\xA2\xA5\xE2 \xC9\xCD\xBB\"";
    const QByteArray line2 = "20 REM \xB3\xC4\xD9 \xE0\xA5\xAC";
    const QByteArray file = line1 + "\r\n" + line2 + "\r\n";
    uploadThroughTheViewer(rig, writeFile(rig.path("box.bas"), file));
    QCOMPARE(rig.ui().viewer->toPlainText(),
             QStringLiteral("10 PRINT \"Привет ╔═╗\"\n20 REM │─┘ рем\n"));
    QCOMPARE(rig.status(), kDone);
    QVERIFY(rig.dialogs.messages.isEmpty());

    QByteArray received;
    for (const SimPeer::Event &e : sim.transcript())
        if (e.in)
            received += e.bytes;
    QCOMPARE(received, "\x03" + line1 + "\r" + line2 + "\r");

    // The controller holds the same bytes: its listing saved is the file.
    listInto(rig, rig.path("listed.bas"));
    QCOMPARE(readFile(rig.path("listed.bas")), file);
    QCOMPARE(rig.screen().last(), QStringLiteral(">"));
    QVERIFY(rig.screen().first().startsWith(QStringLiteral("10 PRINT \"Привет ")));
}

void TestE2eViewer::longProgramListedSavedAndUploadedAgain()
{
    SimPeer sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    Rig rig(Rig::Options{.realPortPath = sim.linkPath()});
    QVERIFY(rig.ctx().port.isOpen());

    QByteArray program;
    for (int n = 1; n <= 3000; ++n)
        program += QByteArray::number(n) + " PRINT " + QByteArray::number(n * 7) + "\r\n";
    uploadThroughTheViewer(rig, writeFile(rig.path("long.bas"), program));
    QCOMPARE(rig.status(), kDone);

    // Far more than the screen holds, saved whole from the bytes received.
    rig.w().receivePath().setCapacity(500);
    listInto(rig, rig.path("first.bas"));
    QVERIFY(rig.screen().size() < 3000);
    QCOMPARE(readFile(rig.path("first.bas")), program);
    QCOMPARE(rig.screen().last(), QStringLiteral(">"));
    QVERIFY(rig.screen().at(rig.screen().size() - 3).startsWith(QStringLiteral("3000 PRINT ")));

    QVERIFY(rig.typeLine("new", {.awaitPrompt = true})->ok());
    listInto(rig, rig.path("empty.bas"));
    QCOMPARE(readFile(rig.path("empty.bas")), QByteArray());

    uploadThroughTheViewer(rig, rig.path("first.bas"));
    QCOMPARE(rig.status(), kDone);
    listInto(rig, rig.path("second.bas"));
    QCOMPARE(readFile(rig.path("second.bas")), program);
    QVERIFY(rig.dialogs.messages.isEmpty());
    QVERIFY(rig.dialogs.errors.isEmpty());
}

QTEST_MAIN(TestE2eViewer)
#include "tst_e2e_viewer.moc"
