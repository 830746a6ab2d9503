// Texts the operator reads: Qt's standard dialogs in Russian, the open
// dialog's filter names as written, and no text clipped at the smallest
// window sizes with the fonts this system has.
#include "modal.h"
#include "rig.h"
#include "system/startenv.h"
#include "ui/widgetdialogs.h"
#include "ui/portcommands.h"
#include "ui/portnumberdialog.h"
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Where a label draws its text, and how much of it the text needs.
bool labelFits(const QLabel *l)
{
    // Measures the text as a single line against the area inside the label's frame and margins.
    return l->fontMetrics().horizontalAdvance(l->text()) <= l->contentsRect().width()
           && l->fontMetrics().height() <= l->contentsRect().height();
}

// The width left for the text once the style has taken off the frame and the arrow. The option is
// filled by hand because QComboBox's initStyleOption is protected.
int comboTextWidth(const QComboBox *box)
{
    QStyleOptionComboBox opt;
    opt.initFrom(box);
    opt.editable = box->isEditable();
    opt.frame = box->hasFrame();
    opt.rect = box->rect();
    return box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box).width();
}

// The same for tab i, which must be a valid index: the style gets the tab's whole rectangle and
// gives back the part meant for text.
int tabTextWidth(const QTabBar *tc, int i)
{
    QStyleOptionTab opt;
    opt.initFrom(tc);
    opt.shape = tc->shape();
    opt.rect = tc->tabRect(i);
    opt.text = tc->tabText(i);
    return tc->style()->subElementRect(QStyle::SE_TabBarTabText, &opt, tc).width();
}
} // namespace

// initTestCase runs before the others and installs the translations for all of them, so the
// Russian button texts depend on it.
class TestTexts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void openDialogInRussianWithFiltersAsWritten();
    void filterNamesShownOnce_data();
    void filterNamesShownOnce();
    void mainWindowAtItsSmallest();
    void portDialogAtItsSmallest_data();
    void portDialogAtItsSmallest();
};

void TestTexts::initTestCase()
{
    // As the program does at start.
    QVERIFY2(installQtTranslations(), "qtbase_ru is missing: install qt6-translations-l10n");
}

void TestTexts::openDialogInRussianWithFiltersAsWritten()
{
    QTemporaryDir dir;
    WidgetDialogs dialogs;
    OpenDialog op{QStringLiteral("Загрузка файла"),
                  QStringLiteral("Файлы Basic программ [*.bas]|*.bas|Файлы быстрого вызова [*.kbm]|*.kbm"),
                  dir.path(), QString()};
    QStringList filters;
    QStringList patterns;
    QString lookIn, accept, cancel;
    // Set up before openFile, which blocks until the dialog closes. The lambda only collects into
    // the locals and the checks come afterwards, because a failed check inside it would return
    // from the lambda alone and leave the dialog open.
    whenModal([&](QWidget *w) {
        auto *dlg = qobject_cast<QFileDialog *>(w);
        if (!dlg) {
            // Any other modal window is closed too, so the test fails on empty lists instead of
            // hanging.
            w->close();
            return;
        }
        // These are the object names inside Qt's own file dialog. If a child is not found, its
        // list or text stays empty and the comparison below fails.
        if (auto *combo = dlg->findChild<QComboBox *>(QStringLiteral("fileTypeCombo")))
            for (int i = 0; i < combo->count(); ++i)
                filters << combo->itemText(i);
        // The model holds the patterns of the chosen filter only, hence just "*.bas" from the
        // first of the two.
        if (auto *model = dlg->findChild<QFileSystemModel *>())
            patterns = model->nameFilters();
        if (auto *l = dlg->findChild<QLabel *>(QStringLiteral("lookInLabel")))
            lookIn = l->text();
        if (auto *b = dlg->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))) {
            // The ampersand marks the shortcut letter and is not part of the text shown.
            accept = b->button(QDialogButtonBox::Open)->text().remove(QLatin1Char('&'));
            cancel = b->button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&'));
        }
        dlg->reject();
    });
    // A rejected dialog gives no file.
    QVERIFY(!dialogs.openFile(op));
    QCOMPARE(filters, (QStringList{"Файлы Basic программ [*.bas]", "Файлы быстрого вызова [*.kbm]"}));
    // The patterns still select the files.
    QCOMPARE(patterns, QStringList{"*.bas"});
    QCOMPARE(lookIn, QStringLiteral("Перейти к:"));
    QCOMPARE(accept, QStringLiteral("Открыть"));
    QCOMPARE(cancel, QStringLiteral("Отмена"));
}

void TestTexts::filterNamesShownOnce_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("save a program") << true << "Файлы программы [*.bas]|*.bas"
                                    << QStringList{"Файлы программы [*.bas]"};
    // A name without its patterns gets them from Qt, all names alike.
    QTest::newRow("save a session log") << true << "Журнал сеанса|*.log|Все файлы|*"
                                        << QStringList{"Журнал сеанса (*.log)", "Все файлы (*)"};
    QTest::newRow("open a program") << false << "Файлы Basic программ [*.bas]|*.bas"
                                    << QStringList{"Файлы Basic программ [*.bas]"};
    // One name without patterns is enough for Qt to add them to both, so the first name shows its
    // own twice, in square and in round brackets.
    QTest::newRow("open, one name without") << false << "Программы [*.bas]|*.bas|Все файлы|*"
                                            << QStringList{"Программы [*.bas] (*.bas)", "Все файлы (*)"};
}

