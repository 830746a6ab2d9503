// The controls of the main window and its popup menu.
#include "icons.h"
#include "look.h"
#include "terminalwindow.h"
#include "views.h"
#include "loader/uploader.h"
#include "ui/fonts.h"
#include "ui/commandedit.h"
#include "ui/screen.h"
#include "ui/statusbar.h"
#include "ui/vieweredit.h"
#include <QAccessibleWidget>
#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

namespace {
template<class W>
W *named(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QLabel *caption(QWidget *parent, const char *name, const QString &text)
{
    auto *l = named(new QLabel(text, parent), name);
    l->setAlignment(Qt::AlignCenter);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setAutoFillBackground(true);
    // A little air above and below the letters; the height follows the font.
    const int air = std::max(1, l->fontMetrics().height() / 8);
    l->setContentsMargins(0, air, 0, air);
    // The window's width is the tabs' to set: a long caption (a file's
    // path) must not widen it.
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return l;
}

// All tabs one width, that of the widest caption, as the design has them;
// each is as wide and as high as the style needs for its caption in the
// font in force, so no caption is cut at any font or scale.
class EvenTabBar : public QTabBar
{
public:
    using QTabBar::QTabBar;

protected:
    QSize tabSizeHint(int index) const override
    {
        QSize widest = QTabBar::tabSizeHint(index);
        for (int i = 0; i < count(); ++i)
            widest = widest.expandedTo(QTabBar::tabSizeHint(i));
        return widest;
    }
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }
};

// Made into the slot the window holds it by.
QAction *item(QAction *&slot, QMenu *menu, const char *name, const QString &caption, const QIcon &icon = {})
{
    auto *a = named(menu->addAction(icon, caption), name);
    a->setIconVisibleInMenu(!icon.isNull());
    slot = a;
    return a;
}
// The key that does the same in the window, shown beside the item. The
// window's keys do the work; the item takes the key only while its menu is
// open.
void showKey(QAction *a, Qt::Key key)
{
    a->setShortcut(QKeySequence(key));
    a->setShortcutContext(Qt::WidgetShortcut);
    a->setShortcutVisibleInContextMenu(true);
}

// A plain widget at the top reads as a "filler" to assistive technology;
// the main window is a frame, named by its title.
QAccessibleInterface *mainWindowAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("TerminalWindow") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}
} // namespace

