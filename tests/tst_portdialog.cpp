// The port-number dialog: which ports it offers, re-targeting the serial
// component from the box, "OK", and the failures to open on the way.
#include "modal.h"
#include "rig.h"
#include "system/inifile.h"
#include "ui/portcommands.h"
#include "ui/portnumberdialog.h"
#include "ui/statusbar.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLayout>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Drives the port-number dialog inside a Rig, which takes the port list, adapter facts and
// settings text from the test and opens a fake device. The usual path is withPorts to build the
// Rig, dialogOf to reach the dialog, pick or a button click to act, then comparisons on the serial
// component, the fake's open count and location, the status text and the window title. Some tests
// show the dialog directly; those that go through the menu must first queue an answer in
// rig.dialogs.dialogActions. Each "_data" function fills the table for the test of the same name.
const QString kOpenError = QStringLiteral("No such file or directory");

// The expected error text, so that tests compare the whole message. Port 2 on /dev/ttyS1 gives:
// Device "COM2" (/dev/ttyS1) Open Error !!!, a carriage return, then the system's reason. The
// reason is appended after the substitutions, so nothing in it is taken for a placeholder.
QString openFailure(int port, const QString &path)
{
    return QStringLiteral("Device \"COM%1\" (%2) Open Error !!!\r").arg(port).arg(path) + kOpenError;
}

// The main window's port commands keep one dialog and hand out the same object each time, so the
// pointer is borrowed and must not be used after the Rig is gone.
PortNumberDialog *dialogOf(Rig &rig)
{
    return rig.w().portCommands().commNom();
}

// The operator picks the entry of a port in the opened list.
bool pick(PortNumberDialog *dlg, int port)
{
    // Looks the entry up by the port number stored as its data, so the path and adapter text
    // beside the name do not matter.
    const int i = dlg->portBox->findData(port);
    if (i < 0)
        return false;
    // The index is set first, so that whoever handles the signal already reads the new entry as
    // the current one.
    dlg->portBox->setCurrentIndex(i);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so it is sent by hand.
    // It goes out even when the entry was already current, which lets a test pick the same port
    // twice.
    emit dlg->portBox->activated(i);
    return true;
}


// The list is captured by value because the Rig may ask for ports long after the caller's list is
// gone. With activate left true the serial port is already open when the test starts; with false
// it stays closed until the dialog opens it.
Rig::Options withPorts(const QStringList &ports, const QByteArray &ini = {}, bool activate = true)
{
    return Rig::Options{.ini = ini, .activate = activate, .presentPorts = [ports] { return ports; }};
}

} // namespace

// Qt Test runs the private slots in the order of declaration and calls a "_data" slot ahead of its
// test instead of as a test. Every test builds its own Rig, so no port number, selection or error
// carries over from one to the next.
class TestPortDialog : public QObject
{
    Q_OBJECT
private slots:
    void looksAsDesigned();
    void listsPresentPorts_data();
    void listsPresentPorts();
    void listFollowsThePorts();
    void adaptersAreDescribed();
    void pickedMappingsAreStored_data();
    void pickedMappingsAreStored();
    void pickWhileOpenSwitchesAtOnce();
    void pickWhileClosedOnlyRenumbers();
    void okOnOpenPortDoesNotReopen_data();
    void okOnOpenPortDoesNotReopen();
    void cancelClosesAndKeepsThePick();
    void okFailureKeepsDialogOpen();
    void pickFailureWhileOpen();
    void throughTheMenu();
};

