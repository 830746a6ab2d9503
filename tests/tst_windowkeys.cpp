// The window's key table: which row takes a key, what a held key's
// repeats do, and that keys typed elsewhere pass.
#include "app/windowkeys.h"
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

// Each test puts a WindowKeys over a fresh Window's table, shows the window and sends key presses
// straight to a line edit. The rows' actions only note their names in `acted`, so the list tells
// which rows ran and in what order. Where the edit's text is checked too, it tells whether the key
// was taken or went on to the control.
class TestWindowKeys : public QObject
{
    Q_OBJECT
private slots:
    void rows_data();
    void rows();
    void repeats();
    void keysOfAnotherWindowPass();
};

namespace {
// The actions and one condition from table() capture `this`, so a Window must stay where it is and
// outlive its WindowKeys. The tests declare it first, so it is destroyed last.
struct Window
{
    QWidget window;
    QLineEdit *edit = new QLineEdit(&window);
    QStringList acted;
    // Read at each key press, not when the table is built.
    bool secondTakes = false;

    Window() { (new QVBoxLayout(&window))->addWidget(edit); }

    // A row holds its keys, a condition (empty: it takes its keys whenever pressed), its action
    // and, for zoom alone, a flag that lets repeats act.
    std::vector<WindowKey> table()
    {
        const auto note = [this](const char *what) {
            return [this, what](QWidget *) { acted << QString::fromLatin1(what); };
        };
        return {
            {{Qt::CTRL | Qt::Key_1}, {}, note("quick")},
            // A row that declines leaves the key to the rows after it.
            {{Qt::Key_F3}, [this](QWidget *) { return secondTakes; }, note("find")},
            {{Qt::Key_F3}, [](QWidget *) { return false; }, note("never")},
            {{Qt::CTRL | Qt::Key_Equal, Qt::CTRL | Qt::SHIFT | Qt::Key_Equal}, {}, note("zoom"), true},
            {{Qt::ALT | Qt::Key_C}, {}, note("break")},
        };
    }
};

// sendEvent() delivers before it returns, so the caller can check the outcome on the next line.
void press(QWidget *w, int key, Qt::KeyboardModifiers mods, const QString &text = {}, bool repeat = false)
{
    QKeyEvent e(QEvent::KeyPress, key, mods, text, repeat);
    QApplication::sendEvent(w, &e);
}
} // namespace

void TestWindowKeys::rows_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("secondTakes");
    QTest::addColumn<QString>("acted");
    QTest::addColumn<QString>("typed");
    QTest::newRow("a row takes its key") << int(Qt::Key_1) << int(Qt::ControlModifier) << false << "quick" << "";
    QTest::newRow("keypad digit is the same key")
        << int(Qt::Key_1) << int(Qt::ControlModifier | Qt::KeypadModifier) << false << "quick" << "";
    QTest::newRow("other modifiers are another key") << int(Qt::Key_1) << int(Qt::AltModifier) << false << "" << "1";
    QTest::newRow("no row takes it: the control does") << int(Qt::Key_A) << int(Qt::NoModifier) << false << "" << "a";
    // Both F3 rows decline here, and F3 carries no text, so nothing is noted or typed.
    QTest::newRow("every row declines") << int(Qt::Key_F3) << int(Qt::NoModifier) << false << "" << "";
    QTest::newRow("first row that takes it") << int(Qt::Key_F3) << int(Qt::NoModifier) << true << "find" << "";
    QTest::newRow("one of a row's keys") << int(Qt::Key_Equal) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                         << false << "zoom" << "";
}

void TestWindowKeys::rows()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, secondTakes);
    QFETCH(QString, acted);
    QFETCH(QString, typed);
    Window w;
    w.secondTakes = secondTakes;
    WindowKeys keys(&w.window, w.table());
    w.window.show();
    // Only A and 1 bring text; the edit can show a passed key only if its event has some.
    const QString text = key == Qt::Key_A ? QStringLiteral("a") : key == Qt::Key_1 ? QStringLiteral("1") : QString();
    press(w.edit, key, Qt::KeyboardModifiers(modifiers), text);
    QCOMPARE(w.acted.join(QLatin1Char(',')), acted);
    QCOMPARE(w.edit->text(), typed);
}

void TestWindowKeys::repeats()
{
    Window w;
    WindowKeys keys(&w.window, w.table());
    w.window.show();
    // A held Alt+C sends the break once; a held zoom key goes on zooming.
    press(w.edit, Qt::Key_C, Qt::AltModifier, QStringLiteral("c"));
    // One press and three rounds of two repeats make seven events but four actions: break once,
    // zoom three times.
    for (int i = 0; i < 3; ++i) {
        press(w.edit, Qt::Key_C, Qt::AltModifier, QStringLiteral("c"), true);
        press(w.edit, Qt::Key_Equal, Qt::ControlModifier, QStringLiteral("="), true);
    }
    QCOMPARE(w.acted, QStringList({"break", "zoom", "zoom", "zoom"}));
    QVERIFY2(w.edit->text().isEmpty(), "a repeat that does not act is still taken");
}

void TestWindowKeys::keysOfAnotherWindowPass()
{
    Window w;
    WindowKeys keys(&w.window, w.table());
    w.window.show();
    // The dialog is the window's child object yet a window of its own, so even keys that have rows
    // must not act there.
    QDialog dialog(&w.window);
    auto *field = new QLineEdit(&dialog);
    dialog.show();
    press(field, Qt::Key_1, Qt::ControlModifier, QStringLiteral("1"));
    press(field, Qt::Key_C, Qt::AltModifier, QStringLiteral("c"));
    QVERIFY(w.acted.isEmpty());
}

QTEST_MAIN(TestWindowKeys)
#include "tst_windowkeys.moc"
