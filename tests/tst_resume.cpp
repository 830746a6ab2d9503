// Lines an upload that ended early did not get through are kept for
// "Продолжить загрузку": what is kept, what the status says, what a resume
// sends, and what drops them.
#include "rig.h"
#include "loader/uploader.h"
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

using Lines = QList<QByteArray>;

namespace {
QString leftText(int n)
{
    return QStringLiteral(". Осталось строк: %1 - их загрузит \"Продолжить загрузку\"").arg(n);
}

QAction *resumeItem(Rig &rig)
{
    return rig.w().menuItem(QStringLiteral("pmResume"));
}

bool upload(Rig &rig, const Lines &lines)
{
    return rig.upload(lines).done();
}

// The controller falls silent at the byte that completes `sent`.
void silentWhen(FakeController &f, const QByteArray &sent)
{
    f.onByte = [&f, sent](char b) {
        if (!f.sent.endsWith(sent))
            f.react(b);
    };
}
} // namespace

class TestResume : public QObject
{
    Q_OBJECT
private slots:
    void resumeAfterStopWithF8();
    void keptLinesGo();
    void keptLinesGoAsTheyWere();
    void whatDropsTheKeptLines_data();
    void whatDropsTheKeptLines();
};

void TestResume::resumeAfterStopWithF8()
{
    Rig rig;
    FakeController &f = rig.fake();
    QVERIFY(!resumeItem(rig)->isEnabled());
    f.onByte = [&](char b) {
        if (f.sent == QByteArray("\x03" "10 a=1\r2"))
            QTimer::singleShot(0, &rig.w(), [&] {
                QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &rig.w();
                QTest::keyClick(target, Qt::Key_F8);
            });
        f.react(b);
    };
    QVERIFY(!upload(rig, {"10 a=1", "20 b=2", "30 c=3", "40 d=4"}));
    QCOMPARE(rig.status(), QStringLiteral("Загрузка остановлена после строки 2 из 4") + leftText(2));
    QCOMPARE(rig.w().uploader().leftLines(), (Lines{"30 c=3", "40 d=4"}));
    QVERIFY(resumeItem(rig)->isEnabled());

    QString caption;
    f.sent.clear();
    f.onByte = [&](char b) {
        if (caption.isEmpty())
            caption = rig.ui().screenCaption->text();
        f.react(b);
    };
    resumeItem(rig)->trigger();
    QVERIFY(rig.waitIdle());
    // The stop byte first, as every upload, then the kept lines.
    QCOMPARE(f.sent, QByteArray("\x03" "30 c=3\r40 d=4\r"));
    QCOMPARE(caption, QStringLiteral("Продолжение загрузки, строк: 2"));
    QCOMPARE(rig.ui().screenCaption->text(), QStringLiteral("Windows - Терминал"));
    QCOMPARE(rig.status(), QStringLiteral("Загрузка успешно окончена"));
    QVERIFY(rig.dialogs.messages.isEmpty());
    QVERIFY(!rig.w().uploader().canResume());
    QVERIFY(!resumeItem(rig)->isEnabled());
}

void TestResume::keptLinesGo()
{
    // The line that was being sent is kept first: the controller held half
    // of it, which the stop bytes drop.
    Rig rig;
    FakeController &f = rig.fake();
    silentWhen(f, "20");
    QVERIFY(!upload(rig, {"10 a=1", "20 b=2", "30 c=3"}));
    QCOMPARE(rig.status(), QStringLiteral("Контроллер не ответил") + leftText(2));
    QCOMPARE(f.sent, QByteArray("\x03" "10 a=1\r20\x03"));
    // The prompt that answers the stop byte has come by the time the
    // operator chooses the menu item.
    QVERIFY(rig.settle());
    f.onByte = nullptr;
    f.sent.clear();
    resumeItem(rig)->trigger();
    QVERIFY(rig.waitIdle());
    QCOMPARE(f.sent, QByteArray("\x03" "20 b=2\r30 c=3\r"));
    QCOMPARE(rig.status(), QStringLiteral("Загрузка успешно окончена"));
}

void TestResume::keptLinesGoAsTheyWere()
{
    // Cut once when first prepared; a second preparation would cut at the
    // ";" the first cut left.
    Rig rig;
    FakeController &f = rig.fake();
    f.answer = false;
    QVERIFY(!upload(rig, {"10 a=1 ;" + QByteArray(79, 'x') + ";b"}));
    QCOMPARE(rig.w().uploader().leftLines(), Lines{"10 a=1 ;b"});
    f.answer = true;
    f.sent.clear();
    resumeItem(rig)->trigger();
    QVERIFY(rig.waitIdle());
    QCOMPARE(f.sent, QByteArray("\x03" "10 a=1 ;b\r"));
}

enum class Then { NewUpload, NewUploadEndsEarly, ResumeEndsEarly, WindowCloses };
Q_DECLARE_METATYPE(Then)

void TestResume::whatDropsTheKeptLines_data()
{
    QTest::addColumn<Then>("then");
    QTest::addColumn<Lines>("left");
    QTest::newRow("an upload that goes through") << Then::NewUpload << Lines{};
    QTest::newRow("an upload that ends early keeps its own") << Then::NewUploadEndsEarly << Lines{"60 f=6"};
    QTest::newRow("a resume that ends early keeps the rest") << Then::ResumeEndsEarly << Lines{"20 b=2", "30 c=3"};
    QTest::newRow("the window closes") << Then::WindowCloses << Lines{};
}

void TestResume::whatDropsTheKeptLines()
{
    QFETCH(Then, then);
    QFETCH(Lines, left);

    Rig rig;
    FakeController &f = rig.fake();
    f.answer = false; // no prompt after the stop byte: every line is kept
    QVERIFY(!upload(rig, {"10 a=1", "20 b=2", "30 c=3"}));
    QCOMPARE(rig.status(), QStringLiteral("Контроллер не ответил") + leftText(3));
    QVERIFY(resumeItem(rig)->isEnabled());
    f.answer = true;

    switch (then) {
    case Then::NewUpload:
        QVERIFY(upload(rig, {"50 e=5"}));
        break;
    case Then::NewUploadEndsEarly:
        silentWhen(f, "60");
        QVERIFY(!upload(rig, {"50 e=5", "60 f=6"}));
        break;
    case Then::ResumeEndsEarly:
        silentWhen(f, "20");
        resumeItem(rig)->trigger();
    QVERIFY(rig.waitIdle());
        QCOMPARE(rig.dialogs.messages, QStringList{QStringLiteral("Загрузка закончена досрочно")});
        QCOMPARE(rig.status(), QStringLiteral("Контроллер не ответил") + leftText(2));
        break;
    case Then::WindowCloses:
        rig.w().close();
        break;
    }
    QCOMPARE(rig.w().uploader().leftLines(), left);
    QCOMPARE(resumeItem(rig)->isEnabled(), !left.isEmpty());
}

QTEST_MAIN(TestResume)
#include "tst_resume.moc"
