// ostrelk-cli's arguments, the comparison behind verify and the ports as
// the window names them: plain logic, no port opened.
#include "cli/arguments.h"
#include "cli/programcompare.h"
#include "cli/runsetup.h"
#include "clirun.h"
#include <QTest>

// Calls the argument parser, the run preparation and the program comparison directly, and starts
// the built tool just for the help, version and exit code cases. Slots with a _data partner are
// table-driven: Qt Test fills the table there and runs the slot of the same name once per row, and
// QFETCH picks the columns by name. The slots share no members, so one can run alone or in another
// order. Expected messages are written out in full in the usage table, so rewording one in the
// parser means changing its row here.
class TestCliArguments : public QObject
{
    Q_OBJECT
private slots:
    void usageErrors_data();
    void usageErrors();
    void valuesTaken();
    void portsResolved();
    void compare_data();
    void compare();
    void helpVersionAndUsageExitCodes_data();
    void helpVersionAndUsageExitCodes();
};

void TestCliArguments::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    // The lists hold no program name: the parser gets what follows it on the command line.
    QTest::newRow("nothing") << QStringList{} << "no command given";
    QTest::newRow("unknown command") << QStringList{"flash"} << "unknown command 'flash'";
    QTest::newRow("unknown option") << QStringList{"--speed", "9600", "run"} << "unknown option '--speed'";
    QTest::newRow("short unknown") << QStringList{"-x", "run"} << "unknown option '-x'";
    QTest::newRow("exec without text") << QStringList{"exec"} << "exec takes a TEXT";
    QTest::newRow("upload without file") << QStringList{"upload"} << "upload takes a FILE";
    QTest::newRow("run with argument") << QStringList{"run", "now"} << "run takes no argument, not 'now'";
    QTest::newRow("two files") << QStringList{"verify", "a", "b"} << "verify takes one argument, not 'b'";
    QTest::newRow("baud") << QStringList{"--baud", "fast", "run"} << "--baud takes a positive number, not 'fast'";
    // The value is attached with "=" here and stands as its own argument in the flow row below, so
    // both spellings reach a value check.
    QTest::newRow("parity") << QStringList{"--parity=mark", "run"} << "--parity takes none, even or odd, not 'mark'";
    QTest::newRow("flow") << QStringList{"--flow", "xonxoff", "run"} << "--flow takes none or rtscts, not 'xonxoff'";
    QTest::newRow("timeout") << QStringList{"--timeout", "0", "run"}
                             << "--timeout takes seconds from 0.05 to 3600, not '0'";
    QTest::newRow("value missing") << QStringList{"run", "--port"} << "--port takes a value";
    QTest::newRow("from zero") << QStringList{"upload", "p.bas", "--from", "0"}
                               << "--from takes a line number from 1, not '0'";
    // 3 is a valid line number, so this refusal can come only from pairing --from with verify.
    QTest::newRow("from without upload") << QStringList{"verify", "p.bas", "--from", "3"}
                                         << "--from goes with upload only";
    // The refusal comes from the parser itself, before prepareRun() looks at the port names.
    QTest::newRow("list of several") << QStringList{"--port", "COM1", "--port", "COM2", "list"}
                                     << "list reads one controller; verify checks several";
}

void TestCliArguments::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    QCOMPARE(parseCliArguments(arguments).error, error);
}

// One command line mixes both option spellings, repeats --port and puts --from after the command,
// to show that none of these disturbs the others.
void TestCliArguments::valuesTaken()
{
    const CliArguments a = parseCliArguments({"--port", "COM3", "--port=/dev/ttyUSB0", "--baud", "115200",
                                              "--parity", "even", "--flow=none", "--timeout", "0.5", "--json",
                                              "upload", "--from", "12", "prog.bas"});
    // Must come first: on failure it leaves the slot before the optional values below are
    // dereferenced.
    QVERIFY2(a.error.isEmpty(), qPrintable(a.error));
    QCOMPARE(a.ports, (QStringList{"COM3", "/dev/ttyUSB0"}));
    QCOMPARE(*a.baudRate, 115200);
    QCOMPARE(*a.parity, Parity::Even);
    QCOMPARE(*a.flow, StreamProtocol::None);
    // Seconds on the command line, milliseconds in the result: 0.5 becomes 500.
    QCOMPARE(a.timeoutMs, 500);
    QVERIFY(a.json);
    QCOMPARE(a.command, CliCommand::Upload);
    QCOMPARE(a.argument, QStringLiteral("prog.bas"));
    QCOMPARE(a.fromLine, 12);
    // After "--" a text that starts with a dash is the command's own.
    const CliArguments e = parseCliArguments({"exec", "--", "-5"});
    QVERIFY2(e.error.isEmpty(), qPrintable(e.error));
    QCOMPARE(e.argument, QStringLiteral("-5"));
}

