// Each command of ostrelk-cli against the simulator, as a shell runs it:
// the exit code, what it prints, and what the controller received.
#include "clirun.h"
#include "ser2netpeer.h"
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

// Starts the built tool as a separate process against a simulated controller and checks both ends:
// exit code and streams on one side, the bytes that arrived on the other. Each test, and each row
// of a table, starts simulators of its own, so a program stored by one is not seen by the next.
// What the tests share is the temporary folder, where they write the files the tool reads. Within
// a test the order of runs matters, since later commands read back what earlier ones stored. The
// network test puts a ser2net server between the tool and the simulator.
class TestCliCommands : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void commands_data();
    void commands();
    void refusedFilesSendNothing_data();
    void refusedFilesSendNothing();
    void uploadThenVerifyAndList();
    void jsonParsedBack();
    void portFromTheSettingsFile();
    void throughSer2net_data();
    void throughSer2net();

private:
    // Removed with its contents when the test object is destroyed.
    QTemporaryDir m_dir;
};

// Qt Test runs this before the other slots and runs none of them if it fails, so a tool that was
// not built shows up as one clear failure.
void TestCliCommands::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(QFileInfo(cliProgram()).isExecutable(), qPrintable(cliProgram()));
}

void TestCliCommands::commands_data()
{
    QTest::addColumn<QByteArray>("program"); // in the controller before
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<QByteArray>("received"); // after the bytes that put the program in

    QTest::newRow("exec") << QByteArray() << QStringList{"exec", "print 6*7"} << 0 << QByteArray("42\n")
                          << QByteArray() << QByteArray("print 6*7\r");
    // The text is sent in code page 866, where the two letters are A4 and A0, and the answer is
    // printed as UTF-8.
    QTest::newRow("exec in cyrillic") << QByteArray() << QStringList{"exec", "print \"да\""} << 0
                                      << QByteArray("да\n") << QByteArray() << QByteArray("print \"\xA4\xA0\"\r");
    // The controller's answer still goes to standard output; the refusal with its line goes to
    // standard error and makes the exit code 1.
    QTest::newRow("exec refused line") << QByteArray() << QStringList{"exec", "70000 print 1"} << 1
                                       << QByteArray("Bad line number\n")
                                       << QByteArray("line 1 refused: 70000 print 1 -> Bad line number")
                                       << QByteArray("70000 print 1\r");
    QTest::newRow("run") << QByteArray("10 print 5\r") << QStringList{"run"} << 0 << QByteArray("run sent\n")
                         << QByteArray() << QByteArray("run\r");
    // Stopping is the single byte 0x03, with no carriage return after it.
    QTest::newRow("stop") << QByteArray() << QStringList{"stop"} << 0 << QByteArray("stopped, at its prompt\n")
                          << QByteArray() << QByteArray("\x03");
    // The lines are entered as 20, then 10, and come back in number order. The program goes to
    // standard output and the summary to standard error.
    QTest::newRow("list") << QByteArray("20 end\r10 print 1\r") << QStringList{"list"} << 0
                          << QByteArray("10 print 1\r\n20 end\r\n") << QByteArray("a program of 2 lines")
                          << QByteArray("list\r");
    // The controller receives nothing but "list": verifying reads the program and does not change
    // it.
    QTest::newRow("verify same") << QByteArray("10 print 1\r20 end\r")
                                 << QStringList{"verify", "%dir/same.bas"} << 0 << QByteArray("the same as")
                                 << QByteArray() << QByteArray("list\r");
    QTest::newRow("verify different") << QByteArray("10 print 2\r20 end\r30 stop\r")
                                      << QStringList{"verify", "%dir/same.bas"} << 1
                                      << QByteArray("line 10 differs: file: 10 print 1 | controller: 10 print 2\n"
                                                    "line 30 only in the controller: 30 stop\n")
                                      << QByteArray("2 lines differ") << QByteArray("list\r");
    // The refused line is number 3 because the blank second line is counted, though it is not
    // sent. The comment is cut from its semicolon on, leaving the blank before it, and sending
    // goes on after the refusal. The literal is split after \x03 because a hex escape takes in the
    // digits that follow it, here the 10 of the line number.
    QTest::newRow("upload with a refused line")
        << QByteArray() << QStringList{"upload", "%dir/refused.bas"} << 1 << QByteArray()
        << QByteArray("line 3 refused: 70000 print 2 -> Bad line number\n")
        << QByteArray("\x03" "10 print 1 \r70000 print 2\r20 end\r");
}

