// The variable browser in the real window: how it is reached, the names
// file, its menu and selection, and the format dialog.
#include "browserops.h"
#include "rig.h"
#include "ui/variablebrowser.h"
#include "ui/formatdialog.h"
#include "ui/screen.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>

using namespace browserops;
using varformat::VarFormat;
using Formats = varformat::VarFormats;

// Lets QVariant hold a VarFormat, which addColumn and QFETCH need in formatBoxText. The macro has
// to stand at global scope, outside any namespace.
Q_DECLARE_METATYPE(VarFormat)

namespace {
// Every test starts with a names file, as the operator's folder has.
void prepare(Rig &rig)
{
    QVERIFY(writeVarList(rig, "x\r\nab\r\n"));
}
} // namespace

// Runs the browser as a modal dialog under Rig, which records the dialogs and messages that
// appear. inBrowser opens it and runs the given function while it is open; the tests mostly copy
// what they see into locals and compare after it closes. The browser object outlives its run, so
// entries, formats and typed text can still be read through browserOf afterwards.
class TestBrowser : public QObject
{
    Q_OBJECT
private slots:
    void looksAsDesigned();
    void waysIn_data();
    void waysIn();
    void namesFileMissingAtOpening();
    void namesFileGoneAtReturn();
    void namesFileLines();
    void popupEnabledStates();
    void rightClickSelects();
    void formatBoxText_data();
    void formatBoxText();
    void formatDialogNeedsASelection();
    void formatStoredWhenTheDialogLosesFocus();
};

