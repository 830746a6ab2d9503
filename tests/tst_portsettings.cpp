// The program-file folder, the line parameters through the dialog seam, and
// how port failures are reported outside the port dialog.
#include "rig.h"
#include "serial/errors.h"
#include "system/inifile.h"
#include "system/ostrelkerror.h"
#include "ui/portcommands.h"
#include "ui/portnumberdialog.h"
#include "ui/statusbar.h"
#include <QFileInfo>
#include <QAction>
#include <QLabel>
#include <QFile>
#include <QTest>

// Runs the main window against scripted dialog answers and a fake serial port, then compares what
// the link holds, what the port was handed, what the operator is told and what the ini file keeps.
// A case builds a Rig from ini text, scripts refusals, failures or answers, acts through a menu
// item, an activation or the link itself, and compares. Answers have to be queued before the menu
// item is triggered, because the request is served while it runs. The ini file is read after the
// window is closed, since those checks are about what an exit leaves behind. The declaration lets
// LineSettings be a column of the data tables.
Q_DECLARE_METATYPE(LineSettings)

namespace {

// Opens the ini file anew on each call, so the answer comes from the disk and not from settings in
// memory. The default "<absent>" tells a missing key from one stored empty.
QByteArray stored(Rig &rig, const QByteArray &section, const QByteArray &key)
{
    return IniFile(rig.ctx().paths.ini).readString(section, key, "<absent>");
}

// Gives the raw bytes, fit to start a second Rig with. A file that cannot be opened gives an empty
// array, not a failure of its own.
QByteArray iniText(Rig &rig)
{
    QFile f(rig.ctx().paths.ini);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Reads as "57600 7E2 XON/XOFF" where the program shows it. DTR and RTS keep their defaults, so a
// test about them has to set them itself.
LineSettings changedLine()
{
    LineSettings s;
    s.baudRate = 57600;
    s.byteSize = 7;
    s.parity = Parity::Even;
    s.stopBits = StopBits::Two;
    s.flow = StreamProtocol::Software;
    return s;
}

// The texts name a port, then the device behind it where that is not the
// name itself: on Windows the name is the device.
QString withDevice(const char *port, const char *linuxDevice)
{
#ifdef Q_OS_WIN
    Q_UNUSED(linuxDevice)
    return QStringLiteral("\"%1\"").arg(QLatin1String(port));
#else
    // For example, "COM5" with /dev/ttyS4 gives "COM5" (/dev/ttyS4), the quotes around the port
    // name included.
    return QStringLiteral("\"%1\" (%2)").arg(QLatin1String(port), QLatin1String(linuxDevice));
#endif
}

} // namespace

// QtTest finds the private slots through the meta-object and runs a slot once per row of the _data
// slot named after it. Each test builds a Rig of its own, so no port, dialog or file state passes
// from one to the next.
class TestPortSettings : public QObject
{
    Q_OBJECT
private slots:
    void folderChosen_data();
    void folderChosen();
    void folderCancelledChangesNothing();
    void lineParameters_data();
    void lineParameters();
    void lineParametersAtExitAndNextStart();
    void lineKeysOfOtherCopies_data();
    void lineKeysOfOtherCopies();
    void lineInForceIsShown();
    void breakCondition_data();
    void breakCondition();
    void breakEndsWithThePort();
    void refusedLineValuesAreNotInForce_data();
    void refusedLineValuesAreNotInForce();
    void refusedAtOpeningFromTheFile();
    void portErrorsNameDeviceAndPath_data();
    void portErrorsNameDeviceAndPath();
    void fatalErrorOnlyReports_data();
    void fatalErrorOnlyReports();
    void firstActivationFailureIsReported();
    void receiveErrorLeavesPortOpen();
};

// The rule in the table: separators at the end of a picked folder are dropped, of either kind,
// unless the folder is a root. The drive rows run on every platform, so the rule may not depend on
// the system's own separator.
void TestPortSettings::folderChosen_data()
{
    QTest::addColumn<QString>("picked");
    QTest::addColumn<QString>("dirBas");
    // Without its separator the root would become an empty string.
    QTest::newRow("file-system root keeps its separator") << "/" << "/";
    // "C:" without the separator means the current folder of that drive on Windows, which is
    // another place than its root.
    QTest::newRow("drive root keeps its separator") << "C:\\" << "C:\\";
    QTest::newRow("drive root, forward slash") << "c:/" << "c:/";
    QTest::newRow("folder loses its separator") << "/home/op/bas/" << "/home/op/bas";
    QTest::newRow("folder without one") << "/home/op/bas" << "/home/op/bas";
    QTest::newRow("drive folder") << "D:\\work\\bas\\" << "D:\\work\\bas";
    // Dropping just one character would leave "/srv/bas/", so the trimming has to go on until no
    // separator is left.
    QTest::newRow("doubled separator") << "/srv/bas//" << "/srv/bas";
    QTest::newRow("cyrillic folder") << QStringLiteral("/home/оператор/программы/")
                                     << QStringLiteral("/home/оператор/программы");
}

void TestPortSettings::folderChosen()
{
    QFETCH(QString, picked);
    QFETCH(QString, dirBas);

    Rig rig(Rig::Options{.activate = false});
    rig.dialogs.folderAnswers << picked;
    // Opened at the folder in force, the program's own folder by default.
    const QString inForce = rig.settings().programFolder;
    // The chooser starts at the folder in force only if that is an existing folder, else at
    // folderChooserRoot. The test makes the same choice, so it holds whatever folders the machine
    // has.
    const QString start = QFileInfo(inForce).isDir() ? inForce : rig.settings().folderChooserRoot;
    rig.w().menuItem("pmSetDir")->trigger();
    // A request is recorded as title and start folder joined by "|". Comparing the whole list also
    // shows that the chooser was asked exactly once.
    QCOMPARE(rig.dialogs.folderRequests, QStringList{QStringLiteral("Выбор директории файлов *.bas|") + start});
    QCOMPARE(rig.settings().programFolder, dirBas);
    // The open dialog has a folder of its own, which has to follow the setting at once and not at
    // the next start.
    QCOMPARE(rig.ctx().openDialog.InitialDir, dirBas);

    rig.w().close();
    // The path is stored in the encoding of file names, so the Cyrillic row is compared as encoded
    // bytes and not as text.
    QCOMPARE(stored(rig, "Directory", "DirBas"), QFile::encodeName(dirBas));
}

void TestPortSettings::folderCancelledChangesNothing()
{
    // The stored folder ends in a separator on purpose: a path read from the file stays as it is,
    // unlike a picked one, so a cancelled choice that still trimmed it would show.
    Rig rig(Rig::Options{.ini = "[Directory]\r\nDirBas=/srv/programs/\r\n", .activate = false});
    QCOMPARE(rig.settings().programFolder, QStringLiteral("/srv/programs/"));
    rig.w().menuItem("pmSetDir")->trigger(); // no answer scripted: cancelled
    // Proves that the chooser was really asked. Otherwise the unchanged values below would also
    // pass if the menu item did nothing.
    QCOMPARE(rig.dialogs.folderRequests.size(), 1);
    QCOMPARE(rig.settings().programFolder, QStringLiteral("/srv/programs/"));
    QCOMPARE(rig.ctx().openDialog.InitialDir, QStringLiteral("/srv/programs/"));

    rig.w().close();
    QCOMPARE(stored(rig, "Directory", "DirBas"), QByteArray("/srv/programs/"));
}

// The four rows are the combinations of port state and answer. Only a confirmed change on an open
// port reaches the device during the dialog.
void TestPortSettings::lineParameters_data()
{
    QTest::addColumn<bool>("open");
    QTest::addColumn<bool>("confirm");
    QTest::newRow("confirmed, open port") << true << true;
    QTest::newRow("confirmed, closed port") << false << true;
    QTest::newRow("cancelled, open port") << true << false;
    QTest::newRow("cancelled, closed port") << false << false;
}

void TestPortSettings::lineParameters()
{
    QFETCH(bool, open);
    QFETCH(bool, confirm);

    Rig rig(Rig::Options{.ini = "[Comm]\r\nNom=5\r\n", .activate = open});
    SerialLink &comm = rig.ctx().port;
    QCOMPARE(comm.isOpen(), open);
    const LineSettings before = comm.lineSettings();
    // Taken as a baseline because the activation has already opened the port in the open rows.
    // Later an equal count means that the port was not closed and opened again to take the change.
    const int openings = rig.fake().openCount;
    // With no answer queued the dialog counts as cancelled.
    if (confirm)
        rig.dialogs.lineAnswers << changedLine();

    rig.w().menuItem("pmCommParam")->trigger();
    QCOMPARE(rig.dialogs.lineRequests, QStringList{"COM5"});
    QCOMPARE(comm.lineSettings(), confirm ? changedLine() : before);
    QCOMPARE(comm.portNumber(), quint16(5));
    // An open port takes the change at once and stays open.
    QCOMPARE(comm.isOpen(), open);
    QCOMPARE(rig.fake().openCount, openings);
    // Counts changes to an open port only. The cancelled row with an open port expects 0, so the
    // values handed over at opening are not in it.
    QCOMPARE(rig.fake().applyCount, open && confirm ? 1 : 0);
    if (open && confirm)
        QCOMPARE(rig.fake().applied, changedLine());

    if (!open) {
        // A closed port gets the values when it is next opened.
        comm.open();
        // Opening fills "applied" too, so this shows the values the port was opened with: the
        // changed ones after a confirmed dialog, the earlier ones after a cancelled one.
        QCOMPARE(rig.fake().applied, confirm ? changedLine() : before);
    }
}

// Follows the values all the way round: dialog, link, ini file at exit, link of the next start,
// and the port when that start opens it.
void TestPortSettings::lineParametersAtExitAndNextStart()
{
    LineSettings changed = changedLine();
    // changedLine() leaves both signals alone. Switching them off here brings the DTR and RTS keys
    // into the round trip.
    changed.dtr = false;
    changed.rts = false;
    QByteArray ini;
    {
        Rig rig;
        rig.dialogs.lineAnswers << changed;
        rig.w().menuItem("pmCommParam")->trigger();
        rig.w().close();
        // Numbers are stored in decimal, parity and flow control by name, and the two signals as 0
        // or 1. These spellings have to stay readable by the next start.
        QCOMPARE(stored(rig, "Comm", "BaudRate"), QByteArray("57600"));
        QCOMPARE(stored(rig, "Comm", "StopBits"), QByteArray("2"));
        QCOMPARE(stored(rig, "Comm", "ByteSize"), QByteArray("7"));
        QCOMPARE(stored(rig, "Comm", "Parity"), QByteArray("Even"));
        QCOMPARE(stored(rig, "Comm", "StreamProtocol"), QByteArray("Software"));
        QCOMPARE(stored(rig, "Comm", "DTR"), QByteArray("0"));
        QCOMPARE(stored(rig, "Comm", "RTS"), QByteArray("0"));
        // Copied inside the block, while the first Rig and its ini path still exist.
        ini = iniText(rig);
    }
    Rig next(Rig::Options{.ini = ini, .activate = false});
    // The link holds the file's values before the port is opened. The activation below then hands
    // the same values to the device.
    QCOMPARE(next.ctx().port.lineSettings(), changed);
    next.activate();
    QCOMPARE(next.fake().applied, changed);
}

void TestPortSettings::lineKeysOfOtherCopies_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<LineSettings>("line");
    LineSettings design;
    // One key alone gives the complete default settings, so each missing key falls back by itself.
    // It also shows that 19200 is the default rate.
    QTest::newRow("a file of an older copy") << QByteArray("[Comm]\r\nBaudRate=19200\r\n") << design;
    // An unknown name falls back to the default of its own key and does not stop the start.
    QTest::newRow("names this copy does not know")
        << QByteArray("[Comm]\r\nParity=Sometimes\r\nStreamProtocol=Pigeon\r\n") << design;
    LineSettings mark = design;
    mark.parity = Parity::Mark;
    mark.flow = StreamProtocol::None;
    // Names are matched without regard to letter case: "mark" gives Parity::Mark and "NONE" gives
    // StreamProtocol::None.
    QTest::newRow("any letter case") << QByteArray("[Comm]\r\nParity=mark\r\nStreamProtocol=NONE\r\n") << mark;
    LineSettings dtrOff = design;
    dtrOff.dtr = false;
    // RTS=1 is the default, so the expected settings differ from the defaults in dtr alone.
    QTest::newRow("DTR off") << QByteArray("[Comm]\r\nDTR=0\r\nRTS=1\r\n") << dtrOff;
}

