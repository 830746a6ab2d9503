// What a screen reader gets from the window: the screen's text with its
// caret and selection, news of new lines without a flood of events, and
// controls named as the operator sees them.
#include "rig.h"
#include "ui/commandedit.h"
#include "ui/screen.h"
#include "ui/screenaccessible.h"
#include <QAccessible>
#include <QLineEdit>
#include <QTest>
#include <QTestAccessibility>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <private/qguiapplication_p.h>

// Builds a real window through Rig and queries it through Qt's accessibility interfaces, the way a
// screen reader does. Before each test, init starts the event recorder and turns on the platform
// bridge; cleanup undoes both. The recorder is shared by the whole process, so a test that counts
// events first empties it. State is read through textOf, while changes are read from the recorded
// insert events, which insertedInto filters by object.
class TestAccessibility : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void controlsAreNamed();
    void screenReadsTheAnswer();
    void selectionAndCaret();
    void newLinesAreToldAFewTimesASecond();
    void readableTextIsBounded();
    void toldTextMatchesTheScreen();
};

namespace {
QAccessibleInterface *of(QObject *o)
{
    // The interface belongs to QAccessible's cache, so callers must not delete it.
    return QAccessible::queryAccessibleInterface(o);
}

QAccessibleTextInterface *textOf(QObject *o)
{
    QAccessibleInterface *iface = of(o);
    // Null means that the object has either no interface or one without text.
    return iface ? iface->textInterface() : nullptr;
}

QList<QString> insertedInto(QObject *o)
{
    QList<QString> out;
    // The type is checked before the downcast, as other kinds of event share the list. Reading
    // leaves the record in place, so a QTRY macro can call this repeatedly and see the list grow.
    for (QAccessibleEvent *e : QTestAccessibility::events())
        if (e->type() == QAccessible::TextInserted && e->object() == o)
            out << static_cast<QAccessibleTextInsertEvent *>(e)->textInserted();
    return out;
}
} // namespace

void TestAccessibility::init()
{
    QTestAccessibility::initialize();
    // As when a screen reader starts: the platform's bridge turns on.
    if (QPlatformAccessibility *platform = QGuiApplicationPrivate::platformIntegration()->accessibility())
        platform->setActive(true);
    // A failure here makes QTest skip the test function, so no test runs with accessibility off.
    QVERIFY(QAccessible::isActive());
}

void TestAccessibility::cleanup()
{
    if (QPlatformAccessibility *platform = QGuiApplicationPrivate::platformIntegration()->accessibility())
        platform->setActive(false);
    // Events left in the shared record would otherwise count in the next test.
    QTestAccessibility::clearEvents();
    QTestAccessibility::cleanup();
}

void TestAccessibility::controlsAreNamed()
{
    Rig rig;
    QAccessibleInterface *window = of(&rig.w());
    QVERIFY(window);
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), rig.w().windowTitle());
    // The inner line edit is an object with an interface of its own, so both it and the widget
    // around it need the name.
    QCOMPARE(of(rig.ui().commandLine->lineEdit())->text(QAccessible::Name), QStringLiteral("Командная строка"));
    QCOMPARE(of(rig.ui().commandLine)->text(QAccessible::Name), QStringLiteral("Командная строка"));
    auto *find = rig.w().findChild<QLineEdit *>(QStringLiteral("FindText"));
    QVERIFY(find);
    QCOMPARE(of(find)->text(QAccessible::Name), QStringLiteral("Найти"));
    QAccessibleInterface *screen = of(rig.ui().screen);
    QCOMPARE(screen->role(), QAccessible::Terminal);
    QCOMPARE(screen->text(QAccessible::Name), QStringLiteral("Терминал"));
    QVERIFY(screen->state().readOnly);
}

void TestAccessibility::screenReadsTheAnswer()
{
    Rig rig;
    rig.fake().replies["print 6*7"] = {"42"};
    rig.enter(QStringLiteral("print 6*7"));
    QTRY_VERIFY(rig.screen().contains(QStringLiteral("42")));
    QAccessibleTextInterface *text = textOf(rig.ui().screen);
    QVERIFY(text);
    // The end offset is exclusive, so 0 to characterCount() covers the whole text.
    const QString all = text->text(0, text->characterCount());
    QCOMPARE(all, rig.ui().screen->lines().join(QLatin1Char('\n')));
    // The command goes out in lower case, but the screen shows it in capitals.
    QVERIFY2(all.contains(QStringLiteral("PRINT 6*7\n42")), qPrintable(all));
    // The reader hears the answer as it comes.
    QTRY_VERIFY_WITH_TIMEOUT(insertedInto(rig.ui().screen).join(QString()).contains(QStringLiteral("42")), 5000);
}

