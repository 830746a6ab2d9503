// The controls of the main window and its popup menu.
#include "icons.h"
#include "terminalwindow.h"
#include "views.h"
#include "loader/uploader.h"
#include "platform/fonts.h"
#include "terminal/commandedit.h"
#include "terminal/screen.h"
#include "terminal/statusbar.h"
#include "viewer/vieweredit.h"
#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QStyle>
#include <QStyleOptionTab>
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

QLabel *caption(QWidget *parent, const char *name, const QString &text, const QColor &bg)
{
    auto *l = named(new QLabel(text, parent), name);
    l->setAlignment(Qt::AlignCenter);
    l->setFixedHeight(16);
    l->setFont(fixedsysFont(13));
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, bg);
    p.setColor(QPalette::WindowText, Qt::yellow);
    l->setPalette(p);
    return l;
}

QString tabStyle(int width)
{
    return QStringLiteral("QTabBar::tab { width: %1px; height: 22px; padding: 0px; margin: 0px; }").arg(width);
}

// All tabs one width, as the window's minimum width counts them: the
// design's 80 px, or more where the installed font needs it for a caption.
void sizeTabs(QTabBar *tc)
{
    constexpr int design = 80;
    tc->setStyleSheet(tabStyle(design));
    const QFontMetrics fm(tc->font());
    QStyleOptionTab opt;
    opt.initFrom(tc);
    opt.shape = tc->shape();
    opt.rect = QRect(0, 0, design, 22);
    int width = design;
    for (int i = 0; i < tc->count(); ++i) {
        opt.text = tc->tabText(i);
        // The style keeps some of the tab free around its caption.
        const int inset = design - tc->style()->subElementRect(QStyle::SE_TabBarTabText, &opt, tc).width();
        width = std::max(width, fm.horizontalAdvance(opt.text) + inset);
    }
    if (width != design)
        tc->setStyleSheet(tabStyle(width));
}

QAction *item(QMenu *menu, const char *name, const QString &caption, const QIcon &icon = {})
{
    auto *a = named(menu->addAction(icon, caption), name);
    a->setIconVisibleInMenu(!icon.isNull());
    return a;
}
} // namespace

