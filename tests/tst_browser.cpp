// The variable browser in the real window against the fake controller: the
// ways in, the names file, adding and deleting with the formats in step,
// the format dialog, and the refresh with what it sends and shows.
#include "rig.h"
#include "browser/tfbrowser.h"
#include "browser/tfvidvar.h"
#include "terminal/screen.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>

using varformat::VarFormat;
using Formats = varformat::VarFormats;
using Lines = QList<QByteArray>;

Q_DECLARE_METATYPE(VarFormat)
Q_DECLARE_METATYPE(ControllerSession::Holder)

namespace {
const QString kSilent = QStringLiteral("Контроллер не ответил");
const QString kGarbled = QStringLiteral("Ошибка передачи/према");

TFBrowser &browserOf(Rig &rig)
{
    return rig.w().browser();
}

void writeVarList(Rig &rig, const QByteArray &bytes)
{
    QFile f(rig.path("VarList.var"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Opens the browser from the menu and acts in it as the operator would;
// the browser then closes with its close box.
void inBrowser(Rig &rig, std::function<void(TFBrowser &)> act)
{
    rig.dialogs.dialogActions << [act](QDialog &d) {
        act(static_cast<TFBrowser &>(d));
        return int(QDialog::Rejected);
    };
    rig.w().menuItem("pmMon")->trigger();
}

// A right-click on an entry, or on the empty area below them (row -1);
// true when the menu opened.
bool rightClick(TFBrowser &b, int row)
{
    QListWidget *lb = b.lbVarList;
    const int last = lb->count() - 1;
    const QPoint pos = row >= 0 ? lb->visualItemRect(lb->item(row)).center()
                                : QPoint(5, last >= 0 ? lb->visualItemRect(lb->item(last)).bottom() + 10 : 5);
    QContextMenuEvent ev(QContextMenuEvent::Mouse, pos, lb->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(lb->viewport(), &ev);
    return b.pmBrow->isVisible();
}

// A command of the list's menu on an entry: the menu closes, then the
// command runs, as a click on the item does. A disabled item does nothing.
void command(TFBrowser &b, int row, QAction *item)
{
    QVERIFY(rightClick(b, row));
    b.pmBrow->hide();
    item->trigger();
}

void add(TFBrowser &b, const QString &text)
{
    b.cbSpisVar->setEditText(text);
    b.btnAddVar->click();
}

// "Вид" on an entry; the dialog is left with the box showing `text`
// (picked when it is one of the items, typed otherwise). What the dialog
// showed on opening goes to *shown: the entry's text and the box's text.
void chooseFormat(Rig &rig, TFBrowser &b, int row, const QString &text, QStringList *shown = nullptr)
{
    rig.dialogs.dialogActions << [text, shown](QDialog &d) {
        auto &v = static_cast<TFVidVar &>(d);
        if (shown)
            *shown = {v.labImVar->text(), v.cbVidVar->currentText()};
        const int i = v.cbVidVar->findText(text);
        if (i >= 0)
            v.cbVidVar->setCurrentIndex(i);
        else
            v.cbVidVar->setEditText(text);
        return int(QDialog::Rejected);
    };
    command(b, row, b.pmVid);
}

void update(TFBrowser &b)
{
    command(b, 0, b.pmUpdate);
}
} // namespace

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
    void refresh_data();
    void refresh();
    void formatsSurviveDeletion();
    void popupEnabledStates();
    void rightClickSelects();
    void formatAppliedAtNextRefreshOnly();
    void formatBoxText_data();
    void formatBoxText();
    void formatDialogNeedsASelection();
    void refreshHoldsTheTokenThroughout();
    void refreshRefusedWhileBusy_data();
    void refreshRefusedWhileBusy();
    void closingStopsTheRefresh_data();
    void closingStopsTheRefresh();

private:
    // Every test starts with a names file, as the operator's folder has.
    void prepare(Rig &rig) { writeVarList(rig, "x\r\nab\r\n"); }
};

void TestBrowser::looksAsDesigned()
{
    Rig rig;
    TFBrowser &b = browserOf(rig);
    QVERIFY(!b.isVisible());
    QCOMPARE(b.objectName(), QStringLiteral("FBrowser"));
    QCOMPARE(b.windowTitle(), QStringLiteral("Просмотр переменных"));
    QCOMPARE(b.size(), QSize(436, 376));
    QCOMPARE(b.parentWidget(), &rig.w());
    QVERIFY(b.cbSpisVar->isEditable());
    QCOMPARE(b.btnAddVar->text(), QStringLiteral("Добавить"));
    QStringList items;
    for (QAction *a : b.pmBrow->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(items, (QStringList{"Удалить", "-", "Вид", "-", "Обновить"}));
    QVERIFY(b.entries().isEmpty());
    QVERIFY(b.formats().isEmpty());

    TFVidVar *v = b.FVidVar;
    QVERIFY(!v->isVisible());
    QCOMPARE(v->objectName(), QStringLiteral("FVidVar"));
    QCOMPARE(v->windowTitle(), QStringLiteral("Вид переменной"));
    QCOMPARE(v->size(), QSize(344, 127));
    QCOMPARE(v->pos(), QPoint(192, 114));
    QVERIFY(!(v->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(v->Label1->text(), QStringLiteral("Переменная: "));
    QCOMPARE(v->Label3->text(), QStringLiteral("Вид: "));
    QVERIFY(v->cbVidVar->isEditable());
    QCOMPARE(v->cbVidVar->count(), 3);
    QCOMPARE((QStringList{v->cbVidVar->itemText(0), v->cbVidVar->itemText(1), v->cbVidVar->itemText(2)}),
             (QStringList{"Dec", "Hex", "Bin"}));
}

void TestBrowser::waysIn_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("panel3WhileOpen");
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
    rig.ui().Mterm->hide();
    rig.ui().MViev->show();
    rig.w().views().selectTab(1);

    bool panel3 = !panel3WhileOpen;
    rig.dialogs.dialogActions << [&](QDialog &) {
        panel3 = rig.ui().Panel3->isVisibleTo(&rig.w());
        return int(QDialog::Rejected);
    };
    if (way == "tab")
        rig.ui().TC->setCurrentIndex(3);
    else
        rig.w().menuItem(way)->trigger();

    QCOMPARE(rig.dialogs.dialogsRun, QStringList{"FBrowser"});
    QCOMPARE(panel3, panel3WhileOpen);
    // Closed: the terminal view on the first tab.
    QVERIFY(rig.ui().Panel3->isVisible());
    QVERIFY(rig.ui().Mterm->isVisible());
    QVERIFY(!rig.ui().MViev->isVisible());
    QCOMPARE(rig.ui().TC->currentIndex(), 0);
    QVERIFY(rig.dialogs.messages.isEmpty());
}

void TestBrowser::namesFileMissingAtOpening()
{
    Rig rig;
    rig.state().DirBas = rig.path("bas");
    rig.ui().TC->setCurrentIndex(3);
    QCOMPARE(rig.dialogs.messages, QStringList{"Не найден файл \"" + rig.path("bas") + "/VarList.var\""});
    QVERIFY(rig.dialogs.dialogsRun.isEmpty());
    QCOMPARE(browserOf(rig).cbSpisVar->count(), 0);
    QVERIFY(rig.ui().Panel3->isVisible());
    QCOMPARE(rig.ui().TC->currentIndex(), 0);
}

void TestBrowser::namesFileGoneAtReturn()
{
    Rig rig;
    prepare(rig);
    QSignalSpy finished(&browserOf(rig), &QDialog::finished);
    inBrowser(rig, [&](TFBrowser &b) {
        QFile::remove(rig.path("VarList.var"));
        // The focus comes back to the browser, as when the format dialog closes.
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&b, &activate);
    });
    QCOMPARE(rig.dialogs.messages, QStringList{"Не найден файл \"" + rig.path("VarList.var") + "\""});
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished[0][0].toInt(), int(QDialog::Rejected));
    // What the last reading gave stays.
    QCOMPARE(browserOf(rig).cbSpisVar->count(), 2);
}

void TestBrowser::namesFileLines()
{
    Rig rig;
    writeVarList(rig, "x\r\n\r\nab\r\n");
    QStringList atOpening, atReturn;
    QString typed;
    inBrowser(rig, [&](TFBrowser &b) {
        for (int i = 0; i < b.cbSpisVar->count(); ++i)
            atOpening << b.cbSpisVar->itemText(i);
        b.cbSpisVar->setEditText("typed");
        writeVarList(rig, "q\r\n");
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&b, &activate);
        for (int i = 0; i < b.cbSpisVar->count(); ++i)
            atReturn << b.cbSpisVar->itemText(i);
        typed = b.cbSpisVar->currentText();
    });
    QCOMPARE(atOpening, (QStringList{"x", "", "ab"}));
    QCOMPARE(atReturn, QStringList{"q"});
    QCOMPARE(typed, QStringLiteral("typed"));
    // The next opening reads the file again and keeps the typed text too.
    writeVarList(rig, "r\r\n");
    inBrowser(rig, [&](TFBrowser &b) {
        QCOMPARE(b.cbSpisVar->count(), 1);
        QCOMPARE(b.cbSpisVar->itemText(0), QStringLiteral("r"));
        QCOMPARE(b.cbSpisVar->currentText(), QStringLiteral("typed"));
    });
    QVERIFY(rig.dialogs.messages.isEmpty());
}

void TestBrowser::refresh_data()
{
    // Each refresh reads the row's entry, then "cd", which answers 7: the
    // refresh goes on whatever became of the first.
    QTest::addColumn<QString>("entry");
    QTest::addColumn<VarFormat>("format");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<Lines>("answer");
    QTest::addColumn<QString>("controller"); // answers, silent, no prompt
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("status"); // empty: as it was
    const auto Dec = VarFormat::Dec, Hex = VarFormat::Hex, Bin = VarFormat::Bin;
    const QString ok = "answers";
    QTest::newRow("Dec 25") << "ab" << Dec << QByteArray("print ab") << Lines{"25"} << ok
                            << QByteArray("print ab\rprint cd\r") << "ab= 25" << "";
    QTest::newRow("Hex 1F") << "ab" << Hex << QByteArray("phb ab") << Lines{"1F"} << ok
                            << QByteArray("phb ab\rprint cd\r") << "ab= 01Fh" << "";
    QTest::newRow("Bin 5") << "ab" << Bin << QByteArray("print ab") << Lines{"5"} << ok
                           << QByteArray("print ab\rprint cd\r") << "ab= 101b" << "";
    QTest::newRow("x= 12 asks for x") << "x= 12" << Dec << QByteArray("print x") << Lines{"13"} << ok
                                      << QByteArray("print x\rprint cd\r") << "x= 13" << "";
    QTest::newRow("entry starting with '='") << "=5" << Dec << QByteArray("print ") << Lines{"3"} << ok
                                             << QByteArray("print \rprint cd\r") << "= 3" << "";
    QTest::newRow("empty entry sends 'print ' alone") << "" << Dec << QByteArray("print ") << Lines{"3"} << ok
                                                     << QByteArray("print \rprint cd\r") << "= 3" << "";
    QTest::newRow("controller error is the answer") << "ab" << Dec << QByteArray("print ab") << Lines{"Syntax error"}
                                                    << ok << QByteArray("print ab\rprint cd\r") << "ab= Syntax error" << "";
    QTest::newRow("no value line") << "ab" << Dec << QByteArray("print ab") << Lines{} << ok
                                   << QByteArray("print ab\rprint cd\r") << "ab= ?" << "";
    QTest::newRow("silent controller") << "ab" << Dec << QByteArray("print ab") << Lines{"25"} << "silent"
                                       << QByteArray("pprint cd\r") << "ab= ?" << kSilent;
    QTest::newRow("no prompt") << "ab" << Hex << QByteArray("phb ab") << Lines{"1F"} << "no prompt"
                               << QByteArray("phb ab\rprint cd\r") << "ab= ?" << kGarbled;
}

void TestBrowser::refresh()
{
    QFETCH(QString, entry);
    QFETCH(VarFormat, format);
    QFETCH(QByteArray, request);
    QFETCH(Lines, answer);
    QFETCH(QString, controller);
    QFETCH(QByteArray, sent);
    QFETCH(QString, shown);
    QFETCH(QString, status);
    Rig rig;
    prepare(rig);
    FakeController &fake = rig.fake();
    fake.replies[request] = answer;
    fake.replies["print cd"] = {"7"};
    // The first request goes unanswered: not a byte (silent), or only its
    // echo (no prompt).
    const qsizetype quiet = controller == "silent" ? 1 : controller == "no prompt" ? request.size() + 1 : 0;
    fake.onByte = [&fake, quiet, controller](char b) {
        if (fake.sent.size() > quiet)
            fake.react(b);
        else if (controller == "no prompt" && b != '\r')
            fake.deliver(QByteArray(1, b));
    };
    const QString statusBefore = rig.status();

    inBrowser(rig, [&](TFBrowser &b) {
        add(b, entry);
        add(b, "cd");
        if (format != VarFormat::Dec)
            chooseFormat(rig, b, 0, varformat::formatItems()[int(format)]);
        update(b);
    });
    QCOMPARE(fake.sent, sent);
    QCOMPARE(browserOf(rig).entries(), (QStringList{shown, "cd= 7"}));
    QCOMPARE(browserOf(rig).formats(), (Formats{format, VarFormat::Dec}));
    QCOMPARE(rig.status(), status.isEmpty() ? statusBefore : status);
    QVERIFY(!rig.session().busy());
}

void TestBrowser::formatsSurviveDeletion()
{
    Rig rig;
    prepare(rig);
    rig.fake().replies["phb b"] = {"1F"};
    rig.fake().replies["print c"] = {"5"};
    inBrowser(rig, [&](TFBrowser &b) {
        for (const char *name : {"a", "b", "c", "b"})
            add(b, name);
        chooseFormat(rig, b, 1, "Hex");
        chooseFormat(rig, b, 2, "Bin");
        QCOMPARE(b.formats(), (Formats{VarFormat::Dec, VarFormat::Hex, VarFormat::Bin, VarFormat::Dec}));
        command(b, 0, b.pmDelVar);
        command(b, 2, b.pmDelVar); // the second "b", on its own format
        QCOMPARE(b.selectedRow(), -1);
        update(b);
    });
    QCOMPARE(browserOf(rig).formats(), (Formats{VarFormat::Hex, VarFormat::Bin}));
    QCOMPARE(rig.fake().sent, QByteArray("phb b\rprint c\r"));
    QCOMPARE(browserOf(rig).entries(), (QStringList{"b= 01Fh", "c= 101b"}));
}

void TestBrowser::popupEnabledStates()
{
    Rig rig;
    prepare(rig);
    auto states = [](TFBrowser &b) {
        return QList<bool>{b.pmDelVar->isEnabled(), b.pmVid->isEnabled(), b.pmUpdate->isEnabled()};
    };
    QList<bool> empty, withEntry, afterDeletion;
    bool openedDuringRefresh = true, addDuringRefresh = true;
    inBrowser(rig, [&](TFBrowser &b) {
        QVERIFY(rightClick(b, -1));
        empty = states(b);
        b.pmBrow->hide();
        // Refresh from the disabled item does nothing.
        b.pmUpdate->trigger();
        add(b, "ab");
        QVERIFY(rightClick(b, -1)); // entries, none selected
        withEntry = states(b);
        b.pmBrow->hide();
        rig.fake().onByte = [&](char c) {
            if (c == 'p') {
                openedDuringRefresh = rightClick(b, 0);
                addDuringRefresh = b.btnAddVar->isEnabled();
                b.pmBrow->hide();
            }
            rig.fake().react(c);
        };
        update(b);
        rig.fake().onByte = {};
        command(b, 0, b.pmDelVar);
        QVERIFY(rightClick(b, -1));
        afterDeletion = states(b);
        b.pmBrow->hide();
    });
    QCOMPARE(empty, (QList<bool>{false, false, false}));
    QCOMPARE(withEntry, (QList<bool>{true, true, true}));
    QVERIFY(!openedDuringRefresh);
    QVERIFY(!addDuringRefresh);
    QVERIFY(browserOf(rig).btnAddVar->isEnabled());
    QCOMPARE(afterDeletion, (QList<bool>{false, false, false}));
    QCOMPARE(rig.fake().sent, QByteArray("print ab\r"));
}

void TestBrowser::rightClickSelects()
{
    Rig rig;
    prepare(rig);
    QList<int> selected;
    inBrowser(rig, [&](TFBrowser &b) {
        for (const char *name : {"a", "b", "c"})
            add(b, name);
        selected << b.selectedRow();
        rightClick(b, 1);
        b.pmBrow->hide();
        selected << b.selectedRow();
        rightClick(b, -1);
        b.pmBrow->hide();
        selected << b.selectedRow();
        rightClick(b, 2);
        b.pmBrow->hide();
        selected << b.selectedRow();
    });
    QCOMPARE(selected, (QList<int>{-1, 1, 1, 2}));
}

void TestBrowser::formatAppliedAtNextRefreshOnly()
{
    Rig rig;
    prepare(rig);
    rig.fake().replies["print ab"] = {"25"};
    rig.fake().replies["phb ab"] = {"19"};
    QStringList dialogShowed, afterChoice;
    inBrowser(rig, [&](TFBrowser &b) {
        add(b, "ab");
        update(b);
        chooseFormat(rig, b, 0, "Hex", &dialogShowed);
        afterChoice = b.entries();
        update(b);
    });
    QCOMPARE(dialogShowed, (QStringList{"ab= 25", "Dec"}));
    QCOMPARE(afterChoice, QStringList{"ab= 25"});
    QCOMPARE(browserOf(rig).entries(), QStringList{"ab= 019h"});
    QCOMPARE(rig.fake().sent, QByteArray("print ab\rphb ab\r"));
}

void TestBrowser::formatBoxText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<VarFormat>("format");
    // The entry is Hex before; text naming no format keeps it.
    QTest::newRow("picked Dec") << "Dec" << VarFormat::Dec;
    QTest::newRow("typed bin") << "bin" << VarFormat::Bin;
    QTest::newRow("typed HEX") << "HEX" << VarFormat::Hex;
    QTest::newRow("other text keeps") << "Oct" << VarFormat::Hex;
    QTest::newRow("empty keeps") << "" << VarFormat::Hex;
}

void TestBrowser::formatBoxText()
{
    QFETCH(QString, text);
    QFETCH(VarFormat, format);
    Rig rig;
    prepare(rig);
    QStringList showed;
    inBrowser(rig, [&](TFBrowser &b) {
        add(b, "ab");
        chooseFormat(rig, b, 0, "Hex");
        chooseFormat(rig, b, 0, text, &showed);
    });
    QCOMPARE(showed, (QStringList{"ab", "Hex"}));
    QCOMPARE(browserOf(rig).formats(), Formats{format});
}

void TestBrowser::formatDialogNeedsASelection()
{
    Rig rig;
    prepare(rig);
    inBrowser(rig, [&](TFBrowser &b) {
        add(b, "ab");
        QVERIFY(rightClick(b, -1));
        b.pmBrow->hide();
        b.pmVid->trigger();
    });
    QCOMPARE(rig.dialogs.dialogsRun, QStringList{"FBrowser"});
    QCOMPARE(browserOf(rig).formats(), Formats{VarFormat::Dec});
}

void TestBrowser::refreshHoldsTheTokenThroughout()
{
    Rig rig;
    prepare(rig);
    QList<ControllerSession::Holder> holders;
    rig.fake().onByte = [&](char c) {
        holders << rig.session().holder();
        rig.fake().react(c);
    };
    // Between the two requests too: after the first one's prompt, before
    // the second one's first byte.
    QList<ControllerSession::Holder> betweenRequests;
    QObject::connect(browserOf(rig).lbVarList->model(), &QAbstractItemModel::dataChanged,
                     [&] { betweenRequests << rig.session().holder(); });
    inBrowser(rig, [&](TFBrowser &b) {
        add(b, "a");
        add(b, "b");
        update(b);
    });
    QCOMPARE(rig.fake().sent, QByteArray("print a\rprint b\r"));
    QCOMPARE(holders, QList<ControllerSession::Holder>(16, ControllerSession::Holder::Refresh));
    QCOMPARE(betweenRequests, QList<ControllerSession::Holder>(2, ControllerSession::Holder::Refresh));
    QVERIFY(!rig.session().busy());
}

void TestBrowser::refreshRefusedWhileBusy_data()
{
    QTest::addColumn<ControllerSession::Holder>("holder");
    QTest::addColumn<QString>("status");
    QTest::newRow("a command waits") << ControllerSession::Holder::Command << kBusyText;
    QTest::newRow("an upload runs") << ControllerSession::Holder::Upload << kUploadBusyText;
}

void TestBrowser::refreshRefusedWhileBusy()
{
    QFETCH(ControllerSession::Holder, holder);
    QFETCH(QString, status);
    Rig rig;
    prepare(rig);
    bool addEnabled = false;
    inBrowser(rig, [&](TFBrowser &b) {
        add(b, "ab");
        const auto other = rig.session().take(holder);
        update(b);
        addEnabled = b.btnAddVar->isEnabled();
    });
    QCOMPARE(rig.status(), status);
    QVERIFY(rig.fake().sent.isEmpty());
    QCOMPARE(browserOf(rig).entries(), QStringList{"ab"});
    QVERIFY(addEnabled);
}

void TestBrowser::closingStopsTheRefresh_data()
{
    QTest::addColumn<bool>("windowCloses");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("browser closed: the request in flight is shown")
        << false << QStringList{"a= 1", "b", "c"};
    QTest::newRow("main window closing: nothing more") << true << QStringList{"a", "b", "c"};
}

void TestBrowser::closingStopsTheRefresh()
{
    QFETCH(bool, windowCloses);
    QFETCH(QStringList, entries);
    Rig rig;
    prepare(rig);
    rig.fake().replies["print a"] = {"1"};
    TFBrowser &browser = browserOf(rig);
    QSignalSpy finished(&browser, &QDialog::finished);
    rig.fake().onByte = [&](char c) {
        // The operator closes while the first request waits for its prompt.
        if (c == '\r' && rig.fake().sent == "print a\r") {
            if (windowCloses)
                rig.session().shutdown();
            else
                browser.reject();
        }
        rig.fake().react(c);
    };
    inBrowser(rig, [&](TFBrowser &b) {
        for (const char *name : {"a", "b", "c"})
            add(b, name);
        update(b);
    });
    QCOMPARE(rig.fake().sent, QByteArray("print a\r"));
    QCOMPARE(browser.entries(), entries);
    QVERIFY(!browser.refreshing());
    QVERIFY(browser.btnAddVar->isEnabled());
    QVERIFY(!rig.session().busy());
    QCOMPARE(finished.size(), windowCloses ? 0 : 1);
}

QTEST_MAIN(TestBrowser)
#include "tst_browser.moc"