void TestPortSettings::lineKeysOfOtherCopies()
{
    QFETCH(QByteArray, ini);
    QFETCH(LineSettings, line);
    Rig rig(Rig::Options{.ini = ini, .activate = false});
    QCOMPARE(rig.ctx().port.lineSettings(), line);
}

// The status bar and the port dialog show the same text, built from rate, data bits, parity
// letter, stop bits and flow: 57600, 7, E, 2 and XON/XOFF.
void TestPortSettings::lineInForceIsShown()
{
    Rig rig(Rig::Options{.ini = "[Comm]\r\nNom=5\r\n"});
    rig.dialogs.lineAnswers << changedLine();
    rig.w().menuItem("pmCommParam")->trigger();
    QCOMPARE(rig.status(), QStringLiteral("COM5: 57600 7E2 XON/XOFF"));
    PortNumberDialog *dialog = rig.w().portCommands().commNom();
    // Fills the label without running the dialog, so no dialog action has to be scripted.
    dialog->showCurrentPort();
    QCOMPARE(dialog->lineLabel->text(), QStringLiteral("Линия: 57600 7E2 XON/XOFF"));
}

// The rows without a break differ in the reason, and the operator is told which it was. A Rig
// whose ini names no port works with COM2, hence the number in the texts.
void TestPortSettings::breakCondition_data()
{
    QTest::addColumn<bool>("open");
    QTest::addColumn<bool>("breakless");
    QTest::addColumn<QString>("status");
    QTest::newRow("held") << true << false << "Сигнал BREAK 250 мс: COM2";
    QTest::newRow("device without break") << true << true << "Порт COM2 не может подать сигнал BREAK";
    QTest::newRow("port closed") << false << false << "Com порт не открыт";
}