void TestPortDialog::looksAsDesigned()
{
    Rig rig(withPorts({"/dev/ttyS1", "/dev/ttyUSB0"}, {}, false));
    PortNumberDialog *dlg = dialogOf(rig);
    QVERIFY(dlg);
    QVERIFY(!dlg->isVisible());
    QCOMPARE(dlg->objectName(), QStringLiteral("FCommNom"));
    QCOMPARE(dlg->windowTitle(), QStringLiteral("Номер Comm порта"));
    // As small as its texts allow.
    QCOMPARE(dlg->size(), dlg->minimumSizeHint());
    QCOMPARE(dlg->portsCaption->text(), QStringLiteral("Доступные Comm порты"));
    QVERIFY(dlg->portsCaption->font().bold());
    // Red, in a shade that reads on the dialog's background.
    const QColor red = dlg->portsCaption->palette().color(QPalette::WindowText);
    // Hue is a circle with red at its seam, so values just above 0 and just below 360 both count.
    // A grey has hue -1 and would pass here, which is why the saturation is checked as well.
    QVERIFY(red.hue() < 10 || red.hue() > 350);
    QVERIFY(red.saturation() > 128);
    QCOMPARE(dlg->cancelButton->text(), QStringLiteral("Отмена"));
    QCOMPARE(dlg->okButton->text(), QStringLiteral("OK"));
    // The object names must lead to the very widgets the members point at, so renaming one or
    // adding a second widget in its place shows up here.
    QCOMPARE(dlg->findChild<QComboBox *>("nrDeviceBox1"), dlg->portBox);
    QCOMPARE(dlg->findChild<QPushButton *>("Button1"), dlg->cancelButton);
    QCOMPARE(dlg->findChild<QPushButton *>("Button2"), dlg->okButton);
    QVERIFY(!dlg->portBox->isEditable());
    // Tab order runs from the box to cancel and then to OK.
    QCOMPARE(dlg->portBox->nextInFocusChain(), dlg->cancelButton);
    QCOMPARE(dlg->cancelButton->nextInFocusChain(), dlg->okButton);
    // The device path beside the name fits in the closed box.
    const QString widest = QStringLiteral("COM33  /dev/ttyUSB0");
    QCOMPARE(dlg->portBox->itemText(1), widest);
    // The dialog has not been shown, so its layout is made to run now; otherwise the width read
    // next could be one from before any layout.
    dlg->layout()->activate();
    // The text's own width is not enough, since the frame and the arrow take room too, hence the
    // extra 20 pixels.
    QVERIFY(dlg->portBox->width() > dlg->portBox->fontMetrics().horizontalAdvance(widest) + 20);
}

// Under the rule ttyS1 is COM2, ttyUSB0 is COM33 and ttyACM31 is COM96. The reported lists are out
// of order or hold odd devices on purpose, while the expected entries ascend by number. An empty
// "shown" means that no entry is selected.
void TestPortDialog::listsPresentPorts_data()
{
    QTest::addColumn<QStringList>("reported");
    QTest::addColumn<QByteArray>("ini"); // "@" stands for a device that exists
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("shown");

    QTest::newRow("ascending, with paths")
        << QStringList{"/dev/ttyUSB0", "/dev/ttyS1", "/dev/ttyS0"} << QByteArray()
        << QStringList{"COM1  /dev/ttyS0", "COM2  /dev/ttyS1", "COM33  /dev/ttyUSB0"}
        << "COM2  /dev/ttyS1";
    // Devices outside the rule take free numbers from 97 on, in path order.
    QTest::newRow("outside the rule on free numbers")
        << QStringList{"/dev/ttyAMA0", "/dev/ttyS1", "/dev/ttyS40", "/dev/rfcomm0", "/dev/ttyACM31"}
        << QByteArray()
        << QStringList{"COM2  /dev/ttyS1", "COM96  /dev/ttyACM31", "COM97  /dev/rfcomm0", "COM98  /dev/ttyAMA0",
                       "COM99  /dev/ttyS40"}
        << "COM2  /dev/ttyS1";
    // COM97 is mapped to a device that does not exist. It gets no entry, yet its number stays
    // taken, so ttyAMA0 moves on to 98.
    QTest::newRow("free numbers skip the mapped ones")
        << QStringList{"/dev/ttyAMA0"} << QByteArray("[Ports]\r\nCOM97=/nonexistent/tty\r\n")
        << QStringList{"COM98  /dev/ttyAMA0"} << "";
    QTest::newRow("reported twice, listed once")
        << QStringList{"/dev/ttyS1", "/dev/ttyS1"} << QByteArray() << QStringList{"COM2  /dev/ttyS1"}
        << "COM2  /dev/ttyS1";
    // Port 2 is stored but ttyS1 is absent. The box must stay blank instead of falling back to
    // COM1, which would suggest a port that is not in force.
    QTest::newRow("stored port missing: no entry shown")
        << QStringList{"/dev/ttyS0", "/dev/ttyS2"} << QByteArray("[Comm]\r\nNom=2\r\n")
        << QStringList{"COM1  /dev/ttyS0", "COM3  /dev/ttyS2"} << "";
    QTest::newRow("no ports at all") << QStringList{} << QByteArray() << QStringList{} << "";
    // The system reports nothing, so COM7 is listed purely because its mapped path exists, and
    // COM8 is dropped because its path does not.
    QTest::newRow("mapped device that exists; missing one left out")
        << QStringList{} << QByteArray("[Comm]\r\nNom=7\r\n[Ports]\r\nCOM7=@\r\nCOM8=/nonexistent/tty\r\n")
        << QStringList{"COM7  @"} << "COM7  @";
    // The range device of a mapped number has no number left under the
    // rule: it is offered under a free one.
    QTest::newRow("mapping takes the number from its range device")
        << QStringList{"/dev/ttyS1", "/dev/ttyS2"} << QByteArray("[Ports]\r\nCOM2=@\r\n")
        << QStringList{"COM2  @", "COM3  /dev/ttyS2", "COM97  /dev/ttyS1"} << "COM2  @";
}