void TestBrowser::looksAsDesigned()
{
    Rig rig;
    VariableBrowser &b = browserOf(rig);
    // The browser exists before it is first opened, so its looks can be checked without running
    // it.
    QVERIFY(!b.isVisible());
    QCOMPARE(b.objectName(), QStringLiteral("FBrowser"));
    QCOMPARE(b.windowTitle(), QStringLiteral("Просмотр переменных"));
    QCOMPARE(b.size(), QSize(436, 376));
    QCOMPARE(b.parentWidget(), &rig.w());
    QVERIFY(b.nameBox->isEditable());
    QCOMPARE(b.addButton->text(), QStringLiteral("Добавить"));
    QStringList items;
    // Separators become "-", so one compare covers the texts, the order and the grouping.
    for (QAction *a : b.menu->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(items, (QStringList{"Удалить", "-", "Вид", "-", "Обновить"}));
    QVERIFY(b.entries().isEmpty());
    QVERIFY(b.formats().isEmpty());

    FormatDialog *v = b.formatDialog;
    QVERIFY(!v->isVisible());
    QCOMPARE(v->objectName(), QStringLiteral("FVidVar"));
    QCOMPARE(v->windowTitle(), QStringLiteral("Вид переменной"));
    QVERIFY(!(v->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(v->nameCaption->text(), QStringLiteral("Переменная: "));
    QCOMPARE(v->formatCaption->text(), QStringLiteral("Вид: "));
    QVERIFY(!v->formatBox->isEditable()); // a choice, not free text
    QCOMPARE(v->okButton->text(), QStringLiteral("OK"));
    QCOMPARE(v->formatBox->count(), 3);
    QCOMPARE((QStringList{v->formatBox->itemText(0), v->formatBox->itemText(1), v->formatBox->itemText(2)}),
             (QStringList{"Dec", "Hex", "Bin"}));

    // Nothing clipped or covered with the fonts this system has.
    QVERIFY(b.addButton->fontMetrics().horizontalAdvance(b.addButton->text()) + 8 <= b.addButton->width());
    // The dialog has not been shown, so its layout must be run by hand before the geometry means
    // anything.
    v->layout()->activate();
    // right() is the last column inside the rectangle, so "less than" lets the two touch but not
    // overlap.
    QVERIFY(v->nameCaption->geometry().right() < v->nameLabel->x());
    QVERIFY(v->formatCaption->geometry().right() < v->formatBox->x());
    QVERIFY(QRect(QPoint(), v->size()).contains(v->okButton->geometry()));
}

void TestBrowser::waysIn_data()
{
    // Either "tab" or the name of a menu action, which waysIn passes to menuItem.
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("panel3WhileOpen");
    // Of the three ways, this one alone leaves the button panel showing while the browser is open.
    QTest::newRow("menu item Мониторинг") << "pmMon" << true;
    QTest::newRow("menu item Просмотр переменных") << "N15" << false;
    QTest::newRow("tab Мониторинг") << "tab" << false;
}

void TestBrowser::waysIn()
{
    QFETCH(QString, way);
    QFETCH(bool, panel3WhileOpen);
    Rig rig;
    prepare(rig);
    // Somewhere else than the terminal view, to see the way back.
    rig.ui().screen->hide();
    rig.ui().viewer->show();
    rig.w().views().selectTab(1);

    // Starts as the opposite of what is expected, so the compare fails if the dialog action never
    // runs.
    bool panel3 = !panel3WhileOpen;
    // Takes the operator's place when the dialog runs: looks at the panel, then closes the browser
    // by returning Rejected.
    rig.dialogs.dialogActions << [&](QDialog &) {
        panel3 = rig.ui().buttonPanel->isVisibleTo(&rig.w());
        return int(QDialog::Rejected);
    };
    if (way == "tab")
        rig.ui().tabs->setCurrentIndex(3);
    else
        rig.w().menuItem(way)->trigger();

    // The browser is modal, so it has already closed when the trigger or tab change returns.
    QCOMPARE(rig.dialogs.dialogsRun, QStringList{"FBrowser"});
    QCOMPARE(panel3, panel3WhileOpen);
    // Closed: the terminal view on the first tab.
    QVERIFY(rig.ui().buttonPanel->isVisible());
    QVERIFY(rig.ui().screen->isVisible());
    QVERIFY(!rig.ui().viewer->isVisible());
    QCOMPARE(rig.ui().tabs->currentIndex(), 0);
    QVERIFY(rig.dialogs.messages.isEmpty());
}

void TestBrowser::namesFileMissingAtOpening()
{
    Rig rig;
    // The names file is looked for in the program folder, so pointing it at "bas" leaves the
    // browser without one.
    rig.settings().programFolder = rig.path("bas");
    // The file only offers names: the browser opens without it, says so in
    // its own status line, and a typed name goes in.
    QStringList entries;
    QString told;
    inBrowser(rig, [&](VariableBrowser &b) {
        QCOMPARE(b.nameBox->count(), 0);
        told = b.statusText();
        b.nameBox->setEditText(QStringLiteral("ab"));
        b.addButton->click();
        entries = b.entries();
    });
    QVERIFY(rig.dialogs.messages.isEmpty());
    // Only the start is compared: the full path must be named, and whatever follows is left open.
    QVERIFY2(told.startsWith("Не найден файл \"" + rig.path("bas") + "/VarList.var\""), qPrintable(told));
    QCOMPARE(entries, QStringList{"ab"});
}

void TestBrowser::namesFileGoneAtReturn()
{
    Rig rig;
    prepare(rig);
    QString told;
    // -1 cannot be a real count, so it shows if the function never ran.
    int offered = -1;
    inBrowser(rig, [&](VariableBrowser &b) {
        QFile::remove(rig.path("VarList.var"));
        // The focus comes back to the browser, as when the format dialog closes.
        QEvent activate(QEvent::WindowActivate);
        // sendEvent delivers at once, so the names file has been looked for again by the next
        // line.
        QApplication::sendEvent(&b, &activate);
        told = b.statusText();
        offered = b.nameBox->count();
        // Back again: the names are offered and the note goes.
        QVERIFY(writeVarList(rig, "q\r\n"));
        QApplication::sendEvent(&b, &activate);
        QCOMPARE(b.nameBox->count(), 1);
        QCOMPARE(b.statusText(), QString());
    });
    QVERIFY(rig.dialogs.messages.isEmpty());
    QVERIFY2(told.startsWith("Не найден файл \"" + rig.path("VarList.var") + "\""), qPrintable(told));
    // The old names are dropped when the file is gone, not kept from the last reading.
    QCOMPARE(offered, 0);
}

void TestBrowser::namesFileLines()
{
    Rig rig;
    QVERIFY(writeVarList(rig, "x\r\n\r\nab\r\n"));
    QStringList atOpening, atReturn;
    QString typed;
    inBrowser(rig, [&](VariableBrowser &b) {
        for (int i = 0; i < b.nameBox->count(); ++i)
            atOpening << b.nameBox->itemText(i);
        // Typed before the file changes, to show that refilling the list leaves the edit text
        // alone.
        b.nameBox->setEditText("typed");
        QVERIFY(writeVarList(rig, "q\r\n"));
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&b, &activate);
        for (int i = 0; i < b.nameBox->count(); ++i)
            atReturn << b.nameBox->itemText(i);
        typed = b.nameBox->currentText();
    });
    // The blank line in the middle stays as an empty item, while the final line break adds none.
    QCOMPARE(atOpening, (QStringList{"x", "", "ab"}));
    QCOMPARE(atReturn, QStringList{"q"});
    QCOMPARE(typed, QStringLiteral("typed"));
    // The next opening reads the file again and keeps the typed text too.
    QVERIFY(writeVarList(rig, "r\r\n"));
    // A second run of the same browser, whose box still holds the text from the first.
    inBrowser(rig, [&](VariableBrowser &b) {
        QCOMPARE(b.nameBox->count(), 1);
        QCOMPARE(b.nameBox->itemText(0), QStringLiteral("r"));
        QCOMPARE(b.nameBox->currentText(), QStringLiteral("typed"));
    });
    QVERIFY(rig.dialogs.messages.isEmpty());
}

void TestBrowser::popupEnabledStates()
{
    Rig rig;
    prepare(rig);
    auto states = [](VariableBrowser &b) {
        // The order is delete, format, refresh; the lists compared below follow it.
        return QList<bool>{b.removeItem->isEnabled(), b.formatItem->isEnabled(), b.refreshItem->isEnabled()};
    };
    QList<bool> empty, withEntry, afterDeletion;
    // Both start true and are expected to end false, which also proves that the hook below ran.
    bool openedDuringRefresh = true, addDuringRefresh = true;
    inBrowser(rig, [&](VariableBrowser &b) {
        // Row -1 clicks beside the entries.
        QVERIFY(rightClick(b, -1));
        empty = states(b);
        b.menu->hide();
        // Refresh from the disabled item does nothing.
        b.refreshItem->trigger();
        add(b, "ab");
        QVERIFY(rightClick(b, -1)); // entries, none selected
        withEntry = states(b);
        b.menu->hide();
        // The hook replaces the fake's own handling of sent bytes, so it has to pass each one on
        // to react or the refresh gets no answer.
        rig.fake().onByte = [&](char c) {
            // "print ab" has one 'p', its first letter, so the check runs once, in the middle of
            // the refresh.
            if (c == 'p') {
                openedDuringRefresh = rightClick(b, 0);
                addDuringRefresh = b.addButton->isEnabled();
                b.menu->hide();
            }
            rig.fake().react(c);
        };
        QVERIFY(update(b));
        // Removed before the function ends, because the hook holds references to its locals.
        rig.fake().onByte = {};
        QVERIFY(command(b, 0, b.removeItem));
        QVERIFY(rightClick(b, -1));
        afterDeletion = states(b);
        b.menu->hide();
    });
    QCOMPARE(empty, (QList<bool>{false, false, false}));
    // Having entries is enough to enable all three items, even with none selected.
    QCOMPARE(withEntry, (QList<bool>{true, true, true}));
    QVERIFY(!openedDuringRefresh);
    QVERIFY(!addDuringRefresh);
    // The button, disabled during the refresh, is back once it is over.
    QVERIFY(browserOf(rig).addButton->isEnabled());
    QCOMPARE(afterDeletion, (QList<bool>{false, false, false}));
    // One request in all: neither the disabled refresh item nor the right-click during the refresh
    // sent anything.
    QCOMPARE(rig.fake().sent, QByteArray("print ab\r"));
}

void TestBrowser::rightClickSelects()
{
    Rig rig;
    prepare(rig);
    QList<int> selected;
    inBrowser(rig, [&](VariableBrowser &b) {
        for (const char *name : {"a", "b", "c"})
            add(b, name);
        // Adding entries selects none of them, so this gives -1.
        selected << b.selectedRow();
        rightClick(b, 1);
        b.menu->hide();
        selected << b.selectedRow();
        // A click beside the entries keeps the selection, so row 1 stays.
        rightClick(b, -1);
        b.menu->hide();
        selected << b.selectedRow();
        rightClick(b, 2);
        b.menu->hide();
        selected << b.selectedRow();
    });
    QCOMPARE(selected, (QList<int>{-1, 1, 1, 2}));
}

void TestBrowser::formatBoxText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<VarFormat>("format");
    // The entry is Hex before. The box is a choice: text cannot be typed
    // into it, so a word naming no format never reaches it.
    QTest::newRow("picked Dec") << "Dec" << VarFormat::Dec;
    QTest::newRow("picked Bin") << "Bin" << VarFormat::Bin;
    QTest::newRow("picked Hex") << "Hex" << VarFormat::Hex;
    // "Oct" matches no item, so the entry keeps the Hex it had.
    QTest::newRow("typed text is no choice") << "Oct" << VarFormat::Hex;
}

void TestBrowser::formatBoxText()
{
    QFETCH(QString, text);
    QFETCH(VarFormat, format);
    Rig rig;
    prepare(rig);
    QStringList showed;
    inBrowser(rig, [&](VariableBrowser &b) {
        add(b, "ab");
        // A new entry is Dec, so moving it to Hex first makes picking Dec a visible change.
        QVERIFY(chooseFormat(rig, b, 0, "Hex"));
        QVERIFY(chooseFormat(rig, b, 0, text, &showed));
    });
    // What the second dialog showed on opening: the entry's name and the format stored by the
    // first.
    QCOMPARE(showed, (QStringList{"ab", "Hex"}));
    QCOMPARE(browserOf(rig).formats(), Formats{format});
}

void TestBrowser::formatDialogNeedsASelection()
{
    Rig rig;
    prepare(rig);
    inBrowser(rig, [&](VariableBrowser &b) {
        add(b, "ab");
        QVERIFY(rightClick(b, -1));
        b.menu->hide();
        // The item is enabled because there is an entry, but with no row selected triggering it
        // must open no dialog.
        b.formatItem->trigger();
    });
    QCOMPARE(rig.dialogs.dialogsRun, QStringList{"FBrowser"});
    QCOMPARE(browserOf(rig).formats(), Formats{VarFormat::Dec});
}

void TestBrowser::formatStoredWhenTheDialogLosesFocus()
{
    Rig rig;
    prepare(rig);
    Formats whileAway;
    QString boxOnReturn;
    inBrowser(rig, [&](VariableBrowser &b) {
        add(b, "ab");
        // Queued while the browser is already running, so the format dialog is the next to take
        // it; this makes the cast valid.
        rig.dialogs.dialogActions << [&](QDialog &d) {
            auto &v = static_cast<FormatDialog &>(d);
            v.formatBox->setCurrentIndex(2); // Bin
            // The operator turns to another window and comes back.
            QEvent away(QEvent::WindowDeactivate), back(QEvent::WindowActivate);
            QApplication::sendEvent(&v, &away);
            // Read while the dialog is still open, to show that losing the focus stores the choice
            // without OK.
            whileAway = b.formats();
            // Has no effect on a box that is not editable, so Bin is still shown on return.
            v.formatBox->setEditText("Oct");
            QApplication::sendEvent(&v, &back);
            boxOnReturn = v.formatBox->currentText();
            return int(QDialog::Rejected);
        };
        QVERIFY(command(b, 0, b.formatItem));
    });
    QCOMPARE(whileAway, Formats{VarFormat::Bin});
    QCOMPARE(boxOnReturn, QStringLiteral("Bin"));
    // Closing with Rejected does not take back what was stored when the focus left.
    QCOMPARE(browserOf(rig).formats(), Formats{VarFormat::Bin});
}

QTEST_MAIN(TestBrowser)
#include "tst_browser.moc"