void TestPortSettings::breakCondition()
{
    QFETCH(bool, open);
    QFETCH(bool, breakless);
    QFETCH(QString, status);
    Rig rig(Rig::Options{.activate = open});
    rig.fake().breakless = breakless;
    rig.w().menuItem("pmBreak")->trigger();
    // The menu item returns at once: the event loop times the break.
    QCOMPARE(rig.status(), status);
    // The break needs both an open port and a device able to give it. Every check below follows
    // from this one value.
    const bool held = open && !breakless;
    QCOMPARE(rig.fake().inBreak, held);
    QCOMPARE(rig.ctx().port.breakHeld(), held);
    if (held) {
        // Polling here runs the event loop, which the end of the break needs. Without it the break
        // would stay on.
        QTRY_VERIFY(!rig.fake().inBreak);
    }
    // The fake records each switch of the break, so a held one reads on, off and a refused one
    // leaves no record. The inner parentheses keep the comma in the braces from splitting the
    // macro's arguments.
    QCOMPARE(rig.fake().breaks, held ? (QList<bool>{true, false}) : QList<bool>{});
    // A break is a line condition, no byte.
    QCOMPARE(rig.fake().sent, QByteArray());
}

// The end of a break is timed, so it can fall due after its port was closed and opened again. It
// must then leave the new opening alone.
void TestPortSettings::breakEndsWithThePort()
{
    Rig rig;
    rig.w().menuItem("pmBreak")->trigger();
    QVERIFY(rig.fake().inBreak);
    rig.ctx().port.close();
    QVERIFY(!rig.ctx().port.breakHeld());
    rig.ctx().port.open();
    // Waits 50 ms longer than the break lasts, so an end still pending would have come by then.
    QTest::qWait(kBreakMs + 50);
    // The reopened port is not touched by the old break's end.
    QCOMPARE(rig.fake().breaks, QList<bool>{true});
}

