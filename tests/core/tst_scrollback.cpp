// The scroll-back is bounded by its bytes as well as by its lines: a
// controller that never ends a line cannot make it hold more than the bound,
// the oldest lines leave first, and the newest always stays.
#include "terminal/scrollback.h"
#include <QTest>

namespace {
// The line with its number over its first bytes: each one told apart, all
// of the same size.
QByteArray numbered(QByteArray line, int n)
{
    const QByteArray digits = QByteArray::number(n);
    return line.replace(0, digits.size(), digits);
}
} // namespace

class TestScrollBack : public QObject
{
    Q_OBJECT
private slots:
    void boundedByBytes_data();
    void boundedByBytes();
    void bytesFollowEveryChange();
};

void TestScrollBack::boundedByBytes_data()
{
    QTest::addColumn<int>("lineLimit");
    QTest::addColumn<qint64>("byteLimit");
    QTest::addColumn<int>("lineBytes");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("extendLast"); // the flood comes as one unended line
    QTest::addColumn<int>("kept");
    const qint64 least = ScrollBack::LeastBytes;
    QTest::newRow("lines bind first") << 10 << least << 100 << 50 << false << 10;
    QTest::newRow("bytes bind first") << 10'000 << least << 1024 << 200 << false << 64;
    QTest::newRow("a million lines allowed, 32 MB kept")
        << ScrollBack::MostLimit << ScrollBack::DefaultBytes << 4096 << 10'000 << false << 8192;
    QTest::newRow("one block larger than the bound") << 10'000 << least << 4096 << 1000 << false << 16;
    QTest::newRow("an unended line grows past the bound") << 10'000 << least << 4096 << 100 << true << 1;
    QTest::newRow("limit below the least") << 10'000 << qint64(1) << 1024 << 200 << false << 64;
}

void TestScrollBack::boundedByBytes()
{
    QFETCH(int, lineLimit);
    QFETCH(qint64, byteLimit);
    QFETCH(int, lineBytes);
    QFETCH(int, lines);
    QFETCH(bool, extendLast);
    QFETCH(int, kept);
    ScrollBack s;
    s.setLimit(lineLimit);
    s.setByteLimit(byteLimit);
    const QByteArray line(lineBytes, 'x');
    if (extendLast) {
        s.append({QByteArray("first")}, 0);
        s.append({QByteArray("start")}, 0);
        for (int i = 0; i < lines; ++i)
            s.appendToLast(line);
    } else if (QTest::currentDataTag() == QByteArray("one block larger than the bound")) {
        s.append(QList<QByteArray>(lines, line), 0);
    } else {
        for (int i = 0; i < lines; ++i)
            s.append({numbered(line, i)}, i);
    }
    QCOMPARE(s.size(), kept);
    // The newest line is always the last one kept, whole.
    if (!extendLast && QTest::currentDataTag() != QByteArray("one block larger than the bound"))
        QCOMPARE(s.at(s.end() - 1).oem, numbered(line, lines - 1));
    // Numbers go on across what left at the front.
    QCOMPARE(s.end(), qint64(extendLast ? 2 : lines));
    qint64 held = 0;
    for (qint64 n = s.first(); n < s.end(); ++n)
        held += s.at(n).oem.size();
    QCOMPARE(s.bytes(), held);
    QVERIFY(s.bytes() <= qMax(s.byteLimit(), qint64(s.at(s.end() - 1).oem.size())));
}

void TestScrollBack::bytesFollowEveryChange()
{
    ScrollBack s;
    s.append({"ab", "cde"}, 0);
    QCOMPARE(s.bytes(), 5);
    s.appendToLast("fg");
    QCOMPARE(s.bytes(), 7);
    s.removeFirst();
    QCOMPARE(s.bytes(), 5);
    s.setLimit(1);
    QCOMPARE(s.bytes(), 5);
    s.append({"h"}, 0);
    QCOMPARE(s.bytes(), 1);
    s.clear();
    QCOMPARE(s.bytes(), 0);
    s.setByteLimit(ScrollBack::MostBytes * 2);
    QCOMPARE(s.byteLimit(), ScrollBack::MostBytes);
}

QTEST_GUILESS_MAIN(TestScrollBack)
#include "tst_scrollback.moc"
