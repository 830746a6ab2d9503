#pragma once
// What the screen keeps: the last lines the controller sent, as the bytes
// that came (its code page), each with the local time it arrived. Lines
// carry absolute numbers that never change while they are kept, so a
// selection, a match or the place the operator scrolled to stays on its
// line while old lines leave at the front.
#include <QByteArray>
#include <QList>
#include <QString>
#include <deque>

class ScrollBack
{
public:
    static constexpr int DefaultLimit = 10'000;
    static constexpr int MostLimit = 1'000'000;
    // The bytes the kept lines may hold together: a controller that never
    // ends its lines fills each to its length, and lines alone would let
    // the scroll-back grow to a gigabyte.
    static constexpr qint64 DefaultBytes = 32 << 20;
    static constexpr qint64 LeastBytes = 64 << 10;
    static constexpr qint64 MostBytes = 1 << 30;

    struct Line
    {
        QByteArray oem;
        qint64 arrivedMs = 0; // since the epoch
    };

    // Lines past the limit leave at the front; the limit is held to
    // 1 ... MostLimit.
    void setLimit(int lines);
    int limit() const { return m_limit; }
    // Past this many bytes the oldest lines leave, the newest always stays;
    // held to LeastBytes ... MostBytes.
    void setByteLimit(qint64 bytes);
    qint64 byteLimit() const { return m_byteLimit; }
    // What the kept lines hold.
    qint64 bytes() const { return m_bytes; }

    void append(const QList<QByteArray> &oem, qint64 arrivedMs);
    void appendToLast(const QByteArray &oem);
    void removeFirst();
    void clear();

    // Absolute numbers: first() is the oldest kept line, end() one past the
    // newest.
    qint64 first() const { return m_first; }
    qint64 end() const { return m_first + qint64(m_lines.size()); }
    qsizetype size() const { return qsizetype(m_lines.size()); }
    bool isEmpty() const { return m_lines.empty(); }
    bool contains(qint64 n) const { return n >= m_first && n < end(); }
    const Line &at(qint64 n) const { return m_lines[std::size_t(n - m_first)]; }

    // The line as shown: the code page's characters, a control byte as a
    // visible mark such as <0x07>, the way the session log writes it.
    QString text(qint64 n) const { return shownText(at(n).oem); }
    static QString shownText(const QByteArray &oem);
    // How many characters shownText gives, without making it.
    static qsizetype shownLength(const QByteArray &oem);
    static bool isControl(char c) { return uchar(c) < 0x20 || uchar(c) == 0x7F; }

    struct Match
    {
        qint64 line;
        qsizetype column; // in the shown text
    };
    // Every place the text stands in lines [from, to), case ignored, oldest
    // first.
    QList<Match> find(const QString &needle, qint64 from, qint64 to) const;
    QList<Match> find(const QString &needle) const { return find(needle, first(), end()); }

private:
    void dropOverLimits();

    std::deque<Line> m_lines;
    qint64 m_first = 0;
    int m_limit = DefaultLimit;
    qint64 m_byteLimit = DefaultBytes;
    qint64 m_bytes = 0;
};