// Each expected value starts as a copy of the asked one and changes only the refused fields: 4
// data bits become 8, 1.5 stop bits become 1, a rate of 31250 becomes 19200. The message names
// them in the order rate, data bits, stop bits.
void TestPortSettings::refusedLineValuesAreNotInForce_data()
{
    QTest::addColumn<LineSettings>("asked");
    QTest::addColumn<LineSettings>("inForce");
    QTest::addColumn<QString>("refused");

    LineSettings oneAndHalf = changedLine();
    oneAndHalf.stopBits = StopBits::OnePointFive;
    LineSettings keptOne = oneAndHalf;
    keptOne.stopBits = StopBits::One;
    QTest::newRow("1.5 stop bits") << oneAndHalf << keptOne << "стоповые биты 1.5 (действуют 1)";

    LineSettings fourBits = changedLine();
    fourBits.byteSize = 4;
    LineSettings keptEight = fourBits;
    keptEight.byteSize = 8;
    QTest::newRow("4 data bits") << fourBits << keptEight << "биты данных 4 (действуют 8)";

    LineSettings both = oneAndHalf;
    both.byteSize = 4;
    both.baudRate = 31250;
    LineSettings keptBoth = both;
    keptBoth.byteSize = 8;
    keptBoth.stopBits = StopBits::One;
    keptBoth.baudRate = 19200;
    QTest::newRow("rate, data bits and stop bits")
        << both << keptBoth
        << "скорость 31250 (действует 19200), биты данных 4 (действуют 8), стоповые биты 1.5 (действуют 1)";
    QTest::newRow("nothing refused") << changedLine() << changedLine() << "";
}

