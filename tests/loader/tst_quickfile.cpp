/*
 * Checks a quick-call list held in memory against its file, comparing raw bytes so that line ends,
 * letter case and encodings count. A test typically writes a file with put, lets a QuickFile read
 * it or fills one by append, then calls write or removeAt and compares both the file, through
 * contentsOf, and the list, through linesOf. The tests share one temporary folder and a counter
 * that gives them paths of their own. For the failure cases the process drops the superuser's
 * rights for the length of one call.
 */
#include "loader/quickfile.h"
#include "text/codepage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using Lines = QList<QByteArray>;

namespace {

// Marks "no such file" in the data tables: put makes nothing for it and contentsOf returns it. It
// is told from real contents by comparison, so no test file may hold exactly this text.
const QByteArray kAbsent = QByteArrayLiteral("<no file>");

// A file that exists but can't be opened also gives kAbsent, so permissions must be restored
// before a comparison that expects contents.
QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return kAbsent;
    return file.readAll();
}

// A file that can't be prepared, or is written only in part, ends the whole run: later comparisons
// would be about a starting state that never existed.
void put(const QString &path, const QByteArray &contents)
{
    if (contents == kAbsent)
        return;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Takes the entries as raw lines, not as name and path, so a lost blank or a moved '=' shows in a
// comparison.
Lines linesOf(const QuickFile &quick)
{
    Lines lines;
    for (const QuickEntry &entry : quick.entries())
        lines.append(entry.line);
    return lines;
}

// Builds a file with the header and count entries numbered from zero: 11 gives p0 to p10.
QByteArray numbered(int count)
{
    QByteArray text = "[Macros]\r\n";
    for (int i = 0; i < count; ++i)
        text += "p" + QByteArray::number(i) + "=/bas/p" + QByteArray::number(i) + ".bas\r\n";
    return text;
}

// Runs with an ordinary user's rights while it lives: the superuser passes
// every permission check, so a test run as the superuser would never see a
// folder or a file it may not use.
class AsOrdinaryUser
{
public:
    AsOrdinaryUser()
    {
        if (geteuid() != 0)
            return;
        // The group first, while the right to change it is still there; the
        // superuser's group would otherwise keep the group's rights.
        m_ok = setegid(kNobody) == 0 && seteuid(kNobody) == 0;
        // Set even if only the group changed before the user id was refused, so that the
        // destructor still puts the group back.
        m_switched = true;
    }
    ~AsOrdinaryUser()
    {
        // The reverse of the constructor's order: the user id returns first and brings back the
        // right to change the group. Going on with the wrong rights would spoil the later tests,
        // hence the fatal end.
        if (m_switched && (seteuid(0) != 0 || setegid(0) != 0))
            qFatal("cannot take the superuser's rights back");
    }
    bool ok() const { return m_ok; }

private:
    // One number serves as both the user id and the group id.
    static constexpr uid_t kNobody = 65534;
    // Stays true when the process was an ordinary user from the start: nothing had to be given up.
    bool m_ok = true;
    bool m_switched = false;
};

} // namespace