void TestAccessibility::selectionAndCaret()
{
    Rig rig;
    Screen *screen = rig.ui().screen;
    screen->addLines({"10 PRINT 1", "20 GOTO 10"});
    QAccessibleTextInterface *text = textOf(screen);
    // 10 characters, one line break and 10 more make 21; no break follows the last line.
    QCOMPARE(text->characterCount(), int(QStringLiteral("10 PRINT 1\n20 GOTO 10").size()));
    // The caret stands at the newest line, where the next answer comes.
    QCOMPARE(text->cursorPosition(), text->characterCount());
    QCOMPARE(text->selectionCount(), 0);
    screen->selectAll();
    QCOMPARE(text->selectionCount(), 1);
    // Starting at -1 makes the compares fail if selection() leaves them untouched.
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    QCOMPARE(start, 0);
    QCOMPARE(end, text->characterCount());
    QCOMPARE(text->text(start, end), QStringLiteral("10 PRINT 1\n20 GOTO 10"));
    // Text changes with the screen, not with what was asked before.
    screen->clear();
    // The interface was fetched before the clear and must still answer with the current text.
    QCOMPARE(text->characterCount(), 0);
}

void TestAccessibility::newLinesAreToldAFewTimesASecond()
{
    Rig rig;
    Screen *screen = rig.ui().screen;
    // Drops events from building the window, which would count against the bound.
    QTestAccessibility::clearEvents();
    // A flood: a line every call, far faster than anyone can listen.
    QElapsedTimer took;
    took.start();
    int sent = 0;
    while (took.elapsed() < 1000) {
        screen->addLines({QByteArray("line ") + QByteArray::number(sent++)});
        // Runs the event loop between lines, so that timers can fire during the flood.
        QTest::qWait(1);
    }
    // Gives the last batch time to be told.
    QTest::qWait(2 * ScreenAnnouncer::PeriodMs);
    const QList<QString> told = insertedInto(screen);
    QVERIFY2(!told.isEmpty(), "new lines are told");
    // One event per period, plus two for the rounded-down division and the edges. With a period of
    // 250 ms, 1500 ms would allow 6 + 2 = 8.
    const int bound = int(took.elapsed() / ScreenAnnouncer::PeriodMs) + 2;
    QVERIFY2(told.size() <= bound, qPrintable(QStringLiteral("%1 events for %2 lines").arg(told.size()).arg(sent)));
    // Limiting the events must not lose the tail: the newest line, numbered sent - 1, ends the
    // last one.
    QVERIFY(told.last().endsWith(QStringLiteral("line %1").arg(sent - 1)));
}

void TestAccessibility::readableTextIsBounded()
{
    Rig rig;
    Screen *screen = rig.ui().screen;
    // Set above the 5000 lines added, so that the readable limit does the cutting, not the
    // scroll-back.
    screen->setScrollBackLimit(10000);
    QList<QByteArray> many;
    for (int i = 0; i < 5000; ++i)
        many << QByteArray::number(i).rightJustified(4, '0');
    screen->addLines(many);
    QAccessibleTextInterface *text = textOf(screen);
    const int readable = screenaccess::kReadableLines;
    // Each line has 4 digits and a break, except that the last has no break. If 1000 lines were
    // readable, that would be 4999 characters, starting at line "4000".
    QCOMPARE(text->characterCount(), readable * 5 - 1);
    QVERIFY(text->text(0, 4) == QString::number(5000 - readable).rightJustified(4, QLatin1Char('0')));
    QVERIFY(text->text(text->characterCount() - 4, text->characterCount()) == QStringLiteral("4999"));
}

void TestAccessibility::toldTextMatchesTheScreen()
{
    Rig rig;
    Screen *screen = rig.ui().screen;
    screen->clear();
    QTestAccessibility::clearEvents();
    // Several lines at once on an empty screen, then the rest of the last.
    screen->addLines({"10 PRINT 1", "20 END"});
    // No event loop runs between the two changes, so the told text has to include both.
    screen->extendLastLine(" REM");
    QTRY_VERIFY(!insertedInto(screen).isEmpty());
    // Compared right after the first event is seen, so the whole text must have been told by then,
    // with its line break and without repeats.
    QCOMPARE(insertedInto(screen).join(QString()), QStringLiteral("10 PRINT 1\n20 END REM"));
    QCOMPARE(textOf(screen)->text(0, -1), QStringLiteral("10 PRINT 1\n20 END REM"));
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
