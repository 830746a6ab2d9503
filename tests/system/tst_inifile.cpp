/*
 * Checks how IniFile reads, edits and saves settings text, with parseIniInteger for its numbers.
 * Most cases write known bytes to a numbered file in one shared temporary folder, open it with
 * IniFile and compare what it returns with the expected bytes. Edits change the text in memory,
 * where contents() shows it, and reach the disk only through save(), so the edit cases check both
 * places. The later cases cover saves that fail, files that must not be read at all, and setting
 * many keys in one call.
 */
#include "system/inifile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTest>

#include <optional>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <csignal>
#include <sys/resource.h>
#endif

namespace {

// A settings file as people leave them: a comment before any section, an
// unknown section, mixed line ends, blank lines, spacing around '='.
const QByteArray kSample = "; Ostrelk settings\r\n"
                           "orphan=before any section\r\n"
                           "[Terminal]\r\n"
                           "Port=2\r\n"
                           "  BaudRate = 9600 \r\n"
                           "; Port=7 is commented out\r\n"
                           "no equals sign here\r\n"
                           "Title=\"  quoted  \"\r\n"
                           "Single='x'\r\n"
                           "Mixed=\"x'\r\n"
                           "Empty=\r\n"
                           "Port=3\r\n"
                           "\r\n"
                           "[Ports]\n"
                           "COM1=/dev/ttyUSB0\n"
                           "\n"
                           "[terminal]\r\n"
                           "Hidden=1\r\n";

// Removes the first place where the bytes occur, not a line as such, so the text passed in should
// carry its line end and be unique. It must be present.
QByteArray withoutLine(const QByteArray &text, const QByteArray &line)
{
    QByteArray out = text;
    const qsizetype at = out.indexOf(line);
    Q_ASSERT(at >= 0);
    return out.remove(at, line.size());
}

} // namespace