void TestTexts::filterNamesShownOnce()
{
    QFETCH(bool, save);
    QFETCH(QString, filter);
    QFETCH(QStringList, shown);

    QTemporaryDir dir;
    WidgetDialogs dialogs;
    QStringList filters;
    whenModal([&](QWidget *w) {
        // Read before the window is closed, while the combo box surely exists.
        if (auto *combo = w->findChild<QComboBox *>(QStringLiteral("fileTypeCombo")))
            for (int i = 0; i < combo->count(); ++i)
                filters << combo->itemText(i);
        w->close();
    });
    if (save) {
        SaveDialog sd{QString(), filter, QStringLiteral("bas"), dir.path(), QString()};
        QVERIFY(!dialogs.saveFile(sd));
    } else {
        OpenDialog op{QString(), filter, dir.path(), QString()};
        QVERIFY(!dialogs.openFile(op));
    }
    QCOMPARE(filters, shown);
}

void TestTexts::mainWindowAtItsSmallest()
{
    Rig rig;
    rig.w().resize(rig.w().minimumSize());
    // The window system may apply the new size later, so the measurements wait for it.
    QTRY_COMPARE(rig.w().size(), rig.w().minimumSize());
    const QTabBar *tc = rig.ui().tabs;
    for (int i = 0; i < tc->count(); ++i) {
        const int need = tc->fontMetrics().horizontalAdvance(tc->tabText(i));
        // The message gives the tab's text, the width it needs and the width it has.
        QVERIFY2(need <= tabTextWidth(tc, i),
                 qPrintable(QStringLiteral("%1: %2 > %3").arg(tc->tabText(i)).arg(need).arg(tabTextWidth(tc, i))));
        // right() is the last pixel inside: a tab at 0 that is 100 wide ends at 99 and just fits a
        // bar 100 wide.
        QVERIFY(tc->tabRect(i).right() < tc->width());
    }
    QVERIFY(tc->geometry().right() < rig.ui().buttonPanel->geometry().left());
    QVERIFY(rig.ui().buttonPanel->geometry().right() < rig.w().width());
    QVERIFY(labelFits(rig.ui().commandCaption));
    QVERIFY(labelFits(rig.ui().screenCaption));
}

void TestTexts::portDialogAtItsSmallest_data()
{
    QTest::addColumn<QStringList>("reported");
    QTest::addColumn<QString>("mapped"); // a device file mapped as COM7, by this name

    QTest::newRow("range devices") << QStringList{"/dev/ttyS0", "/dev/ttyUSB31", "/dev/ttyACM31"} << "";
    // The name is only the last part; the temporary folder's path comes before it, which makes the
    // mapped path longer still.
    QTest::newRow("long by-id path") << QStringList{"/dev/ttyS1"}
                                     << "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
}

void TestTexts::portDialogAtItsSmallest()
{
    QFETCH(QStringList, reported);
    QFETCH(QString, mapped);

    QTemporaryDir devices;
    QByteArray ini;
    if (!mapped.isEmpty()) {
        // Opening for writing creates the file, so the path mapped to COM7 exists; it is closed at
        // the end of this block.
        QFile f(devices.filePath(mapped));
        QVERIFY(f.open(QIODevice::WriteOnly));
        ini = "[Ports]\r\nCOM7=" + QFile::encodeName(f.fileName()) + "\r\n";
    }
    // The list is captured by value, so the function stays valid however long the rig keeps it.
    Rig rig(Rig::Options{.ini = ini, .activate = false, .presentPorts = [reported] { return reported; }});
    PortNumberDialog *dlg = rig.w().portCommands().commNom();
    // Qt does not let a widget shrink below its minimum size, so asking for 1 by 1 gives the
    // smallest dialog, as the check after showing it confirms.
    dlg->resize(1, 1);
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg));
    QCOMPARE(dlg->size(), dlg->minimumSize());

    QCOMPARE(dlg->portsCaption->text(), QStringLiteral("Доступные Comm порты"));
    QVERIFY(labelFits(dlg->portsCaption));
    QComboBox *box = dlg->portBox;
    // One entry for each reported port and one for the mapped device: the second row expects 1 + 1
    // = 2.
    QCOMPARE(box->count(), reported.size() + (mapped.isEmpty() ? 0 : 1));
    for (int i = 0; i < box->count(); ++i) {
        const int need = box->fontMetrics().horizontalAdvance(box->itemText(i));
        // The width of the edit field is compared, not that of the drop-down list: each entry must
        // be readable once chosen.
        QVERIFY2(need <= comboTextWidth(box),
                 qPrintable(QStringLiteral("%1: %2 > %3").arg(box->itemText(i)).arg(need).arg(comboTextWidth(box))));
    }
    // Nothing overlaps the buttons, and everything is inside the dialog.
    for (QPushButton *b : {dlg->cancelButton, dlg->okButton}) {
        // Strictly less, so that some room is left around the button's text.
        QVERIFY(b->fontMetrics().horizontalAdvance(b->text()) < b->width());
        QVERIFY(!b->geometry().intersects(dlg->portsCaption->geometry()));
        QVERIFY(!b->geometry().intersects(box->geometry()));
        QVERIFY(dlg->rect().contains(b->geometry()));
    }
    // contains() asks for the whole rectangle, so a caption cut by the dialog's edge fails as
    // well.
    QVERIFY(dlg->rect().contains(dlg->portsCaption->geometry()));
    QVERIFY(dlg->rect().contains(box->geometry()));
    dlg->hide();
}

QTEST_MAIN(TestTexts)
#include "tst_texts.moc"