void TestPortDialog::listsPresentPorts()
{
    QFETCH(QStringList, reported);
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, entries);
    QFETCH(QString, shown);

    QTemporaryDir devices;
    const QString device = devices.filePath("ttyMAPPED");
    QFile f(device);
    // An empty ordinary file is enough, as the mapped path only has to exist. The directory is
    // declared before the Rig and so is removed after it.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    // The placeholder is replaced in the settings as an encoded file name and in the expected
    // texts as a string, all before the Rig takes its copy of the settings.
    ini.replace('@', QFile::encodeName(device));
    entries.replaceInStrings("@", device);
    shown.replace('@', device);

    Rig rig(withPorts(reported, ini, false));
    QComboBox *box = dialogOf(rig)->portBox;
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    QCOMPARE(texts, entries);
    QCOMPARE(box->currentText(), shown);
    // Blank text alone could also come from an entry without text, so the index must be -1 exactly
    // when nothing is expected to show.
    QCOMPARE(box->currentIndex() >= 0, !shown.isEmpty());
}

void TestPortDialog::listFollowsThePorts()
{
    // Asking the system for its ports is slow: a start does not; each
    // opening of the dialog does, and while it is shown, a timer.
    QStringList present{"/dev/ttyS1"};
    int asked = 0;
    // Captured by reference, unlike in withPorts, so each later change to the list is seen at the
    // next question. Both variables are declared before the Rig and outlive it.
    Rig rig(Rig::Options{.presentPorts = [&] { ++asked; return present; }});
    QCOMPARE(asked, 0);
    present << "/dev/ttyUSB0"; // an adapter plugged in before the first opening

    QStringList shownTitles;
    auto reject = [&](QDialog &w) {
        shownTitles << w.windowTitle();
        return int(QDialog::Rejected);
    };
    // One answer for each of the two openings that follow.
    rig.dialogs.dialogActions << reject << reject;
    rig.w().menuItem("pmCommNom")->trigger();
    QCOMPARE(asked, 1);
    QCOMPARE(dialogOf(rig)->listedPorts(), (QList<int>{2, 33}));
    present << "/dev/ttyS3";
    rig.w().menuItem("pmCommNom")->trigger();
    QCOMPARE(shownTitles, (QStringList{QStringLiteral("Номер Comm порта"), QStringLiteral("Номер Comm порта")}));
    QCOMPARE(asked, 2);
    QCOMPARE(dialogOf(rig)->listedPorts(), (QList<int>{2, 4, 33}));

    // Shown: an adapter pulled out goes from the list, the selection stays.
    PortNumberDialog *dlg = dialogOf(rig);
    dlg->show();
    // The list changes only after the dialog is shown, so whatever was read on showing is out of
    // date and just the timer can bring the new one.
    present = QStringList{"/dev/ttyS1", "/dev/ttyS3"};
    // The wait keeps the event loop running, without which the rescan timer could not fire.
    QTRY_COMPARE_WITH_TIMEOUT(dlg->listedPorts(), (QList<int>{2, 4}), 5000);
    QCOMPARE(dlg->portBox->currentText(), QStringLiteral("COM2  /dev/ttyS1"));
    // Hidden: nobody asks.
    dlg->hide();
    // Counted after hiding, so that rescans made while the dialog was shown are not held against
    // it.
    const int before = asked;
    // Longer than one rescan period, so a timer left running would have asked at least once.
    QTest::qWait(PortNumberDialog::RescanMs + 300);
    QCOMPARE(asked, before);
}