// Follows a port from the command line or the settings to the device that would be opened. A
// target carries its own number, map and line settings, and portDevicePath() turns the first two
// into a path.
void TestCliArguments::portsResolved()
{
    PortSettings settings;
    settings.portNumber = 4;
    settings.portMap.insert(4, QStringLiteral("/dev/ttyACM7"));
    settings.line.baudRate = 9600;
    CliArguments a = parseCliArguments({"stop"});
    RunSetup s = prepareRun(a, settings);
    QVERIFY(s.error.isEmpty());
    QCOMPARE(s.targets.size(), 1);
    // With no --port the number comes from the settings: 4 gives the name COM4, and the map gives
    // its device.
    QCOMPARE(s.targets[0].name, QStringLiteral("COM4"));
    QCOMPARE(portDevicePath(s.targets[0].portNumber, s.targets[0].portMap), QStringLiteral("/dev/ttyACM7"));
    QCOMPARE(s.targets[0].line.baudRate, 9600);

    // The network location has no COM number of its own, yet it is found through the target's
    // number and map like a mapped port. The given 57600 replaces the 9600 of the settings.
    a = parseCliArguments({"--port", "com4", "--port", "tcp://10.0.0.5:4001", "--baud", "57600", "stop"});
    s = prepareRun(a, settings);
    QVERIFY(s.error.isEmpty());
    QCOMPARE(s.targets[0].name, QStringLiteral("COM4"));
    QCOMPARE(portDevicePath(s.targets[1].portNumber, s.targets[1].portMap), QStringLiteral("tcp://10.0.0.5:4001"));
    QCOMPARE(s.targets[1].line.baudRate, 57600);

    s = prepareRun(parseCliArguments({"--port", "COM0", "stop"}), settings);
    QCOMPARE(s.error, QStringLiteral("COM0: ports run from COM1 to COM255"));
    // The two names differ in case alone, so duplicates have to be looked for after the names are
    // brought to one form.
    s = prepareRun(parseCliArguments({"--port", "COM4", "--port", "com4", "stop"}), settings);
    QCOMPARE(s.error, QStringLiteral("COM4 is named twice"));
    // A character 866 lacks is refused before any port opens.
    s = prepareRun(parseCliArguments({"exec", QStringLiteral("print \"€\"")}), settings);
    QVERIFY(!s.error.isEmpty());
}

void TestCliArguments::compare_data()
{
    using Lines = QList<QByteArray>;
    // QFETCH needs the type a column was added with; Lines is an alias of the QList<QByteArray>
    // that compare() fetches.
    QTest::addColumn<Lines>("file");
    QTest::addColumn<Lines>("listed");
    QTest::addColumn<QList<int>>("differing");
    QTest::newRow("same") << Lines{"10 print 1", "20 end"} << Lines{"10 print 1", "20 end"} << QList<int>{};
    QTest::newRow("latin case and end blanks") << Lines{"10 PRINT 1  "} << Lines{"10 print 1"} << QList<int>{};
    QTest::newRow("order of the file does not count")
        << Lines{"20 end", "10 print 1"} << Lines{"10 print 1", "20 end"} << QList<int>{};
    // Lines without a number are dropped from the file's side; in the listing such a line counts
    // as a difference, as the last row shows.
    QTest::newRow("direct commands are not stored")
        << Lines{"new", "10 print 1", "run"} << Lines{"10 print 1"} << QList<int>{};
    // Taken in order: 10 is replaced by "10 print 2", 20 is stored and then deleted by the bare
    // "20", so one line is left to compare.
    QTest::newRow("a later line replaces, a bare number deletes")
        << Lines{"10 print 1", "20 x", "10 print 2", "20"} << Lines{"10 print 2"} << QList<int>{};
    QTest::newRow("changed") << Lines{"10 print 1", "20 end"} << Lines{"10 print 2", "20 end"} << QList<int>{10};
    // 20 is missing from the listing and 15 from the file. The result is in number order,
    // whichever side a line came from.
    QTest::newRow("missing and extra")
        << Lines{"10 print 1", "20 end"} << Lines{"10 print 1", "15 stop"} << QList<int>{15, 20};
    // Text without a line number is reported under 0.
    QTest::newRow("stray text in the listing") << Lines{"10 a"} << Lines{"10 a", "garbage"} << QList<int>{0};
}

// Compares the numbers of the differences and their order, not the texts that go with them.
void TestCliArguments::compare()
{
    QFETCH(QList<QByteArray>, file);
    QFETCH(QList<QByteArray>, listed);
    QFETCH(QList<int>, differing);
    QList<int> numbers;
    for (const LineDifference &d : compareProgram(file, listed))
        numbers << d.number;
    QCOMPARE(numbers, differing);
}

void TestCliArguments::helpVersionAndUsageExitCodes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    // The texts are fragments to be found in the output, and an empty cell matches whatever that
    // stream holds.
    QTest::newRow("help") << QStringList{"--help"} << 0 << QByteArray("Usage: ostrelk-cli") << QByteArray();
    QTest::newRow("help wins over a fault") << QStringList{"-h", "flash"} << 0 << QByteArray("Exit codes:")
                                            << QByteArray();
    QTest::newRow("version") << QStringList{"--version"} << 0 << QByteArray("ostrelk-cli ") << QByteArray();
    QTest::newRow("usage") << QStringList{"flash"} << 2 << QByteArray()
                           << QByteArray("ostrelk-cli: unknown command 'flash'\nTry 'ostrelk-cli --help'");
    // Neither the port nor the file exists. Exit code 2 and the file's name in the message show
    // that the file is dealt with before the port is opened.
    QTest::newRow("missing file") << QStringList{"--port", "/nonexistent", "upload", "/nonexistent.bas"} << 2
                                  << QByteArray() << QByteArray("/nonexistent.bas");
}

// Goes through runCli(), so the tool must be built and be found by cliProgram(); the bound is 30
// seconds.
void TestCliArguments::helpVersionAndUsageExitCodes()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    const CliRun r = runCli(arguments, 30000);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.out.startsWith(out) || r.out.contains(out), r.out.constData());
    QVERIFY2(r.err.contains(err), r.err.constData());
}

// Supplies a QCoreApplication, which cliProgram() needs to find its folder, and no display. The
// moc file is included after the class because the class is declared in this source file.
QTEST_GUILESS_MAIN(TestCliArguments)
#include "tst_cli_arguments.moc"