void TerminalWindow::buildControls()
{
    resize(675, 526);
    setMinimumHeight(400);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Screen area: its caption, then the screen, the viewer and the quick-call
    // list, of which one is shown at a time.
    m_ui.screenPanel = named(new QWidget(this), "Panel1");
    auto *screenArea = new QVBoxLayout(m_ui.screenPanel);
    screenArea->setContentsMargins(0, 0, 0, 0);
    screenArea->setSpacing(0);
    m_ui.screenCaption = caption(m_ui.screenPanel, "Label2", kTerminalCaption,
                          palette().color(QPalette::Highlight).darker(150));
    screenArea->addWidget(m_ui.screenCaption);
    m_ui.screen = named(new Screen(m_ui.screenPanel), "Mterm");
    screenArea->addWidget(m_ui.screen, 1);
    m_ui.screen->installEventFilter(this);
    m_ui.viewer = named(new ViewerEdit(m_ui.screenPanel), "MViev");
    m_ui.viewer->setFont(fixedsysFont(Screen::FontHeight));
    m_ui.viewer->setLineWrapMode(QTextEdit::NoWrap);
    m_ui.viewer->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_ui.viewer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    {
        QPalette p = m_ui.viewer->palette();
        p.setColor(QPalette::Base, p.color(QPalette::ToolTipBase));
        m_ui.viewer->setPalette(p);
    }
    m_ui.viewer->hide();
    screenArea->addWidget(m_ui.viewer, 1);
    m_ui.quickList = named(new QListWidget(m_ui.screenPanel), "lbMac");
    m_ui.quickList->hide();
    screenArea->addWidget(m_ui.quickList, 1);
    root->addWidget(m_ui.screenPanel, 1);

    m_ui.splitter = named(new QFrame(this), "Splitter1");
    m_ui.splitter->setFixedHeight(3);
    root->addWidget(m_ui.splitter);

    // Command panel: its caption on top; the command line (or the quick-call
    // name box) under it is placed by hand, as the window lays it out.
    m_ui.commandPanel = named(new QFrame(this), "Panel2");
    static_cast<QFrame *>(m_ui.commandPanel)->setFrameStyle(QFrame::Panel | QFrame::Raised);
    static_cast<QFrame *>(m_ui.commandPanel)->setLineWidth(2);
    m_ui.commandPanel->setFixedHeight(46);
    m_ui.commandCaption = caption(m_ui.commandPanel, "Label1", kCommandCaption, QColor(0, 0, 160));
    m_ui.commandLine = named(new CommandEdit(m_ui.commandPanel), "edt");
    m_ui.quickName = named(new QLineEdit(m_ui.commandPanel), "edtMac");
    m_ui.quickName->hide();
    m_ui.progress = named(new QProgressBar(m_ui.commandPanel), "PB1");
    m_ui.progress->setRange(0, 100);
    m_ui.progress->setValue(0);
    m_ui.progress->setStyleSheet(QStringLiteral(
        "QProgressBar { background: black; color: white; text-align: center; }"
        "QProgressBar::chunk { background: navy; }"));
    m_ui.progress->hide();
    m_ui.commandPanel->installEventFilter(this);
    root->addWidget(m_ui.commandPanel);

    m_ui.statusBar = named(new StatusBar(this), "stBar");
    root->addWidget(m_ui.statusBar);

    // Tab row: the tabs at the bottom, the speed-button panel at its right.
    auto *tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(0, 0, 2, 1);
    tabRow->setSpacing(0);
    m_ui.tabs = named(new QTabBar(this), "TC");
    m_ui.tabs->setShape(QTabBar::RoundedSouth);
    m_ui.tabs->setDrawBase(false);
    m_ui.tabs->setExpanding(false);
    for (const char *t : {"Терминал", "Просмотр", "Редактор", "Мониторинг", "Справка"})
        m_ui.tabs->addTab(QString::fromUtf8(t));
    sizeTabs(m_ui.tabs);
    m_ui.tabs->setCurrentIndex(0);
    tabRow->addWidget(m_ui.tabs);
    tabRow->addStretch(1);
    m_ui.buttonPanel = named(new QWidget(this), "Panel3");
    m_ui.buttonPanel->setFixedSize(151, 22);
    struct Button { QToolButton **slot; const char *name; const char *tip; QIcon icon; int left; };
    const Button buttons[] = {
        {&m_ui.runButton, "spRun", "Run <F9>", icons::run(), 0},
        {&m_ui.contButton, "spCont", "Continue", icons::cont(), 24},
        {&m_ui.stopButton, "spStop", "Стоп <F8>", icons::stop(), 48},
        {&m_ui.newButton, "spNew", "New", icons::fresh(), 96},
        {&m_ui.uploadButton, "spLoad", "Загрузка файла", icons::load(), 120},
    };
    for (const Button &b : buttons) {
        auto *sp = named(new QToolButton(m_ui.buttonPanel), b.name);
        sp->setGeometry(b.left, 0, 23, 22);
        sp->setToolTip(QString::fromUtf8(b.tip));
        sp->setIcon(b.icon);
        sp->setAutoRaise(true);
        sp->setFocusPolicy(Qt::NoFocus);
        *b.slot = sp;
    }
    tabRow->addWidget(m_ui.buttonPanel);
    root->addLayout(tabRow);

    buildMenu();
}