// The test folder lives as long as the object, so files made by one case are still there for the
// next and names must not clash.
class TestIniFile : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // A test macro such as QVERIFY returns without a value and cannot be used in a function that
    // returns a path, so a failure here ends the whole run. The file is flushed and closed by the
    // time the caller has the path.
    QString fileWith(const QByteArray &contents)
    {
        // Counts over the whole run, giving s1.ini, s2.ini and so on, so no case sees another's
        // file.
        static int counter = 0;
        const QString path = m_dir.filePath(QStringLiteral("s%1.ini").arg(++counter));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    // Qt Test calls this before the other tests and runs none of them if it fails.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // A missing file is a normal start: it has no content and each read falls back to the caller's
    // default. No test may create absent.ini, which readError relies on too.
    void missingFileIsEmpty()
    {
        IniFile ini(m_dir.filePath(QStringLiteral("absent.ini")));
        QVERIFY(ini.contents().isEmpty());
        QVERIFY(!ini.hasKey("Terminal", "Port"));
        QCOMPARE(ini.readString("Terminal", "Port", "def"), QByteArray("def"));
        QCOMPARE(ini.readInteger("Terminal", "Port", -4), -4);
        QVERIFY(ini.sectionEntries("Terminal").isEmpty());
    }

    // Only a file that is there and cannot be read has a reason.
    void readError()
    {
        QVERIFY(IniFile(m_dir.filePath(QStringLiteral("absent.ini"))).readError().isEmpty());
        QVERIFY(IniFile(fileWith(kSample)).readError().isEmpty());
        // A folder exists but cannot be read as a file, even by the superuser, whom file
        // permissions would not stop.
        const IniFile folder(m_dir.path());
        QVERIFY(!folder.readError().isEmpty());
        QVERIFY(folder.contents().isEmpty());
    }

    // "<def>" serves both as the default passed in and as the sign for an absent key, so no value
    // in the sample may be spelled like that.
    void readString_data()
    {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("expected"); // "<def>" when absent
        QTest::newRow("exact") << QByteArray("Terminal") << QByteArray("BaudRate") << QByteArray("9600");
        QTest::newRow("letter case") << QByteArray("TERMINAL") << QByteArray("baudrate") << QByteArray("9600");
        QTest::newRow("blanks in section name") << QByteArray(" Terminal ") << QByteArray("Port") << QByteArray("2");
        QTest::newRow("blanks in key name") << QByteArray("Terminal") << QByteArray(" Port\t") << QByteArray("2");
        // The section has Port=2 and further down Port=3; the upper line wins.
        QTest::newRow("first of repeated key") << QByteArray("Terminal") << QByteArray("Port") << QByteArray("2");
        QTest::newRow("double quotes stripped") << QByteArray("Terminal") << QByteArray("Title") << QByteArray("  quoted  ");
        QTest::newRow("single quotes stripped") << QByteArray("Terminal") << QByteArray("Single") << QByteArray("x");
        // Quotes come off only as a matching pair, and this value opens with a double quote and
        // ends with a single one.
        QTest::newRow("unmatched quotes kept") << QByteArray("Terminal") << QByteArray("Mixed") << QByteArray("\"x'");
        // A key with nothing after '=' is present, so it gives an empty value and not the default.
        QTest::newRow("empty value is not def") << QByteArray("Terminal") << QByteArray("Empty") << QByteArray("");
        QTest::newRow("LF-only section") << QByteArray("ports") << QByteArray("com1") << QByteArray("/dev/ttyUSB0");
        // The text before '=' in "; Port=7 is commented out" is exactly this key, so only skipping
        // comment lines keeps it from matching.
        QTest::newRow("comment never matches") << QByteArray("Terminal") << QByteArray("; Port") << QByteArray("<def>");
        QTest::newRow("line without '='") << QByteArray("Terminal") << QByteArray("no equals sign here") << QByteArray("<def>");
        // Lines above the first header belong to no section, and an empty section name does not
        // reach them either.
        QTest::newRow("line before any section") << QByteArray("") << QByteArray("orphan") << QByteArray("<def>");
        // Hidden stands under the second header, [terminal], which is the same name once letter
        // case is ignored. Sections of one name are not merged.
        QTest::newRow("only the first same-named section") << QByteArray("Terminal") << QByteArray("Hidden") << QByteArray("<def>");
        QTest::newRow("absent section") << QByteArray("Nowhere") << QByteArray("Port") << QByteArray("<def>");
    }

    void readString()
    {
        QFETCH(QByteArray, section);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, expected);
        IniFile ini(fileWith(kSample));
        QCOMPARE(ini.readString(section, key, "<def>"), expected);
        // hasKey and readString must agree on whether a key is there, including for the empty
        // value.
        QCOMPARE(ini.hasKey(section, key), expected != "<def>");
    }

    void sectionEntries()
    {
        IniFile ini(fileWith(kSample));
        using Entries = QList<QPair<QByteArray, QByteArray>>;
        QCOMPARE(ini.sectionEntries("PORTS"), (Entries{{"COM1", "/dev/ttyUSB0"}}));
        const Entries terminal = ini.sectionEntries("Terminal");
        // Port, BaudRate, Title, Single, Mixed, Empty and the second Port. The comment and the
        // line without '=' are left out, repeated keys stay, and Hidden from the later section is
        // not added.
        QCOMPARE(terminal.size(), 7);
        QCOMPARE(terminal.at(1), (QPair<QByteArray, QByteArray>("BaudRate", "9600")));
        QCOMPARE(terminal.last(), (QPair<QByteArray, QByteArray>("Port", "3")));
    }

    void parseInteger_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<std::optional<qint32>>("expected");
        const std::optional<qint32> none;
        QTest::newRow("decimal") << QByteArray("70000") << std::optional<qint32>(70000);
        QTest::newRow("negative") << QByteArray("-5") << std::optional<qint32>(-5);
        QTest::newRow("plus sign") << QByteArray("+7") << std::optional<qint32>(7);
        QTest::newRow("blanks around") << QByteArray(" 12 ") << std::optional<qint32>(12);
        QTest::newRow("tab around") << QByteArray("\t12\t") << std::optional<qint32>(12);
        QTest::newRow("0x hex") << QByteArray("0x1F") << std::optional<qint32>(31);
        QTest::newRow("0X hex") << QByteArray("0X1f") << std::optional<qint32>(31);
        QTest::newRow("dollar hex") << QByteArray("$1f") << std::optional<qint32>(31);
        // The sign stands before the prefix and applies to the whole value: $10 is 16, so the
        // result is -16.
        QTest::newRow("negative hex") << QByteArray("-$10") << std::optional<qint32>(-16);
        // Hex is taken as a 32-bit pattern: $FFFFFFFF is 4294967295 unsigned and reads as -1.
        // Decimal does not wrap, so 2147483648 below is no number.
        QTest::newRow("hex wraps to -1") << QByteArray("$FFFFFFFF") << std::optional<qint32>(-1);
        QTest::newRow("hex sign bit") << QByteArray("0x80000000") << std::optional<qint32>(INT32_MIN);
        QTest::newRow("largest") << QByteArray("2147483647") << std::optional<qint32>(INT32_MAX);
        QTest::newRow("smallest") << QByteArray("-2147483648") << std::optional<qint32>(INT32_MIN);
        QTest::newRow("one past largest") << QByteArray("2147483648") << none;
        QTest::newRow("far too large") << QByteArray("99999999999") << none;
        QTest::newRow("hex beyond 32 bits") << QByteArray("$100000000") << none;
        QTest::newRow("empty") << QByteArray("") << none;
        QTest::newRow("blanks only") << QByteArray("  ") << none;
        QTest::newRow("letters") << QByteArray("abc") << none;
        QTest::newRow("fraction") << QByteArray("1.5") << none;
        QTest::newRow("trailing junk") << QByteArray("12abc") << none;
        QTest::newRow("prefix only") << QByteArray("0x") << none;
        QTest::newRow("sign only") << QByteArray("-") << none;
        QTest::newRow("blank after sign") << QByteArray("- 5") << none;
        // Without a prefix the text is read as decimal, where F is no digit.
        QTest::newRow("hex digits without prefix") << QByteArray("1F") << none;
    }

    void parseInteger()
    {
        QFETCH(QByteArray, text);
        QFETCH(std::optional<qint32>, expected);
        QCOMPARE(parseIniInteger(text), expected);

        // The same through a file: readInteger falls back to def exactly when
        // the value is not a number.
        IniFile ini(fileWith("[S]\r\nK=" + text + "\r\n"));
        // No row expects 4242, so getting it can only mean the default was used.
        QCOMPARE(ini.readInteger("S", "K", 4242), expected.value_or(4242));
    }

    void readIntegerAbsentKey()
    {
        // Quotes are stripped before the number is read, so '12' gives 12.
        IniFile ini(fileWith("[S]\r\nK='12'\r\n"));
        QCOMPARE(ini.readInteger("S", "K", 0), 12);
        QCOMPARE(ini.readInteger("S", "Other", 77), 77);
    }

    // Every edit changes only what it must; the rest of the file stays
    // byte for byte.
    void edits_data()
    {
        // One of "write", "int" or "delete", which selects the method edits() calls. Delete rows
        // leave the value empty.
        QTest::addColumn<QByteArray>("op");
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");

        // The line is rebuilt as key=value: BaudRate keeps the file's letter case though BAUDRATE
        // was asked for, while the blanks around the key and '=' are gone.
        QTest::newRow("replace keeps key spelling and CR LF")
            << QByteArray("write") << QByteArray("terminal") << QByteArray("BAUDRATE") << QByteArray("19200")
            << kSample
            << QByteArray(kSample).replace("  BaudRate = 9600 \r\n", "BaudRate=19200\r\n");
        QTest::newRow("replace only the first of a repeated key")
            << QByteArray("write") << QByteArray("Terminal") << QByteArray("port") << QByteArray("5")
            << kSample << QByteArray(kSample).replace("Port=2\r\n", "Port=5\r\n");
        QTest::newRow("replace keeps an LF-only line end")
            << QByteArray("write") << QByteArray("Ports") << QByteArray("com1") << QByteArray("/dev/ttyS4")
            << kSample << QByteArray(kSample).replace("COM1=/dev/ttyUSB0\n", "COM1=/dev/ttyS4\n");
        // The new line ends in CR LF even though this section uses LF alone, and the blank line
        // stays as the gap before the next header.
        QTest::newRow("new key before the blank lines ending its section")
            << QByteArray("write") << QByteArray("Ports") << QByteArray("COM2") << QByteArray("/dev/ttyS9")
            << kSample
            << QByteArray(kSample).replace("COM1=/dev/ttyUSB0\n", "COM1=/dev/ttyUSB0\nCOM2=/dev/ttyS9\r\n");
        // The unfinished last line is ended first; otherwise the new key would run on into x=1 and
        // change its value.
        QTest::newRow("new key in the last section, file without final line end")
            << QByteArray("write") << QByteArray("A") << QByteArray("y") << QByteArray("2")
            << QByteArray("[A]\nx=1") << QByteArray("[A]\nx=1\r\ny=2\r\n");
        // The lone CR is completed to CR LF instead of getting a whole line end after it, which
        // would leave "x=1\r\r\n".
        QTest::newRow("new key after a last line ending in a lone CR")
            << QByteArray("write") << QByteArray("A") << QByteArray("y") << QByteArray("2")
            << QByteArray("[A]\nx=1\r") << QByteArray("[A]\nx=1\r\ny=2\r\n");
        QTest::newRow("new section after a last line ending in a lone CR")
            << QByteArray("write") << QByteArray("B") << QByteArray("k") << QByteArray("v")
            << QByteArray("[A]\nx=1\r") << QByteArray("[A]\nx=1\r\n[B]\r\nk=v\r\n");
        // Reading trims blanks around a bare value, so without quotes " x " would come back as
        // "x".
        QTest::newRow("blanks around a value are kept in quotes")
            << QByteArray("write") << QByteArray("A") << QByteArray("k") << QByteArray(" x ")
            << QByteArray("[A]\r\n") << QByteArray("[A]\r\nk=\" x \"\r\n");
        // Left bare, the CR would run into the line end and be lost on reading.
        QTest::newRow("a CR ending a value is kept in quotes")
            << QByteArray("write") << QByteArray("A") << QByteArray("k") << QByteArray("x\r")
            << QByteArray("[A]\r\n") << QByteArray("[A]\r\nk=\"x\r\"\r\n");
        // Reading strips one pair of quotes. The added outer pair is the one that goes, so 'x'
        // comes back with its own.
        QTest::newRow("a value in quotes of its own keeps them")
            << QByteArray("write") << QByteArray("A") << QByteArray("k") << QByteArray("'x'")
            << QByteArray("[A]\r\n") << QByteArray("[A]\r\nk=\"'x'\"\r\n");
        // With no key to follow, the line goes right after the header and before [B].
        QTest::newRow("new key in an empty section")
            << QByteArray("write") << QByteArray("A") << QByteArray("y") << QByteArray("2")
            << QByteArray("[A]\r\n[B]\r\n") << QByteArray("[A]\r\ny=2\r\n[B]\r\n");
        QTest::newRow("new section at the end")
            << QByteArray("write") << QByteArray("Loader") << QByteArray("Delay") << QByteArray("10")
            << kSample << kSample + "[Loader]\r\nDelay=10\r\n";
        QTest::newRow("new section, file without final line end")
            << QByteArray("write") << QByteArray("B") << QByteArray("k") << QByteArray("v")
            << QByteArray("[A]\nx=1") << QByteArray("[A]\nx=1\r\n[B]\r\nk=v\r\n");
        QTest::newRow("names asked for with blanks are written trimmed")
            << QByteArray("write") << QByteArray(" B ") << QByteArray(" k ") << QByteArray("v")
            << QByteArray("[A]\r\n") << QByteArray("[A]\r\n[B]\r\nk=v\r\n");
        QTest::newRow("new section in an empty file")
            << QByteArray("write") << QByteArray("B") << QByteArray("k") << QByteArray("")
            << QByteArray() << QByteArray("[B]\r\nk=\r\n");
        QTest::newRow("integer")
            << QByteArray("int") << QByteArray("Terminal") << QByteArray("Port") << QByteArray("-12")
            << kSample << QByteArray(kSample).replace("Port=2\r\n", "Port=-12\r\n");
        // Unlike a write, which touches the first match only, a delete takes both Port=2 and
        // Port=3, since leaving the second would bring the key back with another value. The
        // commented-out Port stays.
        QTest::newRow("delete removes every line of the key in that section")
            << QByteArray("delete") << QByteArray("TERMINAL") << QByteArray("port") << QByteArray()
            << kSample << withoutLine(withoutLine(kSample, "Port=2\r\n"), "Port=3\r\n");
        // Delete sees the same section that reading does, the first of its name, so the text does
        // not change and hasKey is still false.
        QTest::newRow("delete of a key only in a later same-named section")
            << QByteArray("delete") << QByteArray("Terminal") << QByteArray("Hidden") << QByteArray()
            << kSample << kSample;
        QTest::newRow("delete in a missing section")
            << QByteArray("delete") << QByteArray("Nowhere") << QByteArray("Port") << QByteArray()
            << kSample << kSample;
    }

    void edits()
    {
        QFETCH(QByteArray, op);
        QFETCH(QByteArray, section);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);

        const QString path = fileWith(input);
        IniFile ini(path);
        if (op == "write")
            ini.writeString(section, key, value);
        else if (op == "int")
            ini.writeInteger(section, key, value.toInt());
        else
            ini.deleteKey(section, key);
        QCOMPARE(ini.contents(), expected);
        if (op == "delete")
            QVERIFY(!ini.hasKey(section, key));
        else
            QCOMPARE(ini.readString(section, key, "<def>"), value);

        QString error;
        QVERIFY2(ini.save(&error), qPrintable(error));
        // Read with a plain QFile, so the bytes on disk are checked without going through
        // IniFile's own parsing.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), expected);
    }

    void highBytesRoundTrip()
    {
        QByteArray high;
        // An int counter, because a char cannot count past 0xFF and the loop would never end.
        for (int b = 0x80; b <= 0xFF; ++b)
            high += char(b);
        const QString path = m_dir.filePath(QStringLiteral("high.ini"));
        {
            // The writing object is gone at the end of this block, so the reads below come from
            // the file and not from its memory.
            IniFile ini(path);
            ini.writeString("Text", "All", high);
            // The first eight of these bytes, 0x80 to 0x87, serve as a key, so names must survive
            // unchanged as well as values.
            ini.writeString("Text", high.left(8), "key of 8-bit bytes");
            QString error;
            QVERIFY2(ini.save(&error), qPrintable(error));
        }
        IniFile ini(path);
        QCOMPARE(ini.readString("Text", "All", {}), high);
        QCOMPARE(ini.readString("Text", high.left(8), {}), QByteArray("key of 8-bit bytes"));
        QCOMPARE(ini.contents(), "[Text]\r\nAll=" + high + "\r\n" + high.left(8) + "=key of 8-bit bytes\r\n");
    }

    void saveFailureGivesReason_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("folder does not exist") << m_dir.filePath(QStringLiteral("none/settings.ini"));
        QTest::newRow("path is a folder") << m_dir.path();
    }

    // Editing still works on a path that cannot be written; the trouble is reported only by
    // save().
    void saveFailureGivesReason()
    {
        QFETCH(QString, path);
        IniFile ini(path);
        ini.writeString("S", "K", "V");
        QString error;
        QVERIFY(!ini.save(&error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!ini.save()); // no place for the reason is fine too
    }

#ifdef Q_OS_UNIX
    // A write cut short (here by a limit on file size, which binds the
    // superuser too) leaves the old file whole and no stray file beside it.
    void failedSaveKeepsOldFile()
    {
        // A folder of its own, so that the listing at the end shows nothing but what this save
        // left.
        const QString folder = m_dir.filePath(QStringLiteral("cut"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/settings.ini");
        const QByteArray before = "[S]\r\nK=old\r\n";
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(before) == before.size());
        }
        IniFile ini(path);
        // The value alone is 64 KB against a limit of 1 KB, so the save has to fail.
        ini.writeString("S", "K", QByteArray(64 * 1024, 'x'));

        rlimit saved;
        QVERIFY(getrlimit(RLIMIT_FSIZE, &saved) == 0);
        rlimit small = saved;
        // Only the soft limit goes down. The hard one stays, so the old limit can be set again
        // without special rights.
        small.rlim_cur = 1024;
        // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
        // the write fail with an error that save can report.
        const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
        QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
        QString error;
        const bool written = ini.save(&error);
        // Limit and handler hold for the whole process, so both are put back before any check can
        // return early.
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, oldHandler);

        QVERIFY(!written);
        QVERIFY(!error.isEmpty());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        // Hidden files are listed too, so a temporary file with a leading dot would be noticed.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"settings.ini"});
    }

    // A file that is no regular file, or is far too large, reads as
    // unreadable at once: a FIFO would hold the start for good.
    void specialFilesAreUnreadable_data()
    {
        // Either a path to open as it stands or a word for the file the test has to make first.
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << QStringLiteral("fifo");
        QTest::newRow("character device") << QStringLiteral("/dev/zero");
        QTest::newRow("over the bound") << QStringLiteral("large");
    }

    void specialFilesAreUnreadable()
    {
        QFETCH(QString, kind);
        QString path = kind;
        if (kind == QLatin1String("fifo")) {
            path = m_dir.filePath(QStringLiteral("fifo.ini"));
            // Nobody ever writes to this FIFO, so an ordinary blocking open for reading would wait
            // without end.
            QVERIFY(mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        } else if (kind == QLatin1String("large")) {
            path = m_dir.filePath(QStringLiteral("large.ini"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // One byte over the bound, so this is the smallest size that must be refused.
            QVERIFY(file.resize(IniFile::MaxBytes + 1)); // sparse: no disk taken
        }
        QElapsedTimer took;
        took.start();
        const IniFile ini(path);
        QVERIFY(!ini.readError().isEmpty());
        QVERIFY(ini.contents().isEmpty());
        // /dev/zero never comes to an end, so reading it first and judging afterwards would not
        // finish in this time.
        QVERIFY2(took.elapsed() < 2000, qPrintable(QString::number(took.elapsed())));
    }
#endif

    // Many keys set at once come out as setting them one by one does: in
    // place whatever their case, new ones at the end of the section, a key
    // named twice with its last value.
    void writeStringsIsWriteStringInTurn_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("no file") << QByteArray();
        QTest::newRow("sample") << kSample;
        QTest::newRow("section with blank tail")
            << QByteArray("[Macros]\r\nOne=a\r\n\r\n[Other]\r\nx=1\r\n");
        // TWO and two are one key to IniFile, so only the upper line takes the new value. Adding
        // further keys must also end the unfinished last line first.
        QTest::newRow("repeated key, no line end")
            << QByteArray("[macros]\nTWO=1\ntwo=2\nthree=3");
        QTest::newRow("lone CR at the end") << QByteArray("[Macros]\r\nthree=3\r");
    }

    void writeStringsIsWriteStringInTurn()
    {
        QFETCH(QByteArray, file);
        // "New" and "NEW" are the same key: the first adds a line with the quoted value, the
        // second changes it to d and keeps the spelling New. The order differs from that in the
        // files, so matching must not depend on it.
        const QList<QPair<QByteArray, QByteArray>> values = {
            {"two", "b"}, {"New", " padded "}, {"one", "c"}, {"NEW", "d"}, {"Three", "e"}, {"four", "f"}};
        const QString path = fileWith(file);
        // Both objects start from the same file and neither is saved, so the first set of edits
        // cannot reach the second.
        IniFile oneByOne(path), together(path);
        for (const auto &[key, value] : values)
            oneByOne.writeString("Macros", key, value);
        together.writeStrings("Macros", values);
        QCOMPARE(together.contents(), oneByOne.contents());
    }
};

QTEST_MAIN(TestIniFile)
#include "tst_inifile.moc"