void TerminalWindow::buildControls()
{
    static const bool accessibleInstalled = (QAccessible::installFactory(mainWindowAccessible), true);
    Q_UNUSED(accessibleInstalled);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Screen area: its caption, then the screen, the viewer and the quick-call
    // list, of which one is shown at a time.
    m_ui.screenPanel = named(new QWidget(this), "Panel1");
    auto *screenArea = new QVBoxLayout(m_ui.screenPanel);
    screenArea->setContentsMargins(0, 0, 0, 0);
    screenArea->setSpacing(0);
    m_ui.screenCaption = caption(m_ui.screenPanel, "Label2", kTerminalCaption);
    screenArea->addWidget(m_ui.screenCaption);
    m_ui.screen = named(new Screen(m_ui.screenPanel), "Mterm");
    // Its caption changes during an upload; a reader names it by what it is.
    m_ui.screen->setAccessibleName(QStringLiteral("Терминал"));
    screenArea->addWidget(m_ui.screen, 1);
    m_ui.screen->installEventFilter(this);
    m_ui.screen->viewport()->installEventFilter(this);
    m_ui.viewer = named(new ViewerEdit(m_ui.screenPanel), "MViev");
    m_ui.viewer->setFont(fixedsysFont(Screen::FontHeight));
    m_ui.viewer->setLineWrapMode(QTextEdit::NoWrap);
    m_ui.viewer->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_ui.viewer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_ui.viewer->hide();
    screenArea->addWidget(m_ui.viewer, 1);
    m_ui.quickList = named(new QListWidget(m_ui.screenPanel), "lbMac");
    m_ui.quickList->hide();
    screenArea->addWidget(m_ui.quickList, 1);
    root->addWidget(m_ui.screenPanel, 1);

    // A thin raised bar between the two panels; it holds no text.
    m_ui.splitter = named(new QFrame(this), "Splitter1");
    m_ui.splitter->setFrameStyle(QFrame::HLine | QFrame::Raised);
    m_ui.splitter->setFixedHeight(3);
    root->addWidget(m_ui.splitter);

    // Command panel: its caption on top (the upload's gauge in its place
    // while an upload runs), the command line (or the quick-call name box)
    // under it.
    auto *commandFrame = named(new QFrame(this), "Panel2");
    m_ui.commandPanel = commandFrame;
    commandFrame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    commandFrame->setLineWidth(2);
    auto *commandArea = new QVBoxLayout(commandFrame);
    commandArea->setContentsMargins(0, 0, 0, 0);
    commandArea->setSpacing(0);
    m_ui.commandCaption = caption(commandFrame, "Label1", kCommandCaption);
    commandArea->addWidget(m_ui.commandCaption);
    m_ui.progress = named(new QProgressBar(commandFrame), "PB1");
    m_ui.progress->setRange(0, 100);
    m_ui.progress->setValue(0);
    m_ui.progress->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_ui.progress->hide();
    commandArea->addWidget(m_ui.progress);
    m_ui.commandLine = named(new CommandEdit(commandFrame), "edt");
    // Named by its caption, which the gauge covers during an upload; the
    // field inside the box is what a reader lands on.
    m_ui.commandLine->setAccessibleName(kCommandCaption);
    m_ui.commandLine->lineEdit()->setAccessibleName(kCommandCaption);
    commandArea->addWidget(m_ui.commandLine);
    m_ui.quickName = named(new QLineEdit(commandFrame), "edtMac");
    m_ui.quickName->hide();
    commandArea->addWidget(m_ui.quickName);
    root->addWidget(commandFrame);

    m_ui.statusBar = named(new StatusBar(this), "stBar");
    root->addWidget(m_ui.statusBar);

    // Tab row: the tabs at the bottom, the speed-button panel at its right.
    auto *tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(0, 0, 2, 1);
    tabRow->setSpacing(0);
    m_ui.tabs = named(new EvenTabBar(this), "TC");
    m_ui.tabs->setShape(QTabBar::RoundedSouth);
    m_ui.tabs->setDrawBase(false);
    m_ui.tabs->setExpanding(false);
    // Every caption whole: the row never scrolls or shortens a tab, so the
    // window's minimum width counts all of them.
    m_ui.tabs->setUsesScrollButtons(false);
    m_ui.tabs->setElideMode(Qt::ElideNone);
    for (const char *t : {"Терминал", "Просмотр", "Редактор", "Мониторинг", "Справка"})
        m_ui.tabs->addTab(QString::fromUtf8(t));
    m_ui.tabs->setCurrentIndex(0);
    tabRow->addWidget(m_ui.tabs, 0, Qt::AlignTop);
    tabRow->addStretch(1);
    m_ui.buttonPanel = named(new QWidget(this), "Panel3");
    auto *buttonRow = new QHBoxLayout(m_ui.buttonPanel);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(1);
    // The pictures only; the name is what a screen reader says, the tooltip
    // what the mouse shows.
    struct Button { QToolButton **slot; const char *name; const char *tip; const char *spoken; QIcon icon; bool gapBefore; };
    const Button buttons[] = {
        {&m_ui.runButton, "spRun", "Пуск <F9>", "Пуск программы (F9)", icons::run(), false},
        {&m_ui.contButton, "spCont", "Продолжить", "Продолжить программу", icons::cont(), false},
        {&m_ui.stopButton, "spStop", "Стоп <F8>", "Стоп программы (F8)", icons::stop(), false},
        {&m_ui.newButton, "spNew", "Новая программа", "Новая программа", icons::fresh(), true},
        {&m_ui.uploadButton, "spLoad", "Загрузка файла", "Загрузка файла (F4)", icons::load(), false},
    };
    for (const Button &b : buttons) {
        auto *sp = named(new QToolButton(m_ui.buttonPanel), b.name);
        sp->setToolTip(QString::fromUtf8(b.tip));
        sp->setAccessibleName(QString::fromUtf8(b.spoken));
        sp->setIcon(b.icon);
        sp->setAutoRaise(true);
        sp->setFocusPolicy(Qt::NoFocus);
        if (b.gapBefore)
            buttonRow->addSpacing(sp->sizeHint().width());
        buttonRow->addWidget(sp);
        *b.slot = sp;
    }
    // Hidden in some views, the panel keeps its room, so the window keeps
    // one minimum size.
    QSizePolicy keep = m_ui.buttonPanel->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_ui.buttonPanel->setSizePolicy(keep);
    tabRow->addWidget(m_ui.buttonPanel, 0, Qt::AlignTop);
    root->addLayout(tabRow);

    buildMenu();
    applyLook();
}

