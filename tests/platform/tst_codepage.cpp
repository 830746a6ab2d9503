/*
 * Checks text conversion between the OEM page, Windows code page 1251 and UTF-16 against values
 * written out here code by code. A character held by both pages has to convert there and back
 * unchanged, while one held by a single page turns into an agreed look-alike that cannot be
 * undone. UTF-16 to 1251 is stricter: what the page lacks becomes '?'. One input unit gives one
 * output unit throughout, so whole 256-byte tables can be compared by index.
 */
#include "platform/codepage.h"

#include <QTest>

using namespace codepage;

namespace {

// Takes int so that values such as 0xC2 can be listed as they stand: with a signed char, a
// constant above 0x7F in braces would be a narrowing error. The cast keeps the bit pattern.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out += char(v);
    return out;
}

// Both ends are included. The counter is an int because an unsigned 8-bit one would wrap to 0
// after 255 and the loop would never end.
QByteArray allBytes(int from, int to)
{
    QByteArray out;
    for (int b = from; b <= to; ++b)
        out += char(b);
    return out;
}

// The 66 Russian letters in alphabetical order with Ё after Е, written out
// independently of the tables under test.
struct Letters
{
    QByteArray oem, ansi;
    QString text;
};

// The three strings are filled in step, so position k is the same letter in each and a conversion
// can be checked with one whole-string comparison. Ё and ё are appended last, as the runs with a
// fixed offset do not reach them.
Letters russianLetters()
{
    Letters l;
    auto add = [&](int oem, int ansi, char16_t u) {
        l.oem += char(oem);
        l.ansi += char(ansi);
        l.text += QChar(u);
    };
    // With i = 3 this adds 0x83, 0xC3 and U+0413, which are Г in the three encodings.
    for (int i = 0; i < 32; ++i)
        add(0x80 + i, 0xC0 + i, char16_t(0x0410 + i)); // А-Я
    // Lower case needs two loops because the OEM page breaks after п: п is 0xAF but р is 0xE0,
    // with shades and box drawing between. 1251 and Unicode run on without a gap.
    for (int i = 0; i < 16; ++i)
        add(0xA0 + i, 0xE0 + i, char16_t(0x0430 + i)); // а-п
    for (int i = 0; i < 16; ++i)
        add(0xE0 + i, 0xF0 + i, char16_t(0x0440 + i)); // р-я
    add(0xF0, 0xA8, 0x0401); // Ё
    add(0xF1, 0xB8, 0x0451); // ё
    return l;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data only builds a table, and the
// slot of the same name without the ending then runs once per row.
class TestCodepage : public QObject
{
    Q_OBJECT

private slots:
    void russianLettersRoundTrip()
    {
        const Letters l = russianLetters();
        // 32 + 16 + 16 + 2 letters. Checked first, since empty strings would pass every comparison
        // below.
        QCOMPARE(l.oem.size(), 66);
        QCOMPARE(oemToAnsi(l.oem), l.ansi);
        QCOMPARE(ansiToOem(l.ansi), l.oem);
        QCOMPARE(ansiToUnicode(l.ansi), l.text);
        QCOMPARE(unicodeToAnsi(l.text), l.ansi);
        // The methods of TDOSWin have to give the same bytes as the free functions, so that both
        // kinds of caller see one mapping.
        QCOMPARE(TDOSWin().OemToAnsi(l.oem), l.ansi);
        QCOMPARE(TDOSWin().AnsiToOem(l.ansi), l.oem);
    }

    // Characters other than the Russian letters that both pages hold.
    void sharedCharacters_data()
    {
        QTest::addColumn<int>("oem");
        QTest::addColumn<int>("ansi");
        QTest::addColumn<int>("unicode");
        QTest::newRow("Є") << 0xF2 << 0xAA << 0x0404;
        QTest::newRow("є") << 0xF3 << 0xBA << 0x0454;
        QTest::newRow("Ї") << 0xF4 << 0xAF << 0x0407;
        QTest::newRow("ї") << 0xF5 << 0xBF << 0x0457;
        QTest::newRow("Ў") << 0xF6 << 0xA1 << 0x040E;
        QTest::newRow("ў") << 0xF7 << 0xA2 << 0x045E;
        QTest::newRow("degree") << 0xF8 << 0xB0 << 0x00B0;
        QTest::newRow("middle dot") << 0xFA << 0xB7 << 0x00B7;
        QTest::newRow("№") << 0xFC << 0xB9 << 0x2116;
        QTest::newRow("¤") << 0xFD << 0xA4 << 0x00A4;
        QTest::newRow("no-break space") << 0xFF << 0xA0 << 0x00A0;
        // Not the same character, but each page's only bullet: paired so
        // that a bullet survives the trip there and back.
        QTest::newRow("bullets") << 0xF9 << 0x95 << 0x2022;
    }

    // OEM is tied to Unicode through 1251: for №, 0xFC becomes 0xB9 and that becomes U+2116, with
    // each step also checked backwards.
    void sharedCharacters()
    {
        QFETCH(int, oem);
        QFETCH(int, ansi);
        QFETCH(int, unicode);
        QCOMPARE(oemToAnsi(bytes({oem})), bytes({ansi}));
        QCOMPARE(ansiToOem(bytes({ansi})), bytes({oem}));
        QCOMPARE(ansiToUnicode(bytes({ansi})), QString(QChar(char16_t(unicode))));
        QCOMPARE(unicodeToAnsi(QString(QChar(char16_t(unicode)))), bytes({ansi}));
    }

    // Checked one way only, as the result no longer tells where it came from: │ becomes '|', and
    // '|' is ASCII and stays '|' on the way back.
    void lookAlikes_data()
    {
        QTest::addColumn<bool>("fromOem");
        QTest::addColumn<int>("in");
        QTest::addColumn<QByteArray>("out");
        // The direction is part of the row because one byte means different things in the two
        // pages: 0xB1 is ▒ and gives '#' from OEM, but is ± and gives '+' from 1251.
        auto oem = [](const char *name, int in, const QByteArray &out) {
            QTest::newRow(name) << true << in << out;
        };
        auto ansi = [](const char *name, int in, const QByteArray &out) {
            QTest::newRow(name) << false << in << out;
        };
        oem("░ light shade", 0xB0, "#");
        oem("▒ medium shade", 0xB1, "#");
        oem("▓ dark shade", 0xB2, "#");
        oem("│ vertical", 0xB3, "|");
        oem("║ double vertical", 0xBA, "|");
        oem("─ horizontal", 0xC4, "-");
        oem("═ double horizontal", 0xCD, "-");
        oem("┌ corner", 0xDA, "+");
        oem("╝ double corner", 0xBC, "+");
        oem("┼ crossing", 0xC5, "+");
        oem("╡ mixed tee", 0xB5, "+");
        oem("█ full block", 0xDB, "#");
        oem("▄ lower half", 0xDC, "#");
        oem("▀ upper half", 0xDF, "#");
        oem("■ square", 0xFE, "#");
        oem("√ root", 0xFB, "v");
        ansi("‚ low quote", 0x82, ",");
        ansi("„ low double quote", 0x84, "\"");
        ansi("“ left double quote", 0x93, "\"");
        ansi("” right double quote", 0x94, "\"");
        ansi("‘ left quote", 0x91, "'");
        ansi("’ right quote", 0x92, "'");
        ansi("« guillemet", 0xAB, "<");
        ansi("» guillemet", 0xBB, ">");
        ansi("‹ single guillemet", 0x8B, "<");
        ansi("› single guillemet", 0x9B, ">");
        ansi("… ellipsis", 0x85, ".");
        ansi("– en dash", 0x96, "-");
        ansi("— em dash", 0x97, "-");
        ansi("soft hyphen", 0xAD, "-");
        ansi("† dagger", 0x86, "+");
        ansi("‡ double dagger", 0x87, "+");
        ansi("± plus-minus", 0xB1, "+");
        ansi("€ euro", 0x88, "E");
        ansi("‰ per mille", 0x89, "%");
        ansi("™ trade mark", 0x99, "T");
        ansi("© copyright", 0xA9, "c");
        ansi("® registered", 0xAE, "R");
        // PC character sets draw the section sign at 0x15, which is also the NAK control code. The
        // result has to be a printable letter instead.
        ansi("§ section, not the NAK control", 0xA7, "S");
        // The expected values here are OEM bytes: Г is 0x80 + 3, while ц lies past the break after
        // п and is 0xE0 + 6.
        ansi("Ѓ to Г", 0x81, bytes({0x83}));
        ansi("ќ to к", 0x9D, bytes({0xAA}));
        ansi("Ґ to Г", 0xA5, bytes({0x83}));
        ansi("ґ to г", 0xB4, bytes({0xA3}));
        ansi("Љ to Л", 0x8A, bytes({0x8B}));
        ansi("џ to ц", 0x9F, bytes({0xE6}));
        ansi("Ђ to Д", 0x80, bytes({0x84}));
        ansi("І to Latin I", 0xB2, "I");
        ansi("і to Latin i", 0xB3, "i");
        ansi("Ј to Latin J", 0xA3, "J");
        ansi("ѕ to Latin s", 0xBE, "s");
        ansi("unassigned 0x98", 0x98, "?");
    }

    void lookAlikes()
    {
        QFETCH(bool, fromOem);
        QFETCH(int, in);
        QFETCH(QByteArray, out);
        QCOMPARE(fromOem ? oemToAnsi(bytes({in})) : ansiToOem(bytes({in})), out);
    }

    // Every character of either page has some counterpart: only 1251's
    // unassigned 0x98 is lost to '?'.
    void nothingElseBecomesQuestionMark()
    {
        const QByteArray all = allBytes(0, 255);
        const QByteArray fromOem = oemToAnsi(all);
        const QByteArray fromAnsi = ansiToOem(all);
        for (int b = 0; b < 256; ++b) {
            // A question mark converts to itself, so it says nothing about a lost character.
            if (b == '?')
                continue;
            QVERIFY2(fromOem[b] != '?', qPrintable(QString::number(b, 16)));
            QVERIFY2(fromAnsi[b] != '?' || b == 0x98, qPrintable(QString::number(b, 16)));
        }
    }

    void asciiAndLength_data()
    {
        QTest::addColumn<QByteArray>("in");
        QTest::newRow("empty") << QByteArray();
        // The explicit length keeps both NULs; without it the array would end at the first one and
        // hold just "A".
        QTest::newRow("NUL kept") << QByteArray("A\0B\0", 4);
        QTest::newRow("all of ASCII") << allBytes(0, 0x7F);
        QTest::newRow("program line") << QByteArray("10 PRINT \"X=\";X\r\n");
    }

    void asciiAndLength()
    {
        QFETCH(QByteArray, in);
        QCOMPARE(oemToAnsi(in), in);
        QCOMPARE(ansiToOem(in), in);
        QCOMPARE(unicodeToAnsi(ansiToUnicode(in)), in);
        // ASCII has the same codes in Latin-1, so Qt's own conversion serves as an independent
        // reference.
        QCOMPARE(ansiToUnicode(in), QString::fromLatin1(in));
    }

    void lengthNeverChanges()
    {
        const QByteArray all = allBytes(0, 255) + allBytes(0, 255);
        QCOMPARE(oemToAnsi(all).size(), all.size());
        QCOMPARE(ansiToOem(all).size(), all.size());
        QCOMPARE(ansiToUnicode(all).size(), all.size());
        // Lossless even for 0x98, which passes through as U+0098. The trip through the OEM page
        // could not promise this, since there 0x98 becomes '?'.
        QCOMPARE(unicodeToAnsi(ansiToUnicode(all)), all);
    }

    void toAnsi_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("ansi");
        QTest::newRow("Cyrillic and ASCII")
            << QStringLiteral("Ввод: x=1") << bytes({0xC2, 0xE2, 0xEE, 0xE4}) + ": x=1";
        QTest::newRow("1251 punctuation")
            << QStringLiteral("«—€»") << bytes({0xAB, 0x97, 0x88, 0xBB});
        // No look-alikes in this direction: the same corner and line given as OEM bytes would come
        // out as '+' and '-', and the root as 'v'.
        QTest::newRow("box drawing is not in 1251") << QStringLiteral("┌─┐") << QByteArray("???");
        QTest::newRow("root is not in 1251") << QStringLiteral("√2") << QByteArray("?2");
        QTest::newRow("Latin-1 letter") << QStringLiteral("é") << QByteArray("?");
        // One byte per UTF-16 unit keeps positions aligned with the text.
        QTest::newRow("surrogate pair") << QStringLiteral("a\U0001F600b") << QByteArray("a??b");
        QTest::newRow("lone surrogate") << QString(QChar(char16_t(0xD800))) << QByteArray("?");
        QTest::newRow("unassigned 0x98 survives") << QString(QChar(char16_t(0x98))) << bytes({0x98});
    }

    void toAnsi()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, ansi);
        QCOMPARE(unicodeToAnsi(text), ansi);
    }
};

// Supplies main(). The moc output is included after it because the Q_OBJECT class is declared in
// this source file and not in a header.
QTEST_MAIN(TestCodepage)
#include "tst_codepage.moc"