// Puts the row's program into a new simulator, runs the command once and checks what came out and
// what went in.
void TestCliCommands::commands()
{
    QFETCH(QByteArray, program);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QFETCH(QByteArray, received);
    writeFile(m_dir.filePath("same.bas"), "10 print 1\n20 end\n");
    writeFile(m_dir.filePath("refused.bas"), "10 print 1 ; the first\n\n70000 print 2\n20 end\n");
    // The rows write %dir for the temporary folder; it is replaced here, in this row's own copy of
    // the arguments.
    for (QString &a : arguments)
        a.replace(QStringLiteral("%dir"), m_dir.path());

    SimPeer sim;
    // receivedBytes() reads the transcript, so the simulator has to be started with one.
    QVERIFY2(sim.start({}, SimPeer::WithTranscript), qPrintable(sim.errorString()));
    if (!program.isEmpty()) {
        // The program ends in a carriage return, so the split leaves an empty last piece: "10
        // print 5\r" gives "10 print 5" and an empty one. Dropped, or it would be sent as an exec
        // of its own.
        QList<QByteArray> lines = program.split('\r');
        lines.removeLast();
        for (const QByteArray &line : lines) {
            const CliRun put = runCli({"--port", sim.linkPath(), "exec", QString::fromLatin1(line)});
            QCOMPARE(put.exitCode, 0);
        }
    }
    // Marks where the setup ends, so the comparison below sees the bytes of the tested command
    // alone.
    const qsizetype before = receivedBytes(sim).size();
    const CliRun r = runCli(QStringList{"--port", sim.linkPath()} + arguments);
    // Checked before the exit code, which means nothing after a crash.
    QVERIFY2(!r.crashed, r.err.constData());
    QVERIFY2(r.exitCode == exitCode, (QByteArray::number(r.exitCode) + ": " + r.out + r.err).constData());
    QVERIFY2(r.out.contains(out), r.out.constData());
    QVERIFY2(r.err.contains(err), r.err.constData());
    // Retries for up to 5 seconds, so bytes that are recorded after the tool has exited still
    // count.
    QTRY_COMPARE_WITH_TIMEOUT(receivedBytes(sim).mid(before), received, 5000);
}

void TestCliCommands::refusedFilesSendNothing_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("err");
    // The message names the first refused byte, 0x01, though another follows it.
    QTest::newRow("binary") << QByteArray("10 print 1\n\x01\x02\x00\n") << QByteArray("байт 0x01");
    // Cyrillic makes it UTF-8; the euro sign has no byte in 866.
    QTest::newRow("character 866 lacks") << QByteArray("10 print \"Ток \xE2\x82\xAC\"\n") << QByteArray("€");
    // Plain ASCII throughout, so it has to be refused for its format and not for a character.
    QTest::newRow("rich text") << QByteArray("{\\rtf1 10 print 1}") << QByteArray("Rich Text");
}

void TestCliCommands::refusedFilesSendNothing()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, err);
    SimPeer sim;
    QVERIFY2(sim.start({}, SimPeer::WithTranscript), qPrintable(sim.errorString()));
    const QString path = writeFile(m_dir.filePath("refused-file.bas"), file);
    // Both commands run against the same simulator, so the check after the loop covers the two
    // together.
    for (const char *command : {"upload", "verify"}) {
        const CliRun r = runCli({"--port", sim.linkPath(), command, path});
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(err), r.err.constData());
        QVERIFY2(r.err.contains("Ничего не отправлено"), r.err.constData());
    }
    // Not even the 0x03 that begins an upload may arrive: the file is checked before anything is
    // sent.
    QCOMPARE(receivedBytes(sim), QByteArray());
}