void TerminalWindow::applyLook()
{
    // The gauge stands where the caption stands, at the caption's height.
    const int captionHeight = std::max(m_ui.commandCaption->sizeHint().height(),
                                       m_ui.progress->minimumSizeHint().height());
    m_ui.commandCaption->setFixedHeight(captionHeight);
    m_ui.progress->setFixedHeight(captionHeight);
    m_ui.screenCaption->setFixedHeight(m_ui.screenCaption->sizeHint().height());
    look::paintCaption(m_ui.screenCaption, look::Accent::Screen);
    look::paintCaption(m_ui.commandCaption, look::Accent::Command);
    look::paintScreen(m_ui.screen);
    look::paintViewer(m_ui.viewer);
    // The screen shows at least a few lines, whatever its font; the views
    // that take its place are as tall, so the window keeps one minimum.
    const int leastHeight = kLeastScreenRows * m_ui.screen->rowHeight() + 2 * m_ui.screen->frameWidth();
    for (QWidget *w : {static_cast<QWidget *>(m_ui.screen), static_cast<QWidget *>(m_ui.viewer),
                       static_cast<QWidget *>(m_ui.quickList)})
        w->setMinimumHeight(leastHeight);
}

void TerminalWindow::buildMenu()
{
    MenuItems &mi = m_ui.items;
    auto *pm = m_ui.terminalMenu = named(new QMenu(this), "PM_Trm");
    QMenu *set = pm->addMenu(icons::settings(), QStringLiteral("Установить"));
    set->menuAction()->setObjectName(QStringLiteral("pmSet"));
    item(mi.portNumber, set, "pmCommNom", QStringLiteral("Номер Comm порта"), icons::settings());
    item(mi.lineParams, set, "pmCommParam", QStringLiteral("Параметры Comm порта"), icons::settings());
    set->addSeparator();
    item(mi.programFolder, set, "pmSetDir", QStringLiteral("Директорию файлов *.bas"), icons::load());
    set->addSeparator();
    item(mi.monitorPeriod, set, "pmPeriodMon", QStringLiteral("Период мониторинга"), icons::monitor());
    pm->addSeparator();
    item(mi.viewFile, pm, "pmVievFile", QStringLiteral("Просмотр"), icons::view());
    showKey(item(mi.upload, pm, "pmLoadFile", QStringLiteral("Загрузка"), icons::load()), Qt::Key_F4);
    item(mi.uploadClipboard, pm, "N7", QStringLiteral("Загрузка из  буфера"), icons::load());
    // Enabled only while an upload that ended early has lines left.
    item(mi.resume, pm, "pmResume", kResumeItem, icons::load())->setEnabled(false);
    pm->addSeparator();
    item(mi.monitor, pm, "pmMon", QStringLiteral("Мониторинг"), icons::monitor());
    pm->addSeparator();
    showKey(item(mi.stop, pm, "pmStop", QStringLiteral("Стоп программы"), icons::stop()), Qt::Key_F8);
    showKey(item(mi.run, pm, "N4", QStringLiteral("Пуск программы"), icons::run()), Qt::Key_F9);
    item(mi.breakSignal, pm, "pmBreak", QStringLiteral("Сигнал BREAK"), icons::stop());
    pm->addSeparator();
    QMenu *quick = pm->addMenu(icons::quick(), QStringLiteral("Быстрый вызов"));
    quick->setObjectName(QStringLiteral("QuickMenu"));
    quick->menuAction()->setObjectName(QStringLiteral("Quick"));
    for (int n = 0; n < 10; ++n) {
        QAction *qc = mi.quickCalls[n] = quick->addAction(icons::quick(), QString());
        qc->setObjectName(QStringLiteral("QC%1").arg(n));
        qc->setData(n); // the tag: which entry it calls
        qc->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + n)));
        qc->setShortcutContext(Qt::WidgetShortcut);
        qc->setVisible(false);
        m_ui.screen->addAction(qc); // the shortcuts act while the screen has the focus
    }
    item(mi.quickEditor, pm, "QuickEditor", QStringLiteral("Редактор"), icons::quick());
    pm->addSeparator();
    item(mi.saveProgram, pm, "SaveProgrAs", QStringLiteral("Сохранить программу как..."), icons::save());
    pm->addSeparator();
    item(mi.variables, pm, "N15", QStringLiteral("Просмотр переменных"), icons::monitor());

    auto *pv = m_ui.viewerMenu = named(new QMenu(this), "PM_Viev");
    item(mi.openFile, pv, "pmViev_Close", QStringLiteral("Открыть файл"));
    m_ui.viewerUploadItem = item(mi.viewerUpload, pv, "pmViev_LoadFile", QStringLiteral("Загрузить"));
    pv->addSeparator()->setObjectName(QStringLiteral("N1"));
    item(mi.undo, pv, "N8", QStringLiteral("Отменить"));
    pv->addSeparator()->setObjectName(QStringLiteral("N11"));
    item(mi.copy, pv, "pmVievCopy", QStringLiteral("Копировать"));
    item(mi.paste, pv, "pmVievPaste", QStringLiteral("Вставить"));
    pv->addSeparator()->setObjectName(QStringLiteral("N14"));
    item(mi.selectAll, pv, "pmSelectAll", QStringLiteral("Выделить все"));
    auto *mac = m_ui.quickMenu = named(new QMenu(this), "pmMac");
    item(mi.quickAdd, mac, "pmMacAdd", QStringLiteral("Добавить"), icons::quick());
    item(mi.quickRemove, mac, "pmMacDel", QStringLiteral("Удалить"), icons::stop());
    mac->addSeparator();
    item(mi.quickLeave, mac, "pmMacExit", QStringLiteral("Закрыть"));
    pm->addSeparator();
    // Checked while a log is written; choosing it again ends the log.
    item(mi.log, pm, "pmLog", QStringLiteral("Журнал сеанса..."), icons::save())->setCheckable(true);

    // The size of the screen's letters. Ctrl+0 is the first quick call, so
    // the usual size comes back from the menu only.
    pm->addSeparator();
    QMenu *zoom = pm->addMenu(QStringLiteral("Размер шрифта"));
    zoom->menuAction()->setObjectName(QStringLiteral("pmZoom"));
    QAction *in = item(mi.zoomIn, zoom, "pmZoomIn", QStringLiteral("Крупнее"));
    in->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Equal), QKeySequence(Qt::CTRL | Qt::Key_Plus)});
    QAction *out = item(mi.zoomOut, zoom, "pmZoomOut", QStringLiteral("Мельче"));
    out->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    item(mi.zoomReset, zoom, "pmZoomReset", QStringLiteral("Обычный размер"));
    // The window's keys do the work (WindowKeys), as for F4, F8 and F9.
    for (QAction *a : {in, out}) {
        a->setShortcutContext(Qt::WidgetShortcut);
        a->setShortcutVisibleInContextMenu(true);
    }
    // The screen's own commands; their keys act through the window's
    // screen tools, the menu only shows them.
    pm->addSeparator();
    item(mi.screenCopy, pm, "pmScreenCopy", QStringLiteral("Копировать"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    item(mi.screenClear, pm, "pmScreenClear", QStringLiteral("Очистить экран"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    item(mi.screenTimes, pm, "pmScreenTimes", QStringLiteral("Время строк"))->setCheckable(true);
    item(mi.screenHex, pm, "pmScreenHex", QStringLiteral("Шестнадцатеричный вид"))->setCheckable(true);
    for (QAction *a : {mi.screenCopy, mi.screenClear})
        a->setShortcutContext(Qt::WidgetShortcut);
}