void TestPortSettings::refusedLineValuesAreNotInForce()
{
    QFETCH(LineSettings, asked);
    QFETCH(LineSettings, inForce);
    QFETCH(QString, refused);

    Rig rig(Rig::Options{.ini = "[Comm]\r\nNom=5\r\n"});
    // Set after the port was opened, so the refusals meet only the change from the dialog. They
    // are the same for every row, and the last row passes because it asks for none of these
    // values.
    rig.fake().refusedRates = {31250};
    rig.fake().refusedByteSizes = {4};
    rig.fake().refusedStopBits = {StopBits::OnePointFive};
    rig.ui().statusBar->setSimpleText(QStringLiteral("Терминал: "));
    rig.dialogs.lineAnswers << asked;
    rig.w().menuItem("pmCommParam")->trigger();

    // The port is handed the values exactly as asked. What it refused is found out afterwards and
    // corrected in the link's own settings.
    QCOMPARE(rig.fake().applied, asked);
    QCOMPARE(rig.ctx().port.lineSettings(), inForce);
    QVERIFY(rig.ctx().port.isOpen());
    const QString text = "Порт " + withDevice("COM5", "/dev/ttyS4") + " не принял: " + refused;
    // A refusal is told twice with the same text, in a message box and in the status bar. With
    // nothing refused there is no box, and the status bar shows the line in force.
    QCOMPARE(rig.dialogs.messages, refused.isEmpty() ? QStringList() : QStringList{text});
    QCOMPARE(rig.status(), refused.isEmpty() ? "COM5: " + lineText(inForce) : text);

    // The dialog starts from what is in force, and the file stores it.
    rig.w().menuItem("pmCommParam")->trigger(); // cancelled
    rig.w().close();
    // Storing what is in force keeps a refused value from being asked again at the next start.
    QCOMPARE(stored(rig, "Comm", "BaudRate"), QByteArray::number(inForce.baudRate));
    QCOMPARE(stored(rig, "Comm", "ByteSize"), QByteArray::number(inForce.byteSize));
    // Two results are enough here, because no row leaves 1.5 stop bits in force.
    QCOMPARE(stored(rig, "Comm", "StopBits"), QByteArray(inForce.stopBits == StopBits::Two ? "2" : "1"));
}

