/*
 * Checks the conversions between code page 866 (called OEM here), code page 1251 (called ANSI) and
 * Unicode against bytes written out by hand. Two kinds of conversion are held to different rules.
 * The ones between 866 and 1251, and from Unicode to 1251, give one byte per input unit and put a
 * look-alike or '?' where a character is lacking. The ones for program files lose nothing:
 * unicodeToOem866 refuses a text it cannot express, and programBytesToOem first decides whether a
 * file is UTF-8. Expected Russian bytes come from russianLetters, directly or through oemOf.
 */
#include "text/codepage.h"

#include <QSet>
#include <QTest>

using namespace codepage;

namespace {

// Takes ints because a brace list of chars would reject constants such as 0xC2 as narrowing where
// char is signed. The cast keeps the low eight bits.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out += char(v);
    return out;
}

// Both ends are included. The counter is an int so that a run up to 255 ends; a byte-wide counter
// would wrap to 0 and loop for good.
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
    // Parallel strings: the same index means the same letter in each of the three. oemOf depends
    // on this when it finds a letter in text and takes the byte at that index from oem.
    QByteArray oem, ansi;
    QString text;
};

Letters russianLetters()
{
    Letters l;
    // Appends to the three strings together, which is what keeps their indexes in step.
    auto add = [&](int oem, int ansi, char16_t u) {
        l.oem += char(oem);
        l.ansi += char(ansi);
        l.text += QChar(u);
    };
    // The capitals are one unbroken run in both pages and in Unicode. The last step, i = 31, gives
    // Я as 0x9F, 0xDF and U+042F.
    for (int i = 0; i < 32; ++i)
        add(0x80 + i, 0xC0 + i, char16_t(0x0410 + i)); // А-Я
    // The small letters need two loops because 866 splits them: а-п end at 0xAF, box drawing fills
    // 0xB0 to 0xDF, and р-я start at 0xE0. In 1251 and Unicode the second loop simply carries on
    // from the first.
    for (int i = 0; i < 16; ++i)
        add(0xA0 + i, 0xE0 + i, char16_t(0x0430 + i)); // а-п
    for (int i = 0; i < 16; ++i)
        add(0xE0 + i, 0xF0 + i, char16_t(0x0440 + i)); // р-я
    // Ё and ё lie outside the runs in both pages and in Unicode, so they are added singly and end
    // up last, at indexes 64 and 65.
    add(0xF0, 0xA8, 0x0401); // Ё
    add(0xF1, 0xB8, 0x0451); // ё
    return l;
}

// Russian text in 866, byte by byte from the letters above, so that the
// expected bytes do not come from the tables under test. Anything else must
// be ASCII.
QByteArray oemOf(const QString &text)
{
    // Built on the first call and reused by later ones.
    static const Letters l = russianLetters();
    QByteArray out;
    for (QChar c : text) {
        // Ж is found at index 6 and becomes 0x86. A quotation mark is not found, so indexOf gives
        // -1 and the next line writes its own code. That cast keeps just the low byte, so a
        // character beyond ASCII would silently turn into another one: € (U+20AC) would come out
        // as 0xAC, which is м in 866.
        const qsizetype at = l.text.indexOf(c);
        out += at >= 0 ? l.oem[at] : char(c.unicode());
    }
    return out;
}

// Relies on the compiler storing narrow literals as UTF-8. The copy stops at the first NUL, so a
// case that needs a NUL inside has to join it on separately.
QByteArray utf8(const char *text)
{
    return QByteArray(text);
}

// U+FEFF in UTF-8, the mark that may open a file.
const QByteArray kBom("\xEF\xBB\xBF");

} // namespace

