#include "text/codepage.h"

#include <QHash>

#include <array>

namespace {

// Upper halves of both pages as Unicode; the lower halves are ASCII on both.
// Going through Unicode keeps the two directions consistent with each other
// and with what the widgets show.
constexpr char16_t kOem866[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, // 80
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, // 90
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, // A0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, // E0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E, // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};

// 0x98 is unassigned in 1251; it is carried as the C1 control of the same
// number (as Windows does), so text survives a trip through QString.
constexpr char16_t kAnsi1251[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

struct BestFit
{
    char16_t from;
    char16_t to;
};

// Characters of one page that the other lacks, each with the look-alike it
// becomes. A substitute is either ASCII or a character the other page has.
// Where both pages have a bullet of their own the two are paired, so such
// text survives the trip there and back. Cyrillic letters the controller
// cannot show lose their accent, or become the Latin letter of the same
// shape, or (Ђ Ћ Џ and the ligatures Љ Њ) the Russian letter a reader
// would spell them with, so a word stays readable in one alphabet.
constexpr BestFit kBestFit[] = {
    // Only in 866.
    {0x2219, 0x2022}, // ∙ -> •
    {0x221A, u'v'},   // √
    {0x25A0, u'#'},   // ■ counts as a block
    // Only in 1251: Cyrillic.
    {0x0402, 0x0414}, // Ђ -> Д
    {0x0452, 0x0434}, // ђ -> д
    {0x0403, 0x0413}, // Ѓ -> Г
    {0x0453, 0x0433}, // ѓ -> г
    {0x0490, 0x0413}, // Ґ -> Г
    {0x0491, 0x0433}, // ґ -> г
    {0x0409, 0x041B}, // Љ -> Л
    {0x0459, 0x043B}, // љ -> л
    {0x040A, 0x041D}, // Њ -> Н
    {0x045A, 0x043D}, // њ -> н
    {0x040C, 0x041A}, // Ќ -> К
    {0x045C, 0x043A}, // ќ -> к
    {0x040B, 0x0427}, // Ћ -> Ч
    {0x045B, 0x0447}, // ћ -> ч
    {0x040F, 0x0426}, // Џ -> Ц
    {0x045F, 0x0446}, // џ -> ц
    {0x0408, u'J'},   // Ј
    {0x0458, u'j'},   // ј
    {0x0405, u'S'},   // Ѕ
    {0x0455, u's'},   // ѕ
    {0x0406, u'I'},   // І
    {0x0456, u'i'},   // і
    // Only in 1251: punctuation and signs.
    {0x201A, u','},  // ‚
    {0x201E, u'"'},  // „
    {0x201C, u'"'},  // “
    {0x201D, u'"'},  // ”
    {0x2018, u'\''}, // ‘
    {0x2019, u'\''}, // ’
    {0x2039, u'<'},  // ‹
    {0x203A, u'>'},  // ›
    {0x00AB, u'<'},  // «
    {0x00BB, u'>'},  // »
    {0x2026, u'.'},  // …
    {0x2013, u'-'},  // –
    {0x2014, u'-'},  // —
    {0x00AD, u'-'},  // soft hyphen
    {0x00AC, u'-'},  // ¬
    {0x2020, u'+'},  // †
    {0x2021, u'+'},  // ‡
    {0x00B1, u'+'},  // ±
    {0x2022, 0x2219}, // • -> ∙
    {0x20AC, u'E'},  // €
    {0x2030, u'%'},  // ‰
    {0x2122, u'T'},  // ™
    {0x00A9, u'c'},  // ©
    {0x00AE, u'R'},  // ®
    {0x00A6, u'|'},  // ¦
    // The controls DOS shows as § and ¶ (0x15, 0x14) would reach the
    // controller as NAK and DC4, so these take letters of the same shape.
    {0x00A7, u'S'}, // §
    {0x00B6, u'P'}, // ¶
    {0x00B5, u'u'}, // µ
};

// Box drawing becomes the ASCII frame a DOS program falls back to: straight
// lines stay lines, every corner, tee and crossing is '+', and shades and
// blocks (0x2580 upwards) are '#'.
char16_t boxLookAlike(char16_t u)
{
    switch (u) {
    case 0x2500: // ─
    case 0x2550: // ═
        return u'-';
    case 0x2502: // │
    case 0x2551: // ║
        return u'|';
    default:
        break;
    }
    if (u >= 0x2500 && u < 0x2580)
        return u'+';
    if (u >= 0x2580 && u < 0x25A0)
        return u'#';
    return 0;
}

char16_t lookAlike(char16_t u)
{
    if (char16_t box = boxLookAlike(u))
        return box;
    for (const BestFit &fit : kBestFit) {
        if (fit.from == u)
            return fit.to;
    }
    return 0;
}

using ByteTable = std::array<char, 256>;
using UnicodeTable = std::array<char16_t, 256>;

UnicodeTable fullTable(const char16_t (&upper)[128])
{
    UnicodeTable table{};
    for (int b = 0; b < 128; ++b)
        table[b] = char16_t(b);
    for (int b = 0; b < 128; ++b)
        table[128 + b] = upper[b];
    return table;
}

const UnicodeTable &oemTable()
{
    static const UnicodeTable table = fullTable(kOem866);
    return table;
}

const UnicodeTable &ansiTable()
{
    static const UnicodeTable table = fullTable(kAnsi1251);
    return table;
}

// The byte of `page` that shows u, or -1.
int byteOf(const UnicodeTable &page, char16_t u)
{
    for (int b = 0; b < 256; ++b) {
        if (page[b] == u)
            return b;
    }
    return -1;
}

ByteTable convertTable(const UnicodeTable &from, const UnicodeTable &to)
{
    ByteTable table{};
    for (int b = 0; b < 256; ++b) {
        const char16_t u = from[b];
        int target = byteOf(to, u);
        if (target < 0) {
            if (char16_t fit = lookAlike(u))
                target = byteOf(to, fit);
        }
        table[b] = char(target < 0 ? '?' : target);
    }
    return table;
}

QByteArray convert(const QByteArray &in, const ByteTable &table)
{
    QByteArray out(in.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < in.size(); ++i)
        out[i] = table[quint8(in[i])];
    return out;
}

} // namespace

namespace codepage {

QByteArray oemToAnsi(const QByteArray &oem)
{
    static const ByteTable table = convertTable(oemTable(), ansiTable());
    return convert(oem, table);
}

QByteArray ansiToOem(const QByteArray &ansi)
{
    static const ByteTable table = convertTable(ansiTable(), oemTable());
    return convert(ansi, table);
}

QString ansiToUnicode(const QByteArray &ansi)
{
    const UnicodeTable &table = ansiTable();
    QString text(ansi.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < ansi.size(); ++i)
        text[i] = QChar(table[quint8(ansi[i])]);
    return text;
}

// Each UTF-16 unit gives one byte, even half of a surrogate pair, so
// positions in the text and in the bytes stay the same.
QByteArray unicodeToAnsi(const QString &text)
{
    static const QHash<char16_t, char> reverse = [] {
        QHash<char16_t, char> map;
        const UnicodeTable &table = ansiTable();
        for (int b = 128; b < 256; ++b)
            map.insert(table[b], char(b));
        return map;
    }();
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        out[i] = u < 0x80 ? char(u) : reverse.value(u, '?');
    }
    return out;
}

} // namespace codepage

namespace {

// Byte of each character of 866, for the way back. Only the upper half is
// held: below 0x80 a character is its own byte.
const QHash<char32_t, char> &oemBytes()
{
    static const QHash<char32_t, char> map = [] {
        QHash<char32_t, char> bytes;
        const UnicodeTable &table = oemTable();
        for (int b = 128; b < 256; ++b)
            bytes.insert(table[b], char(b));
        return bytes;
    }();
    return map;
}

std::optional<char> oemByteOf(char32_t c)
{
    if (c < 0x80)
        return char(c);
    const auto it = oemBytes().constFind(c);
    if (it == oemBytes().constEnd())
        return std::nullopt;
    return *it;
}

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

bool startsWithBom(const QByteArray &bytes)
{
    return bytes.startsWith(kUtf8Bom);
}

// Strict UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
// True when the whole text is valid and at least one of its multi-byte
// sequences stands for a character of 866.
bool validUtf8WithOemCharacter(const QByteArray &bytes)
{
    bool oemCharacter = false;
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const quint8 lead = quint8(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int length;
        char32_t c;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            c = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            c = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            c = lead & 0x07;
        } else {
            return false;
        }
        if (n - i < length)
            return false;
        for (int k = 1; k < length; ++k) {
            const quint8 next = quint8(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (next & 0x3F);
        }
        if ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF))
            || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        if (!oemCharacter && oemByteOf(c))
            oemCharacter = true;
        i += length;
    }
    return oemCharacter;
}

