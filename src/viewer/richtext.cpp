#include "viewer/richtext.h"

#include "text/codepage.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

using richtext::CharFormat;
using richtext::Sink;

// Real documents nest a few dozen groups deep. Deeper groups are counted but
// share the state of the deepest one kept, so a file of nothing but braces
// costs no memory.
constexpr int kMaxDepth = 1000;
// A parameter is at most a 16-bit figure; longer digit strings are read to
// their end but held at this bound.
constexpr long long kMaxParameter = 1'000'000'000;

struct GroupState
{
    CharFormat format;
    Qt::Alignment alignment = Qt::AlignLeft;
    int unicodeSkip = 1; // \ucN: fallback characters after each \uN
    bool hidden = false; // inside a destination that is not shown
};

// Destinations whose text is not part of the document. Any group opened by
// "\*" is dropped as well.
const QSet<QByteArray> &hiddenDestinations()
{
    static const QSet<QByteArray> names = {
        "fonttbl", "colortbl", "stylesheet", "info", "pict", "object", "objdata",
        "header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr",
        "footerf", "footnote", "annotation", "fldinst", "listtable",
        "listoverridetable", "revtbl", "rsidtbl", "filetbl", "generator", "xmlnstbl",
        "themedata", "colorschememapping", "latentstyles", "datastore", "pn",
        "nonshppict", "template", "userprops", "docvar", "private", "xe", "tc",
        "ftnsep", "ftnsepc", "ftncn", "aftnsep", "aftnsepc", "aftncn", "bkmkstart",
        "bkmkend", "shpinst",
    };
    return names;
}

// Control words that stand for one character.
const QHash<QByteArray, char16_t> &symbolWords()
{
    static const QHash<QByteArray, char16_t> words = {
        {"tab", u'\t'},          {"cell", u'\t'},         {"nestcell", u'\t'},
        {"line", 0x2028},        {"emdash", 0x2014},      {"endash", 0x2013},
        {"bullet", 0x2022},      {"lquote", 0x2018},      {"rquote", 0x2019},
        {"ldblquote", 0x201C},   {"rdblquote", 0x201D},   {"emspace", 0x2003},
        {"enspace", 0x2002},     {"qmspace", 0x2005},
    };
    return words;
}

bool isParagraphWord(const QByteArray &name)
{
    return name == "par" || name == "sect" || name == "page" || name == "row"
           || name == "nestrow";
}

