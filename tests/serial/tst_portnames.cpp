/*
 * Checks how COM port numbers are tied to device locations: reading the user's mappings from an
 * ini file, turning a number into a path, and finding the number of a given path. Outside Windows,
 * numbers 1 to 96 fall into three fixed blocks of 32 devices, and a mapping takes precedence over
 * them in both directions. Paths that lead to one existing file through links count as the same
 * device. On Windows the system's own COM names are used, and a mapping matters only when it names
 * a network server.
 */
#include "system/inifile.h"
#include "serial/portnames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class TestPortNames : public QObject
{
    Q_OBJECT

private:
    // Shared by the tests of the class and deleted with it, so file names used in it must not
    // clash.
    QTemporaryDir m_dir;

private slots:
    // Qt Test calls this before the other tests and runs none of them if it fails.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void readPortMap()
    {
        const QString path = m_dir.filePath(QStringLiteral("ports.ini"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The entries try the rules one by one. Letter case, a leading zero and spaces around the
        // value do not matter, so "Com03" is port 3. An empty value, a number outside 1 to 255, or
        // anything but a number after COM drops the entry. Of two entries for one port the first
        // wins, and COM9 is ignored because it stands in another section.
        file.write("[Terminal]\r\n"
                   "COM9=/dev/not-a-port-entry\r\n"
                   "[ports]\r\n"
                   "COM1=/dev/ttyUSB5\r\n"
                   "com2 = /dev/serial/by-id/usb-Korvex_01 \r\n"
                   "Com03=/dev/ttyACM3\r\n"
                   "COM4=\r\n"
                   "COM0=/dev/zero\r\n"
                   "COM-5=/dev/minus\r\n"
                   "COMX=/dev/x\r\n"
                   "LPT1=/dev/lp0\r\n"
                   "COM6 7=/dev/space\r\n"
                   "COM10=/dev/first\r\n"
                   "COM10=/dev/second\r\n"
                   "COM11=/home/\xd0\xbf\xd0\xbe\xd1\x80\xd1\x82\r\n"
                   "COM255=/dev/last\r\n"
                   "COM256=/dev/beyond\r\n");
        // Closing writes out what QFile has buffered; IniFile opens the path separately and could
        // otherwise find the file incomplete.
        file.close();

        const PortMap expected{
            {1, QStringLiteral("/dev/ttyUSB5")},
            {2, QStringLiteral("/dev/serial/by-id/usb-Korvex_01")},
            {3, QStringLiteral("/dev/ttyACM3")},
            {10, QStringLiteral("/dev/first")},
            {11, QFile::decodeName("/home/\xd0\xbf\xd0\xbe\xd1\x80\xd1\x82")},
            {255, QStringLiteral("/dev/last")},
        };
        // The :: is needed: inside the class the plain name means the test slot, which hides the
        // function under test. A missing file gives an empty map, not an error.
        QCOMPARE(::readPortMap(IniFile(path)), expected);
        QVERIFY(::readPortMap(IniFile(m_dir.filePath(QStringLiteral("absent.ini")))).isEmpty());
    }

    void portName_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("name");
        QTest::newRow("1") << 1 << QStringLiteral("COM1");
        QTest::newRow("96") << 96 << QStringLiteral("COM96");
        // Naming is not bound to the fixed blocks, which end at 96.
        QTest::newRow("250") << 250 << QStringLiteral("COM250");
    }

    void portName()
    {
        QFETCH(int, n);
        QFETCH(QString, name);
        QCOMPARE(::portName(n), name);
    }

#ifndef Q_OS_WIN
    // Without mappings: numbers and paths of the fixed ranges, both ways.
    void ranges_data()
    {
        // The rows take the first and last port of each block, where an offset error would show.
        // Inside a block the device number is the distance from its first port: COM40 is 40 - 33 =
        // 7, hence ttyUSB7.
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("path");
        QTest::newRow("COM1") << 1 << QStringLiteral("/dev/ttyS0");
        QTest::newRow("COM32") << 32 << QStringLiteral("/dev/ttyS31");
        QTest::newRow("COM33") << 33 << QStringLiteral("/dev/ttyUSB0");
        QTest::newRow("COM40") << 40 << QStringLiteral("/dev/ttyUSB7");
        QTest::newRow("COM64") << 64 << QStringLiteral("/dev/ttyUSB31");
        QTest::newRow("COM65") << 65 << QStringLiteral("/dev/ttyACM0");
        QTest::newRow("COM96") << 96 << QStringLiteral("/dev/ttyACM31");
    }

    void ranges()
    {
        QFETCH(int, n);
        QFETCH(QString, path);
        QCOMPARE(portDevicePath(n, {}), path);
        QCOMPARE(portNumberOfDevice(path, {}), n);
    }

    // Each row tests one direction, chosen by whether it has a path. Without one, n is a number
    // that must give no path; with one, n is unused and the path must give port 0.
    void outsideTheRule_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("path");
        QTest::newRow("COM0") << 0 << QString();
        QTest::newRow("negative") << -1 << QString();
        QTest::newRow("COM97") << 97 << QString();
        // Counting on from ttyS31 would give 33, but that number belongs to ttyUSB0. Likewise
        // ttyACM32 would be 97, past the last block.
        QTest::newRow("ttyS32") << 0 << QStringLiteral("/dev/ttyS32");
        QTest::newRow("ttyACM32") << 0 << QStringLiteral("/dev/ttyACM32");
        QTest::newRow("no number") << 0 << QStringLiteral("/dev/ttyUSB");
        // Only the exact spelling that portDevicePath produces is accepted, so ttyS01 is not taken
        // for ttyS1.
        QTest::newRow("leading zero") << 0 << QStringLiteral("/dev/ttyS01");
        QTest::newRow("letter case") << 0 << QStringLiteral("/dev/ttys0");
        QTest::newRow("trailing junk") << 0 << QStringLiteral("/dev/ttyUSB0x");
        QTest::newRow("other device") << 0 << QStringLiteral("/dev/ttyAMA0");
        QTest::newRow("Windows name") << 0 << QStringLiteral("COM1");
        QTest::newRow("relative") << 0 << QStringLiteral("ttyS0");
    }

    void outsideTheRule()
    {
        QFETCH(int, n);
        QFETCH(QString, path);
        if (path.isEmpty())
            QCOMPARE(portDevicePath(n, {}), QString());
        else
            QCOMPARE(portNumberOfDevice(path, {}), 0);
    }

    void mappingsOverrideRanges()
    {
        const PortMap map{{1, QStringLiteral("/dev/ttyUSB0")},
                          {50, QStringLiteral("/dev/rfcomm0")},
                          {200, QStringLiteral("/nonexistent/a")}};
        QCOMPARE(portDevicePath(1, map), QStringLiteral("/dev/ttyUSB0"));
        QCOMPARE(portDevicePath(50, map), QStringLiteral("/dev/rfcomm0"));
        // A mapped path is handed back as written, whether or not anything exists there, and its
        // number may lie beyond 96.
        QCOMPARE(portDevicePath(200, map), QStringLiteral("/nonexistent/a"));
        // COM33 has no mapping and keeps its place in the block, so two numbers now open ttyUSB0.
        // Asked the other way round, the mapped number 1 wins over 33.
        QCOMPARE(portDevicePath(33, map), QStringLiteral("/dev/ttyUSB0"));
        QCOMPARE(portDevicePath(2, map), QStringLiteral("/dev/ttyS1"));

        QCOMPARE(portNumberOfDevice(QStringLiteral("/dev/ttyUSB0"), map), 1);
        QCOMPARE(portNumberOfDevice(QStringLiteral("/dev/rfcomm0"), map), 50);
        QCOMPARE(portNumberOfDevice(QStringLiteral("/nonexistent/a"), map), 200);
        QCOMPARE(portNumberOfDevice(QStringLiteral("/dev/ttyS1"), map), 2);
        // COM1 now opens /dev/ttyUSB0, so /dev/ttyS0 is no port at all.
        QCOMPARE(portNumberOfDevice(QStringLiteral("/dev/ttyS0"), map), 0);
        // Two paths that do not exist have no canonical form to agree on.
        QCOMPARE(portNumberOfDevice(QStringLiteral("/nonexistent/b"), map), 0);
    }

    // The program finds its port again when the device is reached through a
    // link, as /dev/serial/by-id/... or a pseudo-terminal's alias are.
    void linksResolve_data()
    {
        QTest::addColumn<bool>("mapTheLink");
        QTest::newRow("mapped target, link asked") << false;
        QTest::newRow("mapped link, target asked") << true;
    }

    void linksResolve()
    {
        QFETCH(bool, mapTheLink);
        // A fresh folder for each row: QFile::link fails when the link name already exists, so the
        // second row could not reuse the first one's.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString target = dir.filePath(QStringLiteral("device"));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("by-id")));
        const QString link = dir.filePath(QStringLiteral("by-id/usb-Korvex_01"));
        const QString otherLink = dir.filePath(QStringLiteral("alias"));
        QFile device(target);
        // Opening for writing creates the file. It has to exist, because links are compared by
        // canonical path and Qt gives an empty one for a missing file.
        QVERIFY(device.open(QIODevice::WriteOnly));
        device.close();
        // A relative link target counts from the folder holding the link, so "../device" leads
        // from by-id up to the file. The alias made next points at this link, giving a chain of
        // two.
        QVERIFY(QFile::link(QStringLiteral("../device"), link));
        QVERIFY(QFile::link(link, otherLink));

        const PortMap map{{7, mapTheLink ? link : target}};
        QCOMPARE(portNumberOfDevice(mapTheLink ? target : link, map), 7);
        QCOMPARE(portNumberOfDevice(otherLink, map), 7);
        // No link here, only a detour in the spelling, which must lead to the same device.
        QCOMPARE(portNumberOfDevice(dir.filePath(QStringLiteral("by-id/../device")), map), 7);
        QCOMPARE(portNumberOfDevice(dir.filePath(QStringLiteral("other")), map), 0);
    }

    void linkToRangeDevice()
    {
        const QString ttyS0 = QStringLiteral("/dev/ttyS0");
        // Without the device the link would dangle and could not be resolved to a path in the
        // fixed blocks.
        if (!QFileInfo::exists(ttyS0))
            QSKIP("this machine has no /dev/ttyS0");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString link = dir.filePath(QStringLiteral("console-port"));
        QVERIFY(QFile::link(ttyS0, link));
        // With no mappings, the link has to be resolved first and the block rule applied to its
        // target.
        QCOMPARE(portNumberOfDevice(link, {}), 1);
    }
#else
    void windowsNames()
    {
        // A device path in a mapping has no effect here: COM1 stays COM1.
        const PortMap map{{1, QStringLiteral("/dev/ignored")}};
        QCOMPARE(portDevicePath(1, map), QStringLiteral("COM1"));
        QCOMPARE(portDevicePath(0, map), QString());
        // Letter case is ignored for Windows names, unlike for device paths on other systems.
        QCOMPARE(portNumberOfDevice(QStringLiteral("com12"), map), 12);
        QCOMPARE(portNumberOfDevice(QStringLiteral("LPT1"), map), 0);
        // The form the system's port list reports.
        QCOMPARE(portNumberOfDevice(QStringLiteral("\\\\.\\COM3"), map), 3);
        QCOMPARE(portNumberOfDevice(QStringLiteral("\\\\.\\LPT1"), map), 0);
        // A network serial server is the one thing a mapping gives there.
        const PortMap net{{7, QStringLiteral("tcp://10.0.0.5:4001")}};
        // The address replaces the name COM7 and leads back to 7, while port 8, which has no
        // entry, keeps its system name.
        QCOMPARE(portDevicePath(7, net), QStringLiteral("tcp://10.0.0.5:4001"));
        QCOMPARE(portNumberOfDevice(QStringLiteral("tcp://10.0.0.5:4001"), net), 7);
        QCOMPARE(portDevicePath(8, net), QStringLiteral("COM8"));
    }
#endif
};

QTEST_MAIN(TestPortNames)
#include "tst_portnames.moc"