// Each data row starts from a path or folder of its own, so rows don't see each other's files and
// can run alone or in another order.
class TestQuickFile : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Counts the paths handed out; the locked folders of the failure tests draw on the same
    // counter.
    int m_files = 0;

    // Only names a path. The file doesn't exist until put or a write makes it, which the "no file"
    // rows rely on.
    QString freshPath() { return m_dir.filePath(QStringLiteral("q%1.kbm").arg(++m_files)); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The ordinary user of the failure tests must reach their folders.
        QVERIFY(QFile::setPermissions(m_dir.path(), QFile::permissions(m_dir.path())
                                                        | QFileDevice::ExeOther));
    }

    void entryParts_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("name and path") << QByteArray("Run=/bas/run.bas") << QByteArray("Run") << QByteArray("/bas/run.bas");
        // Later '=' signs belong to the path: "a=/x=y.bas" splits into "a" and "/x=y.bas".
        QTest::newRow("cut at the first '='") << QByteArray("a=/x=y.bas") << QByteArray("a") << QByteArray("/x=y.bas");
        QTest::newRow("no '=' is all path") << QByteArray("/bas/run.bas") << QByteArray() << QByteArray("/bas/run.bas");
        QTest::newRow("starts with '='") << QByteArray("=/bas/run.bas") << QByteArray() << QByteArray("/bas/run.bas");
        QTest::newRow("blanks kept") << QByteArray(" a = /b ") << QByteArray(" a ") << QByteArray(" /b ");
        QTest::newRow("empty") << QByteArray() << QByteArray() << QByteArray();
    }

    void entryParts()
    {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, path);
        const QuickEntry entry{line};
        QCOMPARE(entry.name(), name);
        QCOMPARE(entry.path(), path);
        QCOMPARE(entry.fileName(), QFile::decodeName(path));
    }

    // The first line is dropped by position, not by its text, and each later line becomes an
    // entry, even an empty one.
    void read_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<Lines>("entries");
        QTest::newRow("no file") << kAbsent << Lines{};
        QTest::newRow("empty file") << QByteArray() << Lines{};
        QTest::newRow("header alone") << QByteArray("[Macros]\r\n") << Lines{};
        QTest::newRow("header and two entries")
            << QByteArray("[Macros]\r\nRun=/bas/run.bas\r\nTest=/bas/test.bas\r\n")
            << Lines{"Run=/bas/run.bas", "Test=/bas/test.bas"};
        Lines eleven;
        for (int i = 0; i < 11; ++i)
            eleven << "p" + QByteArray::number(i) + "=/bas/p" + QByteArray::number(i) + ".bas";
        QTest::newRow("an eleventh entry stays in the list") << numbered(11) << eleven;
        QTest::newRow("first line dropped whatever it holds, a later header is an entry")
            << QByteArray("a=/x\r\n[Macros]\r\nb=/y\r\n") << Lines{"[Macros]", "b=/y"};
        QTest::newRow("lines taken unchanged")
            << QByteArray("[Macros]\r\n\r\nno equals\r\n a = /b \r\n")
            << Lines{"", "no equals", " a = /b "};
        // Three line ends in one file: LF after the header, a lone CR after a=/x, CR LF after
        // b=/y. The CR LF must count once, or an empty entry would appear before c=/z.
        QTest::newRow("LF, lone CR, no end on the last line")
            << QByteArray("[Macros]\na=/x\rb=/y\r\nc=/z") << Lines{"a=/x", "b=/y", "c=/z"};
        // QByteArrayLiteral keeps the bytes behind the zero, where a QByteArray made from a plain
        // C string would stop and leave nothing to test. The cut falls inside the third line: "b"
        // remains, and c=/z is lost with the rest.
        QTest::newRow("a zero byte ends the text")
            << QByteArrayLiteral("[Macros]\r\na=/x\r\nb\0=/y\r\nc=/z\r\n") << Lines{"a=/x", "b"};
    }

    void read()
    {
        QFETCH(QByteArray, file);
        QFETCH(Lines, entries);
        const QString path = freshPath();
        put(path, file);
        QuickFile quick(path);
        quick.append(QuickEntry{"stale=/gone"}); // a read starts the list afresh
        quick.read();
        QCOMPARE(linesOf(quick), entries);
        QCOMPARE(quick.MacroCount(), quint16(entries.size()));
    }

    // The list is merged into the [Macros] section rather than replacing it: other keys and
    // sections survive, and leaving an entry out of the list doesn't delete its key.
    void write_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<Lines>("entries");
        QTest::addColumn<QByteArray>("after");
        const QByteArray longPath = "/bas/" + QByteArray(300, 'd') + ".bas";
        QTest::newRow("no file: header first, CR LF")
            << kAbsent << Lines{"a=/x", "b=/y"} << QByteArray("[Macros]\r\na=/x\r\nb=/y\r\n");
        // The new key goes before the blank line that parts the sections, not after it and not at
        // the end of the file.
        QTest::newRow("new key at the end of the section")
            << QByteArray("[Macros]\r\na=/x\r\n\r\n[Other]\r\nk=v\r\n") << Lines{"a=/x", "b=/y"}
            << QByteArray("[Macros]\r\na=/x\r\nb=/y\r\n\r\n[Other]\r\nk=v\r\n");
        // The file's spelling and order win, the list's value wins: "run=/new" turns RUN=/old into
        // RUN=/new, still ahead of b although the list has b first.
        QTest::newRow("key found regardless of letter case keeps its place")
            << QByteArray("[Macros]\r\nRUN=/old\r\nb=/y\r\n") << Lines{"b=/y", "run=/new"}
            << QByteArray("[Macros]\r\nRUN=/new\r\nb=/y\r\n");
        QTest::newRow("keys not in the list stay")
            << QByteArray("[Macros]\r\nother=/o\r\n") << Lines{"a=/x"}
            << QByteArray("[Macros]\r\nother=/o\r\na=/x\r\n");
        QTest::newRow("empty list leaves the file as it is")
            << QByteArray("[Macros]\r\nother=/o\r\n") << Lines{} << QByteArray("[Macros]\r\nother=/o\r\n");
        QTest::newRow("empty list makes no file") << kAbsent << Lines{} << kAbsent;
        // The path is 309 bytes long, 5 for "/bas/", 300 letters and 4 for ".bas", so a value cut
        // at 255 or 260 bytes would be noticed.
        QTest::newRow("the whole of a long path")
            << kAbsent << Lines{"long=" + longPath} << "[Macros]\r\nlong=" + longPath + "\r\n";
        QTest::newRow("a line without '=' under the empty key")
            << kAbsent << Lines{"/bas/a.bas"} << QByteArray("[Macros]\r\n=/bas/a.bas\r\n");
    }

    void write()
    {
        QFETCH(QByteArray, before);
        QFETCH(Lines, entries);
        QFETCH(QByteArray, after);
        const QString path = freshPath();
        put(path, before);
        QuickFile quick(path);
        for (const QByteArray &line : entries)
            quick.append({line});
        QString error;
        QVERIFY2(quick.write(&error), qPrintable(error));
        QCOMPARE(contentsOf(path), after);
        QCOMPARE(quick.MacroCount(), quint16(entries.size()));
        // Writing must not reshape the list. For the row without '=' the file gets "=/bas/a.bas"
        // while the entry in memory still reads "/bas/a.bas".
        QCOMPARE(linesOf(quick), entries);
    }

    // A list of twenty thousand, half of it in the file already in another
    // letter case: one pass writes what key-by-key writing wrote, every key
    // once, in place or at the end in the list's order.
    void longListWrittenWhole()
    {
        const QString path = freshPath();
        QByteArray before = "[Macros]\r\n";
        // Only even numbers are in the file beforehand, 10,000 keys. KEY0=/old/0 must become
        // KEY0=/new/0 in place, while key1 is new and lands behind KEY19998.
        for (int i = 0; i < 20'000; i += 2)
            before += "KEY" + QByteArray::number(i) + "=/old/" + QByteArray::number(i) + "\r\n";
        before += "\r\n[Other]\r\nx=1\r\n";
        put(path, before);
        QuickFile quick(path);
        for (int i = 0; i < 20'000; ++i)
            quick.append({"key" + QByteArray::number(i) + "=/new/" + QByteArray::number(i)});
        QString error;
        QVERIFY2(quick.write(&error), qPrintable(error));
        QByteArray after = "[Macros]\r\n";
        for (int i = 0; i < 20'000; i += 2)
            after += "KEY" + QByteArray::number(i) + "=/new/" + QByteArray::number(i) + "\r\n";
        for (int i = 1; i < 20'000; i += 2)
            after += "key" + QByteArray::number(i) + "=/new/" + QByteArray::number(i) + "\r\n";
        // The appended odd keys must end up ahead of this blank line and the other section, which
        // stay untouched.
        after += "\r\n[Other]\r\nx=1\r\n";
        QCOMPARE(contentsOf(path), after);
        QCOMPARE(quick.MacroCount(), quint16(20'000));
    }

    // What is added in a run reaches the file at close and is last after
    // the next start.
    void addedEntryComesBackLast()
    {
        const QString path = freshPath();
        put(path, "[Macros]\r\nRun=/bas/run.bas\r\nTest=/bas/test.bas\r\n");
        {
            // The block ends the first object before the second reads, so the entry can only come
            // back through the file.
            QuickFile quick(path);
            quick.read();
            quick.append(QuickEntry::make("New", QStringLiteral("/bas/new.bas")));
            QVERIFY(quick.write());
        }
        QuickFile quick(path);
        quick.read();
        QCOMPARE(linesOf(quick), (Lines{"Run=/bas/run.bas", "Test=/bas/test.bas", "New=/bas/new.bas"}));
    }

    void removal_data()
    {
        QTest::addColumn<Lines>("added"); // in this run, after the read
        QTest::addColumn<int>("index");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<Lines>("entries");
        // Must match what removal() puts in the file: the rows where the file stays as it was
        // compare against this copy.
        const QByteArray before = "[Macros]\r\na=/x\r\nB=/y\r\nc=/z\r\n";
        QTest::newRow("middle") << Lines{} << 1 << QByteArray("[Macros]\r\na=/x\r\nc=/z\r\n")
                                << Lines{"a=/x", "c=/z"};
        QTest::newRow("last") << Lines{} << 2 << QByteArray("[Macros]\r\na=/x\r\nB=/y\r\n")
                              << Lines{"a=/x", "B=/y"};
        // After the read and the append the list is a, B, c, d, so index 3 is d. It leaves the
        // list, and the file, which never held it, keeps its bytes.
        QTest::newRow("added in this run: no key yet")
            << Lines{"d=/w"} << 3 << before << Lines{"a=/x", "B=/y", "c=/z"};
        // With three entries index 3 is one past the end. That counts as success and changes
        // neither the list nor the file.
        QTest::newRow("outside the list") << Lines{} << 3 << before << Lines{"a=/x", "B=/y", "c=/z"};
    }

    void removal()
    {
        QFETCH(Lines, added);
        QFETCH(int, index);
        QFETCH(QByteArray, after);
        QFETCH(Lines, entries);
        const QString path = freshPath();
        put(path, "[Macros]\r\na=/x\r\nB=/y\r\nc=/z\r\n");
        QuickFile quick(path);
        quick.read();
        for (const QByteArray &line : added)
            quick.append({line});
        QString error;
        QVERIFY2(quick.removeAt(index, &error), qPrintable(error));
        QCOMPARE(contentsOf(path), after); // at once, not at close
        QCOMPARE(linesOf(quick), entries);
    }

    void allRemovedLeavesHeaderAlone()
    {
        const QString path = freshPath();
        put(path, "[Macros]\r\nRun=/bas/run.bas\r\nTest=/bas/test.bas\r\n");
        QuickFile quick(path);
        quick.read();
        QVERIFY(quick.removeAt(0));
        // Index 0 again: after the first removal Test has moved up to it.
        QVERIFY(quick.removeAt(0));
        // Writing the now empty list must neither bring the removed keys back nor drop the header.
        QVERIFY(quick.write());
        QCOMPARE(contentsOf(path), QByteArray("[Macros]\r\n"));
        quick.read();
        QVERIFY(quick.entries().isEmpty());
    }

    void nameRules_data()
    {
        QTest::addColumn<Lines>("entries");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("refusal"); // empty: the open dialog comes next
        const QString empty = QStringLiteral("Не задано имя макроса");
        const QString taken = QStringLiteral("Совпадение имен макросов");
        const Lines some{"Run=/bas/run.bas", "Pump=/bas/test.bas", "/bas/bare.bas"};
        QTest::newRow("empty name, empty list") << Lines{} << QByteArray() << empty;
        QTest::newRow("empty name") << some << QByteArray() << empty;
        QTest::newRow("blanks are a name") << some << QByteArray("  ") << QString();
        QTest::newRow("new name") << some << QByteArray("Stop") << QString();
        QTest::newRow("same name") << some << QByteArray("Run") << taken;
        QTest::newRow("same but for Latin letter case") << some << QByteArray("rUN") << taken;
        // Only Latin letters are matched regardless of case; names are bytes in the ANSI code
        // page, and there the two spellings of this word differ in the first byte.
        QTest::newRow("Cyrillic letter case counts")
            << Lines{codepage::unicodeToAnsi(QStringLiteral("Пуск=/bas/a.bas"))}
            << codepage::unicodeToAnsi(QStringLiteral("пуск")) << QString();
        // The search goes by whole names: "test" occurs in Pump's path, yet no entry is called
        // that.
        QTest::newRow("found only inside another entry's path") << some << QByteArray("test") << QString();
        QTest::newRow("name longer by a blank") << some << QByteArray("Run ") << QString();
        // An entry without '=' has an empty name, so its path doesn't occupy a name.
        QTest::newRow("path of an entry without '='") << some << QByteArray("/bas/bare.bas") << QString();
    }

    void nameRules()
    {
        QFETCH(Lines, entries);
        QFETCH(QByteArray, name);
        QFETCH(QString, refusal);
        QuickFile quick(freshPath());
        for (const QByteArray &line : entries)
            quick.append({line});
        // No refusal turns into an empty string here, which is what the rows for accepted names
        // expect. The rules look at the list in memory; the file is never made.
        QCOMPARE(quick.nameRefusal(name).value_or(QString()), refusal);
    }

    void cyrillicPathRoundTrip()
    {
        const QString folder = m_dir.filePath(QStringLiteral("Программы насосной"));
        QVERIFY(QDir().mkpath(folder));
        const QString program = folder + QStringLiteral("/Пуск ёмкости №2.bas");
        put(program, "10 PRINT 1\r\n");
        const QByteArray name = codepage::unicodeToAnsi(QStringLiteral("Пуск"));
        const QString path = m_dir.filePath(QStringLiteral("терминал.kbm"));
        {
            QuickFile quick(path);
            quick.append(QuickEntry::make(name, program));
            QVERIFY(quick.write());
        }
        // One line carries two encodings: the name in the ANSI code page, the path as the file
        // system spells it. Converting the line as a whole would break one of them.
        QCOMPARE(contentsOf(path), "[Macros]\r\n" + name + '=' + QFile::encodeName(program) + "\r\n");
        QuickFile quick(path);
        quick.read();
        QCOMPARE(quick.entries().size(), 1);
        QCOMPARE(quick.entries()[0].name(), name);
        QCOMPARE(quick.entries()[0].fileName(), program);
        QCOMPARE(contentsOf(quick.entries()[0].fileName()), QByteArray("10 PRINT 1\r\n"));
    }

    void failedWriteKeepsFileAndList_data()
    {
        QTest::addColumn<bool>("atClose"); // else a removal
        QTest::addColumn<bool>("readOnlyFolder"); // else a file that cannot be read
        QTest::newRow("writer at close, read-only folder") << true << true;
        QTest::newRow("removal, read-only folder") << false << true;
        QTest::newRow("writer at close, unreadable file") << true << false;
        QTest::newRow("removal, unreadable file") << false << false;
    }

    void failedWriteKeepsFileAndList()
    {
        QFETCH(bool, atClose);
        QFETCH(bool, readOnlyFolder);
        const QString folder = m_dir.filePath(QStringLiteral("locked%1").arg(++m_files));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/quick.kbm");
        const QByteArray before = "[Macros]\r\nRun=/bas/run.bas\r\nTest=/bas/test.bas\r\n";
        put(path, before);
        QuickFile quick(path);
        quick.read();
        if (atClose)
            quick.append(QuickEntry::make("New", QStringLiteral("/bas/new.bas")));
        // Taken after the append, so the close rows also prove that the unsaved entry survives the
        // failed write.
        const Lines entries = linesOf(quick);

        using P = QFileDevice;
        const auto all = P::ReadOwner | P::ReadGroup | P::ReadOther | P::ExeOwner | P::ExeGroup
                         | P::ExeOther | P::WriteOwner | P::WriteGroup | P::WriteOther;
        if (readOnlyFolder) {
            // The file itself may be written: it is still replaced or left
            // alone, never overwritten where it stands.
            QVERIFY(QFile::setPermissions(path, all & ~(P::ExeOwner | P::ExeGroup | P::ExeOther)));
            // Only the write bits go. The execute bits stay, so the file can still be reached and
            // read, and the failure comes from writing alone.
            QVERIFY(QFile::setPermissions(folder, all & ~(P::WriteOwner | P::WriteGroup | P::WriteOther)));
        } else {
            // No one may read the file, neither its owner nor, when the test began as the
            // superuser, the user it switches to. The folder is fully open, so the refusal can
            // only come from the file.
            QVERIFY(QFile::setPermissions(path, P::WriteOwner));
            QVERIFY(QFile::setPermissions(folder, all));
        }
        QString error;
        bool written;
        {
            // The block hands the rights back before the permissions are restored below, also when
            // QSKIP leaves the function early.
            AsOrdinaryUser user;
            if (!user.ok())
                QSKIP("cannot give up the superuser's rights for this test");
            written = atClose ? quick.write(&error) : quick.removeAt(0, &error);
        }
        // Restored before the checks: a failed QVERIFY returns at once, and contentsOf needs to
        // read the file.
        QVERIFY(QFile::setPermissions(folder, all));
        QVERIFY(QFile::setPermissions(path, P::ReadOwner | P::WriteOwner));

        QVERIFY(!written);
        QVERIFY(!error.isEmpty());
        QCOMPARE(contentsOf(path), before);
        // Hidden files are listed too, so that a temporary file left behind by the failed write
        // would show.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"quick.kbm"});
        // A failed removal must keep its entry: the list may not run ahead of the file.
        QCOMPARE(linesOf(quick), entries);
    }
};

// Runs on a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestQuickFile)
#include "tst_quickfile.moc"