QString utf8ProgramText(const QByteArray &fileBytes)
{
    const qsizetype bom = startsWithBom(fileBytes) ? 3 : 0;
    return QString::fromUtf8(fileBytes.constData() + bom, fileBytes.size() - bom);
}

} // namespace

namespace codepage {

QString oem866ToUnicode(const QByteArray &oem)
{
    const UnicodeTable &table = oemTable();
    QString text(oem.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < oem.size(); ++i)
        text[i] = QChar(table[quint8(oem[i])]);
    return text;
}

QString characterText(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

std::optional<QByteArray> unicodeToOem866(const QString &text, Unmappable *bad)
{
    QByteArray out;
    out.reserve(text.size());
    int line = 1;
    int column = 1;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        char32_t c = u;
        if (QChar::isHighSurrogate(u) && i + 1 < n && text[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(u, text[++i].unicode());
        const std::optional<char> byte = oemByteOf(c);
        if (!byte) {
            if (bad)
                *bad = Unmappable{c, line, column};
            return std::nullopt;
        }
        out += *byte;
        if (u == u'\r' && i + 1 < n && text[i + 1] == u'\n') {
            out += '\n';
            ++i;
        }
        if (u == u'\r' || u == u'\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return out;
}

QString unmappableMessage(const Unmappable &bad)
{
    const QString code = QStringLiteral("U+%1").arg(uint(bad.character), 4, 16, QChar(u'0')).toUpper();
    const bool printable = !QChar::isSurrogate(bad.character) && QChar::isPrint(bad.character)
                           && !QChar::isSpace(bad.character);
    const QString shown = printable ? QStringLiteral("\"%1\" (%2)")
                                          .arg(QString::fromUcs4(&bad.character, 1), code)
                                    : code;
    return QStringLiteral("Строка %1, позиция %2: символ %3 нельзя передать контроллеру, "
                          "его нет в кодовой странице 866")
        .arg(bad.line)
        .arg(bad.column)
        .arg(shown);
}

bool isUtf8Program(const QByteArray &fileBytes)
{
    return startsWithBom(fileBytes) || validUtf8WithOemCharacter(fileBytes);
}

ProgramOem programBytesToOem(const QByteArray &fileBytes)
{
    ProgramOem result;
    if (!isUtf8Program(fileBytes)) {
        result.bytes = fileBytes;
        return result;
    }
    result.fromUtf8 = true;
    std::optional<QByteArray> oem = unicodeToOem866(utf8ProgramText(fileBytes), &result.bad);
    result.ok = oem.has_value();
    if (oem)
        result.bytes = std::move(*oem);
    return result;
}

QString programBytesToText(const QByteArray &fileBytes)
{
    return isUtf8Program(fileBytes) ? utf8ProgramText(fileBytes) : oem866ToUnicode(fileBytes);
}

} // namespace codepage