void TestPortDialog::adaptersAreDescribed()
{
    Rig::Options o = withPorts({"/dev/ttyUSB0", "/dev/ttyS0"}, {}, false);
    // Only the USB adapter has facts. For ttyS0 the empty ones must leave the plain number and
    // path, with no stray commas or "SN".
    o.portFacts = [](const QString &path) {
        if (path == QLatin1String("/dev/ttyUSB0"))
            return PortFacts{"FT232R USB UART", "FTDI", "A10KXYZ1", {}};
        return PortFacts{};
    };
    Rig rig(o);
    QComboBox *box = dialogOf(rig)->portBox;
    QCOMPARE(box->itemText(0), QStringLiteral("COM1  /dev/ttyS0"));
    QCOMPARE(box->itemText(1), QStringLiteral("COM33  /dev/ttyUSB0  FT232R USB UART, FTDI, SN A10KXYZ1"));
}

// A device outside the rule is stored by its path. An adapter with a by-id link is stored by that
// link, even ttyUSB0, whose number 33 the rule gives anyway.
void TestPortDialog::pickedMappingsAreStored_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("byId");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("stored");
    const QString link = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KXYZ1-if00-port0");
    QTest::newRow("outside the rule") << "/dev/ttyAMA0" << "" << 97 << "/dev/ttyAMA0";
    QTest::newRow("bluetooth") << "/dev/rfcomm0" << "" << 97 << "/dev/rfcomm0";
    QTest::newRow("USB adapter by its link") << "/dev/ttyUSB0" << link << 33 << link;
    QTest::newRow("USB adapter outside the rule") << "/dev/ttyUSB40" << link << 97 << link;
}

void TestPortDialog::pickedMappingsAreStored()
{
    QFETCH(QString, device);
    QFETCH(QString, byId);
    QFETCH(int, port);
    QFETCH(QString, stored);
    // The mapping of COM5 is there beforehand to show that storing another one leaves it in place.
    Rig::Options o = withPorts({device, "/dev/ttyS1"}, "[Ports]\r\nCOM5=/dev/ttyX\r\n", false);
    o.portFacts = [device, byId](const QString &path) {
        return path == device ? PortFacts{{}, {}, {}, byId} : PortFacts{};
    };
    Rig rig(o);
    PortNumberDialog *dlg = dialogOf(rig);
    dlg->show();
    QVERIFY(pick(dlg, port));
    QCOMPARE(rig.ctx().port.portNumber(), quint16(port));
    // The mapping takes effect with the pick itself, while the port is still closed; OK then opens
    // the same stored location.
    QCOMPARE(rig.ctx().port.devicePath(), stored);
    dlg->okButton->click();
    QCOMPARE(rig.fake().openedLocation, stored);

    // Picking a port under the rule writes nothing.
    QVERIFY(pick(dlg, 2));
    // The file is read after the main window has closed, so it holds whatever was written up to
    // and during closing.
    rig.w().close();
    const IniFile ini(rig.ctx().paths.ini);
    // The whole map is compared: COM5 is kept, the picked device is added, and port 2 has no line.
    QCOMPARE(readPortMap(ini), (PortMap{{5, "/dev/ttyX"}, {port, stored}}));
}