// A round trip in which each step needs the one before: upload a file, verify it, list it to a
// second file and verify that one.
void TestCliCommands::uploadThenVerifyAndList()
{
    SimPeer sim;
    QVERIFY2(sim.start({}, SimPeer::WithTranscript), qPrintable(sim.errorString()));
    // UTF-8 as an editor saves it; the controller gets 866.
    const QByteArray program = programText(120) + "1300 print \"Ток в норме\"\n";
    const QString path = writeFile(m_dir.filePath("program.bas"), program);
    CliRun r = runCli({"--port", sim.linkPath(), "upload", path});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.contains("uploaded, 121 of 121 lines sent"), r.out.constData());
    QVERIFY(receivedBytes(sim).contains("1300 print \"\x92\xAE\xAA \xA2 \xAD\xAE\xE0\xAC\xA5\"\r"));
    // Every tenth generated line carries this word in a comment, 12 of them here.
    QVERIFY(!receivedBytes(sim).contains("checkpoint"));

    // The file still has its comments and the controller does not, so the comparison must not
    // count a cut comment as a difference.
    r = runCli({"--port", sim.linkPath(), "verify", path});
    QVERIFY2(r.exitCode == 0, r.out + r.err);

    const QString listed = m_dir.filePath("listed.bas");
    r = runCli({"--port", sim.linkPath(), "list", listed});
    QCOMPARE(r.exitCode, 0);
    // With a file name given, the summary is on standard output; without one, as in the list row
    // above, it is on standard error.
    QVERIFY2(r.out.contains("a program of 121 lines, saved to"), r.out.constData());
    QFile saved(listed);
    // Opened without the Text flag, which could translate the line ends checked below.
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    // As the window saves it: the controller's bytes, CR LF, 866.
    QVERIFY(bytes.startsWith("10 let v1 = 1 * 3\r\n"));
    QVERIFY(bytes.endsWith("1300 print \"\x92\xAE\xAA \xA2 \xAD\xAE\xE0\xAC\xA5\"\r\n"));
    // And what was listed verifies against itself.
    r = runCli({"--port", sim.linkPath(), "verify", listed});
    // This file is in 866 with CR LF, the uploaded one in UTF-8 with LF, so verify has to read
    // both.
    QCOMPARE(r.exitCode, 0);
}

void TestCliCommands::jsonParsedBack()
{
    SimPeer a;
    SimPeer b;
    QVERIFY2(a.start(), qPrintable(a.errorString()));
    QVERIFY2(b.start(), qPrintable(b.errorString()));
    const QString path = writeFile(m_dir.filePath("json.bas"), "10 print 1\n70000 print 2\n20 end\n");
    // One run serves both ports, and its exit code is 1 because both report a refused line.
    CliRun r = runCli({"--json", "--port", a.linkPath(), "--port", b.linkPath(), "upload", path});
    QCOMPARE(r.exitCode, 1);
    QList<QJsonObject> objects = r.jsonObjects();
    // jsonObjects() returns an empty list if any line is not a JSON object, so this also fails on
    // stray text in the output.
    QCOMPARE(objects.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QJsonObject &o = objects[i];
        QCOMPARE(o["port"].toString(), (i == 0 ? a : b).linkPath());
        QCOMPARE(o["command"].toString(), QStringLiteral("upload"));
        QCOMPARE(o["outcome"].toString(), QStringLiteral("rejected"));
        QCOMPARE(o["exitCode"].toInt(), 1);
        // The count includes the refused line: three sent, one of them rejected.
        QCOMPARE(o["linesSent"].toInt(), 3);
        QCOMPARE(o["total"].toInt(), 3);
        const QJsonArray rejected = o["rejected"].toArray();
        QCOMPARE(rejected.size(), 1);
        QCOMPARE(rejected[0].toObject()["fileLine"].toInt(), 2);
        QCOMPARE(rejected[0].toObject()["line"].toString(), QStringLiteral("70000 print 2"));
        QCOMPARE(rejected[0].toObject()["answer"].toString(), QStringLiteral("Bad line number"));
    }
    // The controller still holds 10 and 20 from the upload above, as the refused line was not
    // stored. The new file changes 20 alone, so one difference is expected.
    writeFile(path, "10 print 1\n20 stop\n");
    r = runCli({"--json", "--port", a.linkPath(), "verify", path});
    QCOMPARE(r.exitCode, 1);
    objects = r.jsonObjects();
    QCOMPARE(objects.size(), 1);
    QCOMPARE(objects[0]["outcome"].toString(), QStringLiteral("different"));
    const QJsonArray differences = objects[0]["differences"].toArray();
    QCOMPARE(differences.size(), 1);
    QCOMPARE(differences[0].toObject()["number"].toInt(), 20);
    QCOMPARE(differences[0].toObject()["file"].toString(), QStringLiteral("20 stop"));
    QCOMPARE(differences[0].toObject()["controller"].toString(), QStringLiteral("20 end"));

    r = runCli({"--json", "--port", a.linkPath(), "exec", "print 2+2"});
    QCOMPARE(r.exitCode, 0);
    // value(0) gives an empty object when the list is empty, so a failed run ends in a failed
    // comparison and not in an index out of range.
    QCOMPARE(r.jsonObjects().value(0)["answer"].toArray(), QJsonArray{QStringLiteral("4")});
}