// Text bytes of the pages a file can name; any other page is read as 1251,
// the page of the Russian systems these files come from.
const QString &codePageTable(int page)
{
    static const QByteArray all = [] {
        QByteArray bytes(256, Qt::Uninitialized);
        for (int b = 0; b < 256; ++b)
            bytes[b] = char(b);
        return bytes;
    }();
    static const QString cp1251 = codepage::ansiToUnicode(all);
    static const QString cp866 = codepage::oem866ToUnicode(all);
    return page == 866 ? cp866 : cp1251;
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    return (c | 0x20) - 'a' + 10;
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

class Reader
{
public:
    Reader(const QByteArray &rtf, Sink &sink) : m_in(rtf), m_sink(sink) {}

    void run()
    {
        while (m_pos < m_in.size()) {
            const char c = m_in[m_pos++];
            switch (c) {
            case '{':
                openGroup();
                break;
            case '}':
                closeGroup();
                break;
            case '\\':
                escape();
                break;
            case '\r':
            case '\n':
                break;
            default:
                textByte(quint8(c));
                break;
            }
        }
        flush();
        // The document's closing brace has put back the state from before
        // it; the last paragraph keeps what was in force for its text.
        m_sink.finish(m_lastTextAlignment.value_or(m_state.alignment));
    }

private:
    int depth() const { return int(m_saved.size()) + m_lostDepth; }

    void openGroup()
    {
        m_fallbackLeft = 0;
        if (m_saved.size() < kMaxDepth)
            m_saved.push_back(m_state);
        else
            ++m_lostDepth;
    }

    // A brace without its opening one is ignored.
    void closeGroup()
    {
        m_fallbackLeft = 0;
        if (m_lostDepth > 0) {
            --m_lostDepth;
        } else if (!m_saved.empty()) {
            m_state = m_saved.back();
            m_saved.pop_back();
        }
    }

    // The document's own group is never hidden, so a stray destination word
    // in it cannot swallow the whole text.
    void hideGroup()
    {
        if (depth() >= 2)
            m_state.hidden = true;
    }

    void escape()
    {
        if (m_pos >= m_in.size())
            return;
        const char c = m_in[m_pos];
        if (isLetter(c)) {
            controlWord();
            return;
        }
        ++m_pos;
        if (c == '\'') {
            hexByte();
            return;
        }
        if (skipFallback())
            return;
        switch (c) {
        case '\\':
        case '{':
        case '}':
            character(char16_t(c));
            break;
        case '~':
            character(0x00A0);
            break;
        case '_':
            character(u'-');
            break;
        case '*':
            hideGroup();
            break;
        case '\r':
        case '\n':
            paragraph();
            break;
        default: // \- optional hyphen, \| \: and anything unknown
            break;
        }
    }

    void hexByte()
    {
        int value = 0;
        int digits = 0;
        while (digits < 2 && m_pos < m_in.size() && isHexDigit(m_in[m_pos])) {
            value = value * 16 + hexValue(m_in[m_pos++]);
            ++digits;
        }
        if (skipFallback() || digits < 2)
            return;
        character(codePageTable(m_codePage)[value].unicode());
    }

    void controlWord()
    {
        const qsizetype start = m_pos;
        while (m_pos < m_in.size() && isLetter(m_in[m_pos]))
            ++m_pos;
        const QByteArray name = m_in.mid(start, m_pos - start);
        std::optional<long long> parameter;
        const bool negative = m_pos + 1 < m_in.size() && m_in[m_pos] == '-' && isDigit(m_in[m_pos + 1]);
        if (negative)
            ++m_pos;
        if (m_pos < m_in.size() && isDigit(m_in[m_pos])) {
            long long value = 0;
            while (m_pos < m_in.size() && isDigit(m_in[m_pos]))
                value = std::min(value * 10 + (m_in[m_pos++] - '0'), kMaxParameter);
            parameter = negative ? -value : value;
        }
        if (m_pos < m_in.size() && m_in[m_pos] == ' ')
            ++m_pos;
        if (name == "bin") {
            // Binary data follows, however it looks.
            m_pos += std::min<qsizetype>(std::max(parameter.value_or(0), 0LL), m_in.size() - m_pos);
            return;
        }
        if (skipFallback())
            return;
        word(name, parameter);
    }

    void word(const QByteArray &name, std::optional<long long> parameter)
    {
        CharFormat &format = m_state.format;
        const bool on = parameter.value_or(1) != 0;
        if (name == "b") {
            format.bold = on;
        } else if (name == "i") {
            format.italic = on;
        } else if (name == "ulnone") {
            format.underline = false;
        } else if (name.startsWith("ul") && name != "ulc") {
            format.underline = on; // \ul and its dotted, double, wavy ... kinds
        } else if (name == "plain") {
            format = CharFormat();
        } else if (name == "fs") {
            if (parameter && *parameter > 0 && *parameter <= 3276)
                format.halfPoints = int(*parameter);
        } else if (name == "pard") {
            m_state.alignment = Qt::AlignLeft;
        } else if (name == "ql") {
            m_state.alignment = Qt::AlignLeft;
        } else if (name == "qc") {
            m_state.alignment = Qt::AlignHCenter;
        } else if (name == "qr") {
            m_state.alignment = Qt::AlignRight;
        } else if (name == "qj") {
            m_state.alignment = Qt::AlignJustify;
        } else if (name == "ansicpg") {
            if (parameter)
                m_codePage = int(*parameter);
        } else if (name == "uc") {
            if (parameter)
                m_state.unicodeSkip = int(std::clamp(*parameter, 0LL, 255LL));
        } else if (name == "u") {
            if (parameter)
                unicodeCharacter(*parameter);
        } else if (isParagraphWord(name)) {
            paragraph();
        } else if (const auto symbol = symbolWords().constFind(name); symbol != symbolWords().constEnd()) {
            character(*symbol);
        } else if (hiddenDestinations().contains(name)) {
            hideGroup();
        }
    }

    // \uN is a signed 16-bit figure; characters past U+FFFF come as a pair
    // of surrogates. The next \ucN characters are the fallback for readers
    // that do not know \u, and are skipped.
    void unicodeCharacter(long long value)
    {
        if (value < 0)
            value += 0x10000;
        if (value > 0 && value <= 0xFFFF)
            character(char16_t(value));
        m_fallbackLeft = m_state.unicodeSkip;
    }

    bool skipFallback()
    {
        if (m_fallbackLeft == 0)
            return false;
        --m_fallbackLeft;
        return true;
    }

    void textByte(quint8 byte)
    {
        if (skipFallback())
            return;
        character(codePageTable(m_codePage)[byte].unicode());
    }

    void character(char16_t c)
    {
        if (m_state.hidden)
            return;
        if (QChar::category(char32_t(c)) == QChar::Other_Control && c != u'\t')
            return;
        if (m_state.format != m_runFormat) {
            flush();
            m_runFormat = m_state.format;
        }
        m_run += QChar(c);
        m_lastTextAlignment = m_state.alignment;
    }

    void paragraph()
    {
        if (m_state.hidden)
            return;
        flush();
        m_sink.paragraph(m_state.alignment, m_state.format);
        m_lastTextAlignment.reset();
    }

    void flush()
    {
        if (m_run.isEmpty())
            return;
        // A surrogate without its partner, from a broken \u pair.
        for (qsizetype i = 0; i < m_run.size(); ++i) {
            const QChar c = m_run[i];
            if (c.isHighSurrogate() && i + 1 < m_run.size() && m_run[i + 1].isLowSurrogate())
                ++i;
            else if (c.isSurrogate())
                m_run[i] = QChar::ReplacementCharacter;
        }
        m_sink.text(m_run, m_runFormat);
        m_run.clear();
    }

    const QByteArray &m_in;
    qsizetype m_pos = 0;
    Sink &m_sink;
    GroupState m_state;
    std::vector<GroupState> m_saved;
    int m_lostDepth = 0;
    int m_codePage = 1251;
    int m_fallbackLeft = 0;
    QString m_run;
    CharFormat m_runFormat;
    std::optional<Qt::Alignment> m_lastTextAlignment;
};

class PlainTextSink : public Sink
{
public:
    void text(const QString &text, const CharFormat &) override
    {
        m_text += text;
    }
    void paragraph(Qt::Alignment, const CharFormat &) override { m_text += u'\n'; }
    void finish(Qt::Alignment) override { m_text.replace(QChar(0x2028), u'\n'); }

    QString m_text;
};

} // namespace

namespace richtext {

bool looksLikeRtf(const QByteArray &bytes)
{
    return bytes.startsWith("{\\rtf");
}

void read(const QByteArray &rtf, Sink &sink)
{
    Reader(rtf, sink).run();
}

QString rtfToPlainText(const QByteArray &rtf)
{
    PlainTextSink sink;
    Reader(rtf, sink).run();
    return sink.m_text;
}

} // namespace richtext