// Qt Test calls a slot named with _data first and then runs its partner once per row, so a failed
// comparison ends that row and the next one still runs.
class TestCodepage : public QObject
{
    Q_OBJECT

private slots:
    void russianLettersRoundTrip()
    {
        const Letters l = russianLetters();
        // Guards the helper itself: 32 + 16 + 16 letters and the two forms of Ё. A loop cut short
        // would otherwise leave the comparisons below passing on fewer letters.
        QCOMPARE(l.oem.size(), 66);
        QCOMPARE(oemToAnsi(l.oem), l.ansi);
        QCOMPARE(ansiToOem(l.ansi), l.oem);
        QCOMPARE(ansiToUnicode(l.ansi), l.text);
        QCOMPARE(unicodeToAnsi(l.text), l.ansi);
    }

    // Characters other than the Russian letters that both pages hold.
    void sharedCharacters_data()
    {
        // The unicode column is the character of the 1251 byte. For the bullets it is not that of
        // the 866 byte: 0x95 in 1251 is U+2022, while 0xF9 in 866 is U+2219, as oem866Characters
        // expects.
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

    void sharedCharacters()
    {
        QFETCH(int, oem);
        QFETCH(int, ansi);
        QFETCH(int, unicode);
        // The four directions are checked one by one, since a table right one way may still be
        // wrong on the way back.
        QCOMPARE(oemToAnsi(bytes({oem})), bytes({ansi}));
        QCOMPARE(ansiToOem(bytes({ansi})), bytes({oem}));
        QCOMPARE(ansiToUnicode(bytes({ansi})), QString(QChar(char16_t(unicode))));
        QCOMPARE(unicodeToAnsi(QString(QChar(char16_t(unicode)))), bytes({ansi}));
    }

    void lookAlikes_data()
    {
        // One-way substitutions for characters that the other page lacks. Each replacement is a
        // single byte, because the conversions must not change the length: an ellipsis becomes one
        // dot and a guillemet one angle bracket.
        QTest::addColumn<bool>("fromOem");
        QTest::addColumn<int>("in");
        QTest::addColumn<QByteArray>("out");
        // The two helpers fix the direction column, so a row says by its name which page its input
        // byte belongs to.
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
        // Old PC fonts draw § at 0x15, but as data that byte is the NAK control, so a plain letter
        // is expected instead.
        ansi("§ section, not the NAK control", 0xA7, "S");
        // From here some replacements are Cyrillic, given as 866 bytes: 0x83 is 0x80 + 3, the
        // fourth capital, Г, and 0xAA is 0xA0 + 10, the small к.
        ansi("Ѓ to Г", 0x81, bytes({0x83}));
        ansi("ќ to к", 0x9D, bytes({0xAA}));
        ansi("Ґ to Г", 0xA5, bytes({0x83}));
        ansi("ґ to г", 0xB4, bytes({0xA3}));
        ansi("Љ to Л", 0x8A, bytes({0x8B}));
        ansi("џ to ц", 0x9F, bytes({0xE6}));
        ansi("Ђ to Д", 0x80, bytes({0x84}));
        // These have no Cyrillic twin in 866, so the Latin letter of the same shape stands in for
        // them.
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
        // The input holds each byte at its own index, so with one byte out for one byte in, index
        // b of a result is the counterpart of byte b.
        const QByteArray all = allBytes(0, 255);
        const QByteArray fromOem = oemToAnsi(all);
        const QByteArray fromAnsi = ansiToOem(all);
        for (int b = 0; b < 256; ++b) {
            // A real question mark stays itself and would look like a lost character.
            if (b == '?')
                continue;
            QVERIFY2(fromOem[b] != '?', qPrintable(QString::number(b, 16)));
            // Allows '?' for 0x98 but does not demand it; the last row of lookAlikes does.
            QVERIFY2(fromAnsi[b] != '?' || b == 0x98, qPrintable(QString::number(b, 16)));
        }
    }

    void asciiAndLength_data()
    {
        QTest::addColumn<QByteArray>("in");
        QTest::newRow("empty") << QByteArray();
        // The length is given because the constructor would otherwise stop at the first NUL and
        // test a single "A".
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
        // ASCII is the same in Latin-1, which gives an expected text that owes nothing to the
        // tables under test.
        QCOMPARE(ansiToUnicode(in), QString::fromLatin1(in));
    }

    void lengthNeverChanges()
    {
        const QByteArray all = allBytes(0, 255) + allBytes(0, 255);
        QCOMPARE(oemToAnsi(all).size(), all.size());
        QCOMPARE(ansiToOem(all).size(), all.size());
        QCOMPARE(ansiToUnicode(all).size(), all.size());
        // Unlike the trip through 866, the one through Unicode must give back each byte of 1251,
        // the unassigned 0x98 included. So the 256 bytes need 256 different characters.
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
        // No look-alikes on this path: oemToAnsi turns the 866 byte of √ into "v", but the Unicode
        // character √ becomes '?'.
        QTest::newRow("box drawing is not in 1251") << QStringLiteral("┌─┐") << QByteArray("???");
        QTest::newRow("root is not in 1251") << QStringLiteral("√2") << QByteArray("?2");
        QTest::newRow("Latin-1 letter") << QStringLiteral("é") << QByteArray("?");
        // One byte per UTF-16 unit keeps positions aligned with the text.
        QTest::newRow("surrogate pair") << QStringLiteral("a\U0001F600b") << QByteArray("a??b");
        QTest::newRow("lone surrogate") << QString(QChar(char16_t(0xD800))) << QByteArray("?");
        // The byte without a character travels as the control U+0098 and returns as itself, which
        // the full round trip in lengthNeverChanges needs.
        QTest::newRow("unassigned 0x98 survives") << QString(QChar(char16_t(0x98))) << bytes({0x98});
    }

    void toAnsi()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, ansi);
        QCOMPARE(unicodeToAnsi(text), ansi);
    }
    // Program files: every byte of 866 is a character of its own and comes
    // back as the same byte.
    void oem866EveryByteRoundTrips()
    {
        const QByteArray all = allBytes(0, 255);
        const QString text = oem866ToUnicode(all);
        QCOMPARE(text.size(), 256);
        // 256 different characters means no two bytes share one; otherwise the way back could not
        // tell them apart.
        QCOMPARE(QSet<QChar>(text.begin(), text.end()).size(), 256);
        const std::optional<QByteArray> back = unicodeToOem866(text);
        QVERIFY(back);
        QCOMPARE(*back, all);
        // Taken as a file, these bytes are not valid UTF-8 (0x80 cannot start a character), so
        // they must pass through untouched.
        QCOMPARE(programBytesToOem(all).bytes, all);
    }

    void oem866Characters_data()
    {
        QTest::addColumn<int>("byte");
        QTest::addColumn<int>("unicode");
        QTest::newRow("NUL") << 0x00 << 0x0000;
        QTest::newRow("tab") << 0x09 << 0x0009;
        // Old PC fonts have a picture for 0x0D as well; decoding to it would destroy the line ends
        // of a program.
        QTest::newRow("CR stays a control") << 0x0D << 0x000D;
        QTest::newRow("A") << 0x41 << 0x0041;
        QTest::newRow("DEL") << 0x7F << 0x007F;
        // The Cyrillic А, not the Latin A two rows above: they look the same but need different
        // bytes.
        QTest::newRow("А") << 0x80 << 0x0410;
        // This row and the next stand on either side of the gap in 866's small letters, 0xAF and
        // 0xE0.
        QTest::newRow("п") << 0xAF << 0x043F;
        QTest::newRow("р") << 0xE0 << 0x0440;
        QTest::newRow("Ё") << 0xF0 << 0x0401;
        QTest::newRow("░") << 0xB0 << 0x2591;
        QTest::newRow("│") << 0xB3 << 0x2502;
        QTest::newRow("╔") << 0xC9 << 0x2554;
        QTest::newRow("═") << 0xCD << 0x2550;
        QTest::newRow("█") << 0xDB << 0x2588;
        QTest::newRow("∙") << 0xF9 << 0x2219;
        QTest::newRow("√") << 0xFB << 0x221A;
        QTest::newRow("№") << 0xFC << 0x2116;
        QTest::newRow("■") << 0xFE << 0x25A0;
        QTest::newRow("no-break space") << 0xFF << 0x00A0;
    }

    void oem866Characters()
    {
        QFETCH(int, byte);
        QFETCH(int, unicode);
        const QString text{QChar(char16_t(unicode))};
        QCOMPARE(oem866ToUnicode(bytes({byte})), text);
        QCOMPARE(unicodeToOem866(text), std::optional<QByteArray>(bytes({byte})));
    }

    void oem866Encodes()
    {
        const QString text = QStringLiteral("10 PRINT \"Ёж\"\r\n┌─┐\n√2\r");
        // The frame and the root are spelled as bytes because oemOf knows just the Russian letters
        // and ASCII. CR LF, LF and a lone CR each have to come through unchanged.
        const QByteArray expected = oemOf(QStringLiteral("10 PRINT \"Ёж\"\r\n"))
                                    + bytes({0xDA, 0xC4, 0xBF, '\n', 0xFB, '2', '\r'});
        QCOMPARE(unicodeToOem866(text), std::optional<QByteArray>(expected));
        // An empty text succeeds with an empty array. It must not be nullopt, which means a
        // refusal.
        QCOMPARE(unicodeToOem866(QString()), std::optional<QByteArray>(QByteArray()));
    }

    // A character 866 lacks is never replaced: the text is refused, naming
    // the character, its line and its column.
    void oem866Refuses_data()
    {
        // Lines and columns count from 1, and columns count characters, not UTF-8 bytes: in
        // "Привет, мир™" the sign is number 12. CR LF is one line end, while a lone CR and a lone
        // LF are one each.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");
        QTest::addColumn<uint>("character");
        QTest::newRow("alone") << QStringLiteral("€") << 1 << 1 << 0x20ACu;
        QTest::newRow("after Cyrillic") << QStringLiteral("Привет, мир™") << 1 << 12 << 0x2122u;
        QTest::newRow("second line, CR LF")
            << QStringLiteral("10 PRINT \"a\"\r\n20 PRINT \"€\"") << 2 << 11 << 0x20ACu;
        QTest::newRow("lone CR") << QStringLiteral("a\rb\r«") << 3 << 1 << 0xABu;
        QTest::newRow("lone LF") << QStringLiteral("a\n\nxé") << 3 << 2 << 0xE9u;
        QTest::newRow("CR, then CR LF") << QStringLiteral("a\r\r\n—") << 3 << 1 << 0x2014u;
        QTest::newRow("LF, then CR") << QStringLiteral("a\n\r—") << 3 << 1 << 0x2014u;
        QTest::newRow("1251's Ґ") << QStringLiteral("xҐ") << 1 << 2 << 0x0490u;
        QTest::newRow("surrogate pair is one character")
            << QStringLiteral("ab\U0001F600") << 1 << 3 << 0x1F600u;
        QTest::newRow("lone high surrogate")
            << (QStringLiteral("a") + QChar(char16_t(0xD800)) + QStringLiteral("b")) << 1 << 2 << 0xD800u;
        // Half of a pair is reported by its own code instead of being dropped or joined to a
        // neighbour.
        QTest::newRow("lone low surrogate")
            << (QStringLiteral("ab") + QChar(char16_t(0xDC00))) << 1 << 3 << 0xDC00u;
    }

    void oem866Refuses()
    {
        QFETCH(QString, text);
        QFETCH(int, line);
        QFETCH(int, column);
        QFETCH(uint, character);
        Unmappable bad;
        QCOMPARE(unicodeToOem866(text, &bad), std::nullopt);
        QCOMPARE(bad.line, line);
        QCOMPARE(bad.column, column);
        QCOMPARE(uint(bad.character), character);
        // The place is optional: without somewhere to put it the text is refused all the same.
        QCOMPARE(unicodeToOem866(text), std::nullopt);
    }

    void unmappableMessage_data()
    {
        // The message quotes the character if it can be seen, and otherwise gives just its code.
        // U+2028, a line separator, would show nothing between the quotes.
        QTest::addColumn<uint>("character");
        QTest::addColumn<QString>("message");
        QTest::newRow("printable")
            << 0x20ACu
            << QStringLiteral("Строка 12, позиция 3: символ \"€\" (U+20AC) нельзя передать "
                              "контроллеру, его нет в кодовой странице 866");
        QTest::newRow("outside the first plane")
            << 0x1F600u
            << QStringLiteral("Строка 12, позиция 3: символ \"\U0001F600\" (U+1F600) нельзя "
                              "передать контроллеру, его нет в кодовой странице 866");
        QTest::newRow("invisible: the code alone")
            << 0x2028u
            << QStringLiteral("Строка 12, позиция 3: символ U+2028 нельзя передать "
                              "контроллеру, его нет в кодовой странице 866");
        QTest::newRow("lone surrogate: the code alone")
            << 0xD800u
            << QStringLiteral("Строка 12, позиция 3: символ U+D800 нельзя передать "
                              "контроллеру, его нет в кодовой странице 866");
    }

    void unmappableMessage()
    {
        QFETCH(uint, character);
        QFETCH(QString, message);
        QCOMPARE(codepage::unmappableMessage(Unmappable{char32_t(character), 12, 3}), message);
    }

    // UTF-8 files become 866; every other file is sent as it is. `oem` is
    // what the controller receives, or for a refused file the place of the
    // character 866 lacks.
    void programFiles_data()
    {
        // The rows turn on how a file is recognised. A BOM settles it. Without one, the file must
        // be valid UTF-8 throughout and hold something that speaks for it, a non-ASCII character
        // that 866 has. Validity alone is not enough: "так" in 866 is E2 A0 AA, which is also
        // correct UTF-8 for U+282A, a character 866 lacks.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("fromUtf8");
        QTest::addColumn<QByteArray>("oem");
        QTest::addColumn<int>("badLine");
        QTest::addColumn<int>("badColumn");
        QTest::addColumn<uint>("badCharacter");
        // The file is its own expected output. A badLine of 0 marks a file that is accepted, as
        // real lines start at 1.
        auto kept = [](const char *name, const QByteArray &file) {
            QTest::newRow(name) << file << false << file << 0 << 0 << 0u;
        };
        auto converted = [](const char *name, const QByteArray &file, const QByteArray &oem) {
            QTest::newRow(name) << file << true << oem << 0 << 0 << 0u;
        };
        // A refused file still counts as UTF-8, and no bytes are expected from it, not even the
        // part before the bad character.
        auto refused = [](const char *name, const QByteArray &file, int line, int column, uint c) {
            QTest::newRow(name) << file << true << QByteArray() << line << column << c;
        };
        const QByteArray program = oemOf(QStringLiteral("10 PRINT \"Привет\"\r\n20 END\r\n"));

        kept("empty", QByteArray());
        kept("ASCII", "10 PRINT 1\r\n20 END\r\n");
        kept("866 Cyrillic", oemOf(QStringLiteral("10 PRINT \"Привет, мир\"\r\n20 REM Ёлка, "
                                                  "ЩИТ и съезд\r\n")));
        // Each of these words is a valid UTF-8 sequence, for a character
        // 866 does not hold.
        kept("866 words that form valid UTF-8",
             oemOf(QStringLiteral("10 PRINT \"так\"\r\n20 REM шаг\r\n30 REM тип")));
        // 0xC9 opens a two-byte UTF-8 character, but 0xCD cannot continue one, so a double frame
        // rules UTF-8 out.
        kept("866 frame", bytes({0xC9, 0xCD, 0xCD, 0xBB, '\r', '\n', 0xBA, ' ', ' ', 0xBA,
                                 '\r', '\n', 0xC8, 0xCD, 0xCD, 0xBC}));
        kept("every byte", allBytes(0, 255));
        // From here to the row past U+10FFFF, one malformed sequence keeps the whole file as it
        // is, though the Cyrillic beside it is good UTF-8. C0 AF is a two-byte spelling of "/",
        // which UTF-8 forbids.
        kept("overlong UTF-8", QByteArray("\xC0\xAF ") + utf8("Привет"));
        kept("UTF-8 of a surrogate", QByteArray("\xED\xA0\x80 ") + utf8("Привет"));
        // "Привет" takes 12 bytes; without the last one it ends in 0xD1, the first half of т.
        kept("UTF-8 cut inside a letter", utf8("Привет").chopped(1));
        kept("UTF-8 past U+10FFFF", QByteArray("\xF4\x90\x80\x80 ") + utf8("Привет"));
        // Nothing in it speaks for UTF-8: the file is taken as it is.
        kept("UTF-8 with no character of 866", utf8("10 PRINT \"5 €\""));

        converted("UTF-8 Cyrillic", utf8("10 PRINT \"Привет\"\r\n20 END\r\n"), program);
        converted("UTF-8 with BOM", kBom + utf8("10 PRINT \"Привет\"\r\n20 END\r\n"), program);
        // The BOM makes even plain ASCII count as UTF-8, and it is not passed on to the
        // controller.
        converted("BOM and ASCII", kBom + "10 END", "10 END");
        // The same empty output as for the empty file, but here fromUtf8 must be true.
        converted("BOM alone", kBom, QByteArray());
        converted("box drawing and signs", utf8("┌─┐ №5 ∙ 20°"),
                  bytes({0xDA, 0xC4, 0xBF, ' ', 0xFC, '5', ' ', 0xF9, ' ', '2', '0', 0xF8}));
        converted("line ends kept", utf8("А\rБ\nВ\r\n"),
                  bytes({0x80, '\r', 0x81, '\n', 0x82, '\r', '\n'}));
        // The NUL is joined on between two pieces because utf8 would stop at it.
        converted("NUL kept", utf8("A") + '\0' + utf8("Б"), bytes({'A', 0, 0x81}));

        // "Цена" is what makes this file UTF-8. The same euro without any Cyrillic is in the last
        // of the kept rows, where the file passes unchanged.
        refused("UTF-8, euro on the second line",
                utf8("10 PRINT \"Цена\"\r\n20 PRINT \"5 €\""), 2, 13, 0x20AC);
        // The BOM takes no column: six letters and a space put the emoji at 8.
        refused("BOM, emoji", kBom + utf8("Привет \U0001F600"), 1, 8, 0x1F600);
        refused("BOM, euro alone", kBom + utf8("€"), 1, 1, 0x20AC);
        // After a BOM the file can no longer be taken for 866, so a stray byte is a refusal,
        // reported as the replacement character U+FFFD.
        refused("BOM, then bytes that are not UTF-8", kBom + "A\x80", 1, 2, 0xFFFD);
    }

    void programFiles()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, fromUtf8);
        QFETCH(QByteArray, oem);
        QFETCH(int, badLine);
        QFETCH(int, badColumn);
        QFETCH(uint, badCharacter);
        const ProgramOem result = programBytesToOem(file);
        QCOMPARE(result.fromUtf8, fromUtf8);
        // The separate question must get the same answer as the conversion, or a caller could be
        // told one thing and sent another.
        QCOMPARE(isUtf8Program(file), fromUtf8);
        QCOMPARE(result.ok, badLine == 0);
        QCOMPARE(result.bytes, oem);
        const QString shown = programBytesToText(file);
        if (result.ok) {
            // The viewer shows what the controller would receive.
            QCOMPARE(shown, oem866ToUnicode(oem));
        } else {
            QCOMPARE(result.bad.line, badLine);
            QCOMPARE(result.bad.column, badColumn);
            QCOMPARE(uint(result.bad.character), badCharacter);
            // Even for a refused file the text must still hold the offending character, so that it
            // can be seen in the viewer. fromUcs4 is given the length 1 because a single character
            // has no terminator; U+1F600 becomes a surrogate pair.
            QVERIFY(shown.contains(QString::fromUcs4(&result.bad.character, 1)));
        }
    }
};

QTEST_MAIN(TestCodepage)
#include "tst_codepage.moc"