void TestCliCommands::portFromTheSettingsFile()
{
    // The window's settings file lies next to the window's program: a copy
    // of the tool in a folder of its own finds the one written there.
    SimPeer sim;
    QVERIFY2(sim.start({}, SimPeer::WithTranscript), qPrintable(sim.errorString()));
    QTemporaryDir folder;
    const QString program = folder.filePath("ostrelk-cli");
    // QFile::copy() carries the permissions over, so the copy can be executed.
    QVERIFY(QFile::copy(cliProgram(), program));
    // Nom selects port 7 and the Ports section maps COM7 to the simulator, so a run without --port
    // and one naming COM7 reach the same device.
    const QByteArray ini = "[Comm]\r\nNom=7\r\nBaudRate=9600\r\n[Ports]\r\nCOM7=" + QFile::encodeName(sim.linkPath())
                           + "\r\n";
    const QString iniPath = writeFile(folder.filePath("ostrelk.ini"), ini);
    for (const QStringList &ports : {QStringList{}, QStringList{"--port", "COM7"}, QStringList{"--port", "com7"}}) {
        const CliRun r = runCli(ports + QStringList{"stop"}, 30000, program);
        QVERIFY2(r.exitCode == 0, r.out + r.err);
        // The port is reported as COM7 with its device, however it was spelled on the command
        // line.
        QVERIFY2(r.out.startsWith("COM7 (" + QFile::encodeName(sim.linkPath()) + "): stopped"), r.out.constData());
    }
    // A port the file does not map is refused with its name and reason.
    const CliRun r = runCli({"--port", "COM200", "stop"}, 30000, program);
    // A port that cannot be used gives 3, apart from the 2 for bad arguments and files.
    QCOMPARE(r.exitCode, 3);
    QVERIFY2(r.err.contains("COM200"), r.err.constData());
    QVERIFY2(runCli({"--help"}, 30000, program).out.contains(QFile::encodeName(iniPath)), "--help names the file");
    // Read, never written.
    QFile file(iniPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Compared byte for byte after all the runs, line ends included.
    QCOMPARE(file.readAll(), ini);
}

void TestCliCommands::throughSer2net_data()
{
    QTest::addColumn<int>("mode");
    // The mode is stored as an int, a type Qt Test knows without a declaration, and is cast back
    // in throughSer2net().
    QTest::newRow("raw tcp") << int(Ser2NetPeer::Raw);
    QTest::newRow("rfc2217") << int(Ser2NetPeer::Rfc2217);
}

void TestCliCommands::throughSer2net()
{
    QFETCH(int, mode);
    // Without ser2net on the machine the row is skipped, not failed.
    if (!Ser2NetPeer::available())
        QSKIP("ser2net is not installed");
    SimPeer sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    // Declared after the simulator and so destroyed before it: the server lets go of the link
    // while it still exists.
    Ser2NetPeer server;
    QVERIFY2(server.start(sim.linkPath(), Ser2NetPeer::Mode(mode)), qPrintable(server.errorString()));
    const QString path = writeFile(m_dir.filePath("net.bas"), programText(40));
    CliRun r = runCli({"--port", server.location(), "upload", path});
    QVERIFY2(r.exitCode == 0, r.out + r.err);
    r = runCli({"--port", server.location(), "verify", path});
    QVERIFY2(r.exitCode == 0, r.out + r.err);
    // Runs the uploaded program so that its variables are set for the next command.
    r = runCli({"--port", server.location(), "exec", "run"});
    QVERIFY2(r.exitCode == 0, r.out + r.err);
    r = runCli({"--port", server.location(), "exec", "print v7"});
    QCOMPARE(r.out, QByteArray("21\n"));
}

QTEST_GUILESS_MAIN(TestCliCommands)
#include "tst_cli_commands.moc"