void TestPortSettings::refusedAtOpeningFromTheFile()
{
    // Values written on a system whose port takes them, read where it does not.
    Rig rig(Rig::Options{.ini = "[Comm]\r\nStopBits=1.5\r\nByteSize=4\r\nBaudRate=9600\r\n", .activate = false});
    // Has to come before the activation, which opens the port and so meets the refusals.
    rig.fake().refusedByteSizes = {4};
    rig.fake().refusedStopBits = {StopBits::OnePointFive};
    QCOMPARE(rig.ctx().port.lineSettings().stopBits, StopBits::OnePointFive); // the port is not open yet
    rig.activate();

    QVERIFY(rig.ctx().port.isOpen());
    QCOMPARE(rig.ctx().port.lineSettings().byteSize, quint8(8));
    QCOMPARE(rig.ctx().port.lineSettings().stopBits, StopBits::One);
    // 9600 is not refused and stays, so one refused value does not throw away the others from the
    // file.
    QCOMPARE(rig.ctx().port.lineSettings().baudRate, 9600);
    QCOMPARE(rig.status(), "Порт " + withDevice("COM2", "/dev/ttyS1")
                               + " не принял: биты данных 4 (действуют 8), стоповые биты 1.5 (действуют 1)");
    // A refused value is no failure to open: the port stays open and the status bar alone is
    // checked for the report.
    QVERIFY(rig.dialogs.errors.isEmpty());
    rig.w().close();
    QCOMPARE(stored(rig, "Comm", "StopBits"), QByteArray("1"));
    QCOMPARE(stored(rig, "Comm", "ByteSize"), QByteArray("8"));
}

// A number stands for a device by ranges, as COM3 for /dev/ttyS2 and COM34 for /dev/ttyUSB1,
// unless the [Ports] section maps it, as COM7 here. A number without a device is named alone, with
// a reason of its own. The "\r" parts the headline from the reason.
void TestPortSettings::portErrorsNameDeviceAndPath_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("lose"); // lost while open, else failed to open
    QTest::addColumn<QString>("error");

    QTest::newRow("open, range device")
        << QByteArray("[Comm]\r\nNom=3\r\n") << false
        << "Device " + withDevice("COM3", "/dev/ttyS2") + " Open Error !!!\rNo such file or directory";
    QTest::newRow("lost, range device")
        << QByteArray("[Comm]\r\nNom=34\r\n") << true
        << "Связь с портом " + withDevice("COM34", "/dev/ttyUSB1") + " потеряна!\rInput/output error";
#ifndef Q_OS_WIN
    // Windows has a device for every number and maps only to network servers.
    QTest::newRow("open, mapped device")
        << QByteArray("[Comm]\r\nNom=7\r\n[Ports]\r\nCOM7=/tmp/gone/ttySIM\r\n") << false
        << "Device \"COM7\" (/tmp/gone/ttySIM) Open Error !!!\rNo such file or directory";
    QTest::newRow("open, no device for the number") << QByteArray("[Comm]\r\nNom=200\r\n") << false
        << "Device \"COM200\" Open Error !!!\rNo device is assigned to this port number.";
#endif
}

void TestPortSettings::portErrorsNameDeviceAndPath()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, lose);
    QFETCH(QString, error);

    Rig rig(Rig::Options{.ini = ini, .activate = false});
    // A port can only be lost after it was opened, so the opening is made to fail just in the
    // other rows.
    rig.fake().failOpen = !lose;
    rig.activate();
    if (lose) {
        QVERIFY(rig.ctx().port.isOpen());
        rig.fake().hangUp();
    }
    QTRY_COMPARE(rig.dialogs.errors, QStringList{error});
    QCOMPARE(rig.status(), QStringLiteral("Com порт не открыт"));
}