void TestPortDialog::pickWhileOpenSwitchesAtOnce()
{
    Rig rig(withPorts({"/dev/ttyS1", "/dev/ttyUSB0"}));
    SerialLink &comm = rig.ctx().port;
    QVERIFY(comm.isOpen());
    // The opening at start counts as the first, so a switch must bring the count to 2.
    QCOMPARE(rig.fake().openCount, 1);
    const QString status = rig.status();
    PortNumberDialog *dlg = dialogOf(rig);
    dlg->show();

    QVERIFY(pick(dlg, 33));
    QVERIFY(comm.isOpen());
    QCOMPARE(rig.fake().openCount, 2);
    QCOMPARE(rig.fake().openedLocation, QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(comm.portNumber(), quint16(33));
    QCOMPARE(dlg->portBox->currentText(), QStringLiteral("COM33  /dev/ttyUSB0"));

    // Picking the port in force changes nothing.
    QVERIFY(pick(dlg, 33));
    QCOMPARE(rig.fake().openCount, 2);

    // The window's close control: the new port stays open, the caption as it was.
    dlg->close();
    QVERIFY(!dlg->isVisible());
    QVERIFY(comm.isOpen());
    // The caption stays the main one although the port is open, because only OK puts the port
    // number in it.
    QCOMPARE(rig.w().windowTitle(), kMainTitle);
    QCOMPARE(rig.status(), status);
    QVERIFY(rig.dialogs.errors.isEmpty());
}

void TestPortDialog::pickWhileClosedOnlyRenumbers()
{
    Rig rig(withPorts({"/dev/ttyS1", "/dev/ttyUSB0"}, {}, false));
    SerialLink &comm = rig.ctx().port;
    PortNumberDialog *dlg = dialogOf(rig);
    dlg->show();

    QVERIFY(pick(dlg, 33));
    QVERIFY(!comm.isOpen());
    QCOMPARE(comm.portNumber(), quint16(33));
    // An empty location shows that no opening was even tried; the pick changed just the number.
    QCOMPARE(rig.fake().openedLocation, QString());
    QCOMPARE(rig.w().windowTitle(), kMainTitle);

    dlg->okButton->click();
    QVERIFY(comm.isOpen());
    QCOMPARE(rig.fake().openedLocation, QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(rig.status(), QStringLiteral("Терминал: "));
    QCOMPARE(rig.w().windowTitle(), QStringLiteral("Терминал: Comm 33"));
    QVERIFY(!dlg->isVisible());
}

void TestPortDialog::okOnOpenPortDoesNotReopen_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("caption");
    QTest::newRow("one digit") << 2 << QStringLiteral("Терминал: Comm 2");
    QTest::newRow("two digits") << 10 << QStringLiteral("Терминал: Comm 10");
    QTest::newRow("last ACM port") << 96 << QStringLiteral("Терминал: Comm 96");
}

void TestPortDialog::okOnOpenPortDoesNotReopen()
{
    QFETCH(int, port);
    QFETCH(QString, caption);

    // No ports are reported, so the box has no entry to select. The port comes from the stored
    // number alone, and OK must still work.
    Rig rig(withPorts({}, "[Comm]\r\nNom=" + QByteArray::number(port) + "\r\n"));
    QVERIFY(rig.ctx().port.isOpen());
    QCOMPARE(rig.fake().openCount, 1);
    PortNumberDialog *dlg = dialogOf(rig);
    dlg->show();

    dlg->okButton->click();
    // OK on an open port only sets the status and the caption and closes the dialog; the count of
    // 1 is the opening at start.
    QCOMPARE(rig.fake().openCount, 1);
    QCOMPARE(rig.status(), QStringLiteral("Терминал: "));
    QCOMPARE(rig.w().windowTitle(), caption);
    QVERIFY(!dlg->isVisible());
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
}

void TestPortDialog::cancelClosesAndKeepsThePick()
{
    Rig rig(withPorts({"/dev/ttyS1", "/dev/ttyUSB0"}, {}, false));
    PortNumberDialog *dlg = dialogOf(rig);
    dlg->show();
    QVERIFY(pick(dlg, 33));
    dlg->cancelButton->click();
    QVERIFY(!dlg->isVisible());
    // Cancel does not bring back the number from before the pick; it merely leaves the port
    // closed.
    QCOMPARE(rig.ctx().port.portNumber(), quint16(33));
    QVERIFY(!rig.ctx().port.isOpen());
    QCOMPARE(rig.w().windowTitle(), kMainTitle);
}

void TestPortDialog::okFailureKeepsDialogOpen()
{
    Rig rig(withPorts({"/dev/ttyS1"}, {}, false));
    // Set once the Rig is up, which is early enough because this one does not open the port at
    // start.
    rig.fake().failOpen = true;
    PortNumberDialog *dlg = dialogOf(rig);
    dlg->show();

    dlg->okButton->click();
    QVERIFY(dlg->isVisible());
    QVERIFY(!rig.ctx().port.isOpen());
    QCOMPARE(rig.status(), QStringLiteral("Com порт не открыт"));
    QCOMPARE(rig.dialogs.errors, QStringList{openFailure(2, "/dev/ttyS1")});
    QCOMPARE(rig.w().windowTitle(), kMainTitle);

    // The operator tries again once the port can be had.
    rig.fake().failOpen = false;
    dlg->okButton->click();
    QVERIFY(!dlg->isVisible());
    QCOMPARE(rig.w().windowTitle(), QStringLiteral("Терминал: Comm 2"));
    // Still the one error from the first try; the successful one adds none.
    QCOMPARE(rig.dialogs.errors.size(), 1);
}

void TestPortDialog::pickFailureWhileOpen()
{
    Rig rig(withPorts({"/dev/ttyS1", "/dev/ttyUSB0"}));
    SerialLink &comm = rig.ctx().port;
    QVERIFY(comm.isOpen());
    // Set after the start has opened COM2, so that only the switch fails.
    rig.fake().failOpen = true;
    PortNumberDialog *dlg = dialogOf(rig);
    dlg->show();

    QVERIFY(pick(dlg, 33));
    // The old port is given up for the new one and is not taken back: after the failure nothing is
    // open and the number stays 33.
    QVERIFY(!comm.isOpen());
    QCOMPARE(comm.portNumber(), quint16(33));
    QCOMPARE(dlg->portBox->currentText(), QStringLiteral("COM33  /dev/ttyUSB0"));
    QCOMPARE(rig.status(), QStringLiteral("Com порт не открыт"));
    QCOMPARE(rig.dialogs.errors, QStringList{openFailure(33, "/dev/ttyUSB0")});
    QVERIFY(dlg->isVisible());
    QCOMPARE(rig.w().windowTitle(), kMainTitle);
}

void TestPortDialog::throughTheMenu()
{
    Rig rig(withPorts({"/dev/ttyS1", "/dev/ttyUSB0"}, {}, false));
    rig.fake().failOpen = true;
    PortNumberDialog *dlg = dialogOf(rig);

    QWidget *shown = nullptr;
    bool picked = false;
    int failedResult = -1;
    // Runs in place of the operator while the menu command waits for the dialog, and its return
    // value serves as the dialog's result.
    rig.dialogs.dialogActions << [&](QDialog &w) {
        shown = &w;
        picked = pick(dlg, 33);
        // Neither Rejected (0) nor Accepted (1). If the failed OK had ended the dialog in either
        // way, the -1 would have been overwritten.
        dlg->setResult(-1);
        dlg->okButton->click(); // fails: the dialog is not closed
        failedResult = dlg->result();
        rig.fake().failOpen = false;
        dlg->okButton->click();
        return dlg->result();
    };
    rig.w().menuItem("pmCommNom")->trigger();
    QCOMPARE(shown, static_cast<QWidget *>(dlg));
    QVERIFY(picked);
    QCOMPARE(failedResult, -1);
    QCOMPARE(rig.dialogs.errors, QStringList{openFailure(33, "/dev/ttyUSB0")});
    QVERIFY(rig.ctx().port.isOpen());
    QCOMPARE(rig.fake().openedLocation, QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(rig.w().windowTitle(), QStringLiteral("Терминал: Comm 33"));
    QCOMPARE(rig.status(), QStringLiteral("Терминал: "));

    // The same dialog again, with its selection; closed by its close control.
    bool sameSelection = false;
    rig.dialogs.dialogActions << [&](QDialog &w) {
        // The second opening must bring the same object with port 33 still selected, even though
        // its list is read anew.
        sameSelection = &w == dlg && dlg->portBox->currentData().toInt() == 33;
        return int(QDialog::Rejected);
    };
    rig.w().menuItem("pmCommNom")->trigger();
    QVERIFY(sameSelection);
    QVERIFY(!dlg->isVisible());
    QCOMPARE(dialogOf(rig), dlg);
}

// Provides main with a QApplication, which widgets need. The moc file is included below because
// the class is declared in this source file.
QTEST_MAIN(TestPortDialog)
#include "tst_portdialog.moc"