void TerminalWindow::buildMenu()
{
    auto *pm = m_ui.terminalMenu = named(new QMenu(this), "PM_Trm");
    QMenu *set = pm->addMenu(icons::settings(), QStringLiteral("Установить"));
    set->menuAction()->setObjectName(QStringLiteral("pmSet"));
    item(set, "pmCommNom", QStringLiteral("Номер Comm порта"), icons::settings());
    item(set, "pmCommParam", QStringLiteral("Параметры Comm порта"), icons::settings());
    set->addSeparator();
    item(set, "pmSetDir", QStringLiteral("Директорию файлов *.bas"), icons::load());
    set->addSeparator();
    item(set, "pmPeriodMon", QStringLiteral("Период мониторинга"), icons::monitor());
    pm->addSeparator();
    item(pm, "pmVievFile", QStringLiteral("Просмотр"), icons::view());
    item(pm, "pmLoadFile", QStringLiteral("Загрузка"), icons::load());
    item(pm, "N7", QStringLiteral("Загрузка из  буфера"), icons::load());
    // Enabled only while an upload that ended early has lines left.
    item(pm, "pmResume", kResumeItem, icons::load())->setEnabled(false);
    pm->addSeparator();
    item(pm, "pmMon", QStringLiteral("Мониторинг"), icons::monitor());
    pm->addSeparator();
    item(pm, "pmStop", QStringLiteral("Стоп программы"), icons::stop());
    item(pm, "N4", QStringLiteral("Пуск програмы"), icons::run());
    item(pm, "pmBreak", QStringLiteral("Сигнал BREAK"), icons::stop());
    pm->addSeparator();
    QMenu *quick = pm->addMenu(icons::quick(), QStringLiteral("Быстрый вызов"));
    quick->setObjectName(QStringLiteral("QuickMenu"));
    quick->menuAction()->setObjectName(QStringLiteral("Quick"));
    for (int n = 0; n < 10; ++n) {
        QAction *qc = quick->addAction(icons::quick(), QString());
        qc->setObjectName(QStringLiteral("QC%1").arg(n));
        qc->setData(n); // the tag: which entry it calls
        qc->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + n)));
        qc->setShortcutContext(Qt::WidgetShortcut);
        qc->setVisible(false);
        m_ui.screen->addAction(qc); // the shortcuts act while the screen has the focus
    }
    item(pm, "QuickEditor", QStringLiteral("Редактор"), icons::quick());
    pm->addSeparator();
    item(pm, "SaveProgrAs", QStringLiteral("Сохранить программу как..."), icons::save());
    pm->addSeparator();
    item(pm, "N15", QStringLiteral("Просмотр переменных"), icons::monitor());

    auto *pv = m_ui.viewerMenu = named(new QMenu(this), "PM_Viev");
    item(pv, "pmViev_Close", QStringLiteral("Открыть файл"));
    m_ui.viewerUploadItem = item(pv, "pmViev_LoadFile", QStringLiteral("Загрузить"));
    pv->addSeparator()->setObjectName(QStringLiteral("N1"));
    item(pv, "N8", QStringLiteral("Отменить"));
    pv->addSeparator()->setObjectName(QStringLiteral("N11"));
    item(pv, "pmVievCopy", QStringLiteral("Копировать"));
    item(pv, "pmVievPaste", QStringLiteral("Вставить"));
    pv->addSeparator()->setObjectName(QStringLiteral("N14"));
    item(pv, "pmSelectAll", QStringLiteral("Выделить все"));
    auto *mac = m_ui.quickMenu = named(new QMenu(this), "pmMac");
    item(mac, "pmMacAdd", QStringLiteral("Добавить"), icons::quick());
    item(mac, "pmMacDel", QStringLiteral("Удалить"), icons::stop());
    mac->addSeparator();
    item(mac, "pmMacExit", QStringLiteral("Закрыть"));
    pm->addSeparator();
    // Checked while a log is written; choosing it again ends the log.
    item(pm, "pmLog", QStringLiteral("Журнал сеанса..."), icons::save())->setCheckable(true);
    // The screen's own commands; their keys act through the window's
    // screen tools, the menu only shows them.
    pm->addSeparator();
    item(pm, "pmScreenCopy", QStringLiteral("Копировать"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    item(pm, "pmScreenClear", QStringLiteral("Очистить экран"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    item(pm, "pmScreenTimes", QStringLiteral("Время строк"))->setCheckable(true);
    item(pm, "pmScreenHex", QStringLiteral("Шестнадцатеричный вид"))->setCheckable(true);
    for (const char *name : {"pmScreenCopy", "pmScreenClear"})
        pm->findChild<QAction *>(QString::fromLatin1(name))->setShortcutContext(Qt::WidgetShortcut);
}