// The kind travels as an int, which needs no metatype declaration. The first two kinds share one
// text, and only a lost port has its own.
void TestPortSettings::fatalErrorOnlyReports_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("box");
    QTest::newRow("no device") << int(PortError::NoDevice) << QStringLiteral("Device \"COM2\" Open Error !!!\rwhy");
    QTest::newRow("open failed") << int(PortError::OpenFailed) << QStringLiteral("Device \"COM2\" Open Error !!!\rwhy");
    QTest::newRow("lost") << int(PortError::Lost) << QStringLiteral("Связь с портом \"COM2\" потеряна!\rwhy");
}

void TestPortSettings::fatalErrorOnlyReports()
{
    // Whoever opened the port, the link's error is told in one place, from
    // the structured value: the status bar and one box, nothing sent.
    QFETCH(int, kind);
    QFETCH(QString, box);

    Rig rig(Rig::Options{.activate = false});
    rig.ui().statusBar->setSimpleText(QStringLiteral("Терминал: "));
    // The device text carries its quotes already, so the message puts it in unchanged.
    const PortError e{PortError::Kind(kind), QStringLiteral("\"COM2\""), QStringLiteral("why")};
    QCOMPARE(portErrorText(e), box);
    // Emitting the link's signals directly leaves out any real opening, so only the reporting is
    // under test. The kind decides which signal carries the error.
    if (e.kind == PortError::Lost)
        emit rig.ctx().port.lost(e);
    else
        emit rig.ctx().port.openFailed(e);
    QCOMPARE(rig.status(), QStringLiteral("Com порт не открыт"));
    QTRY_COMPARE(rig.dialogs.errors, QStringList{box});
    QVERIFY(rig.dialogs.messages.isEmpty());
    QVERIFY(rig.fake().sent.isEmpty());
}

void TestPortSettings::firstActivationFailureIsReported()
{
    Rig rig(Rig::Options{.ini = "[Comm]\r\nNom=3\r\n", .activate = false});
    rig.fake().openError = QStringLiteral("Permission denied");
    rig.fake().failOpen = true;
    rig.activate();

    QCOMPARE(rig.status(), QStringLiteral("Com порт не открыт"));
    // Compared without waiting: the error has been reported by the time the activation returns.
    QCOMPARE(rig.dialogs.errors,
             QStringList{"Device " + withDevice("COM3", "/dev/ttyS2") + " Open Error !!!\rPermission denied"});
#ifdef Q_OS_WIN
    QCOMPARE(rig.fake().openedLocation, QStringLiteral("COM3"));
#else
    QCOMPARE(rig.fake().openedLocation, QStringLiteral("/dev/ttyS2"));
#endif
    QVERIFY(!rig.ctx().port.isOpen());
    // The activation carried on past the failure.
    QVERIFY(rig.w().receivePath().capacity() > 0);
    QCOMPARE(rig.w().windowTitle(), kMainTitle);

    // Later activations do not try again, so nothing more is reported.
    rig.fake().openedLocation.clear();
    rig.activateAgain();
    QCOMPARE(rig.fake().openedLocation, QString());
    QCOMPARE(rig.dialogs.errors.size(), 1);
}

void TestPortSettings::receiveErrorLeavesPortOpen()
{
    Rig rig;
    rig.ui().statusBar->setSimpleText(QStringLiteral("Терминал: "));
    // Adds a receiver that throws, so the failure arises while received bytes are handed on and
    // not in the port. Its text must reach the error box unchanged.
    QObject::connect(&rig.ctx().port, &SerialLink::received, [](QByteArrayView) {
        throw OstrelkError(QStringLiteral("screen is gone"));
    });
    rig.fake().deliver("x");
    QTRY_COMPARE(rig.dialogs.errors, QStringList{"screen is gone"});
    QCOMPARE(rig.status(), QStringLiteral("Com порт не открыт"));
    // A failing receiver says nothing about the line, so the link is not closed for it.
    QVERIFY(rig.ctx().port.isOpen());
}

QTEST_MAIN(TestPortSettings)
#include "tst_portsettings.moc"
