/*
 * Finds the numbered lines that differ between a program file and a controller's listing. Each
 * side is reduced to a map from line number to text, the file's lines being applied in order as
 * the controller would store them. Both maps are sorted by number, so one parallel walk finds the
 * lines missing on either side and those whose text differs.
 */
#include "programcompare.h"
#include "text/latin.h"
#include <QMap>

namespace {
constexpr int kHighestLineNumber = 65535;

QByteArray withoutEndBlanks(const QByteArray &line)
{
    qsizetype n = line.size();
    while (n > 0 && (line[n - 1] == ' ' || line[n - 1] == '\t' || line[n - 1] == '\r'))
        --n;
    return line.left(n);
}

// What a line leaves in the store: the line itself, or nothing for a
// bare number.
bool deletesLine(const QByteArray &line)
{
    const QByteArray t = line.trimmed();
    qsizetype i = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9')
        ++i;
    return i == t.size();
}
} // namespace

int programLineNumber(const QByteArray &line)
{
    const QByteArray t = line.trimmed();
    qsizetype i = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9')
        ++i;
    // With five digits at most toInt cannot overflow: 70000 passes here and fails the range check
    // below, while 000010 is turned away for its length.
    if (i == 0 || i > 5)
        return 0;
    const int n = t.left(i).toInt();
    return n >= 1 && n <= kHighestLineNumber ? n : 0;
}

QList<LineDifference> compareProgram(const QList<QByteArray> &fileLines, const QList<QByteArray> &listedLines)
{
    QMap<int, QByteArray> expected;
    for (const QByteArray &line : fileLines) {
        const int n = programLineNumber(line);
        if (n == 0)
            continue;
        // Order counts: "10 A", "10", "10 B" leaves only "10 B".
        if (deletesLine(line))
            expected.remove(n);
        else
            expected.insert(n, withoutEndBlanks(line));
    }
    QMap<int, QByteArray> listed;
    QList<LineDifference> unnumbered;
    for (const QByteArray &line : listedLines) {
        const int n = programLineNumber(line);
        if (n == 0) {
            // Nothing a listing should hold: shown, never matched.
            if (!line.trimmed().isEmpty())
                unnumbered.append({0, {}, withoutEndBlanks(line)});
            continue;
        }
        listed.insert(n, withoutEndBlanks(line));
    }
    QList<LineDifference> differences;
    auto e = expected.cbegin();
    auto l = listed.cbegin();
    while (e != expected.cend() || l != listed.cend()) {
        // The side with the smaller number advances alone: with 10, 20 in the file and 10, 30
        // listed, 20 is reported as missing, then 30 as extra. The end checks come first because
        // an end iterator has no key to read.
        if (l == listed.cend() || (e != expected.cend() && e.key() < l.key())) {
            differences.append({e.key(), e.value(), {}});
            ++e;
        } else if (e == expected.cend() || l.key() < e.key()) {
            differences.append({l.key(), {}, l.value()});
            ++l;
        } else {
            if (!sameIgnoringLatinCase(e.value(), l.value()))
                differences.append({e.key(), e.value(), l.value()});
            ++e;
            ++l;
        }
    }
    return unnumbered + differences;
}
