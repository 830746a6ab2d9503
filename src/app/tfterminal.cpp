/*
 * Runs the main window of a terminal that talks to a controller through a port. The constructor
 * builds a chain of collaborators over the shared AppContext, wire() joins widgets, menu items and
 * keys to them, and FormCreate loads the settings and the quick calls. After that the window
 * mostly forwards: a click, key or dropped file goes through the dialogs' guard to the
 * collaborator in charge, and Views changes what is shown. The port is opened on the first
 * activation, not at construction. Closing ends running work first and saves the settings last.
 */
#include "tfterminal.h"
#include "appcontext.h"
#include "icons.h"
#include "settings.h"
#include "views.h"
#include "windowkeys.h"
#include "browser/tfbrowser.h"
#include "loader/quickcalls.h"
#include "loader/uploader.h"
#include "loader/uploadsources.h"
#include "platform/errors.h"
#include "port/portcommands.h"
#include "terminal/commandedit.h"
#include "terminal/commandline.h"
#include "terminal/linesender.h"
#include "terminal/receivepath.h"
#include "terminal/screen.h"
#include "terminal/session.h"
#include "terminal/sessionlog.h"
#include "terminal/statusbar.h"
#include "viewer/listing.h"
#include "viewer/viewer.h"
#include "viewer/vieweredit.h"
#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <utility>

namespace {
// Goes with the cases 0 to 4 of TCChange and sets the minimum width in FormCreate, so a tab added
// or removed must change all of them.
constexpr int kTabCount = 5;
} // namespace

// The order of construction matters: each collaborator takes references to ones made before it, so
// the session comes before its users, the uploader before m_sources, and m_sources before m_quick.
// wire() runs when all of them exist.
TFTerminal::TFTerminal(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("FTerminal"));
    m_ui.form = this;
    buildControls();

    auto &st = m_ctx.state;
    // A reference to the context's object, not a local copy, so the lambdas below may capture it
    // with &d and still use it after the constructor has returned.
    Dialogs &d = m_ctx.dialogs;
    m_views = std::make_unique<Views>(m_ui);
    m_session = std::make_unique<ControllerSession>(m_ctx.Comm, *m_views);
    m_receive = std::make_unique<ReceivePath>(st, *m_session, *m_ui.Mterm);
    m_sender = std::make_unique<LineSender>(*m_session, *m_views, *m_ui.edt);
    // The actions capture this and read m_viewer and m_sources only when called. That is why they
    // can be passed here, before those two members are made, but they must not be called during
    // construction.
    m_commandLine = std::make_unique<CommandLine>(
        st, *m_session, *m_sender, d, *m_ui.edt, *m_views,
        CommandLineActions{
            [this] { m_viewer->showHelpFromCommandLine(); },
            [this] { m_sources->pmLoadFileClick(); },
            [this] { openPopup(frameGeometry().topLeft() + QPoint(50, 150)); },
        });
    // Views goes in more than once because it implements several narrow interfaces, and each
    // parameter takes one of them.
    m_uploader = std::make_unique<Uploader>(st, *m_session, *m_views, *m_views, d);
    m_sources = std::make_unique<UploadSources>(st, *m_session, *m_uploader, d, m_ctx.OP, *m_views,
                                                *m_views);
    m_quick = std::make_unique<QuickCalls>(
        st, m_ctx.paths.kbm, *m_sources, d, m_ctx.OP, *m_views,
        QuickControls{this, m_ui.lbMac, m_ui.edtMac, m_ui.pmMac, menuItem(QStringLiteral("Quick"))->menu()});
    m_port = std::make_unique<PortCommands>(st, m_ctx.Comm, d, m_ctx.OP, *m_views, *m_views, this,
                                            m_ctx.presentPorts);
    m_viewer = std::make_unique<Viewer>(st, *m_session, *m_uploader, d, m_ctx.OP, *m_views, *m_views,
                                        *m_views, m_ctx.paths.hlp);
    m_listing = std::make_unique<ProgramListing>(st, *m_session, *m_sender, d, *m_views, *m_views);
    m_log = std::make_unique<SessionLog>(st, *m_session, d, *m_views, *m_views);
    // Held by a bare pointer and deleted in the destructor. Its actions use m_commandLine, m_quick
    // and m_views.
    m_keys = new WindowKeys(this, WindowKeyActions{
        [this] { return m_ctx.state.Loading; },
        [this] { m_commandLine->spStopClick(); },
        [this, &d] { d.guard([this] { m_commandLine->breakSequence(); }); },
        [this, &d](int n) { d.guard([this, n] { m_quick->QC0Click(n); }); },
        // From the terminal view only, the command line included, where the
        // operator mostly is. During an upload the call itself is refused
        // and says so.
        [this](QWidget *w) { return m_views->isBusy() || m_views->inTerminalView(w); },
    });
    wire();
    FormCreate();
}

TFTerminal::~TFTerminal()
{
    // The form no longer takes dropped files.
    setAcceptDrops(false);
    // The handler set in wire() captures this, and the port object belongs to the context, so the
    // handler must be gone before the window is.
    m_ctx.Comm.setOnFatalError({});
    // Deleted in the destructor's body, so before the members its actions call into are destroyed.
    delete m_keys;
    m_keys = nullptr;
}

TFBrowser &TFTerminal::browser()
{
    // Made when first opened: a start that does not need it does not pay
    // for its controls.
    if (!m_browser) {
        // The window is the parent, yet the smart pointer owns the browser: members are destroyed
        // before the QWidget base, so the browser has left the list of children by the time the
        // base deletes them.
        m_browser = std::make_unique<TFBrowser>(m_ctx.state, *m_session, *m_sender, *m_ui.Mterm,
                                                m_ctx.dialogs, this);
        m_browser->setWindowIcon(icons::monitor());
    }
    return *m_browser;
}

// The terminal menu is searched first and wins if both menus hold the name. The result is null
// when neither does, and callers use it untested, so a renamed action must be renamed in the calls
// here too.
QAction *TFTerminal::menuItem(const QString &name) const
{
    if (QAction *a = m_ui.PM_Trm->findChild<QAction *>(name))
        return a;
    return m_ui.PM_Viev->findChild<QAction *>(name);
}

// To be called once: a second call would connect everything again, and one click would then run
// its command twice.
void TFTerminal::wire()
{
    Dialogs &d = m_ctx.dialogs;
    m_ctx.Comm.setOnFatalError([this](TnrComm *s, quint32 code, quint32 detail, const QString &msg,
                                      bool &raise) { m_port->CommFatalError(s, code, detail, msg, raise); });

    connect(m_ui.Mterm, &QListWidget::itemClicked, this,
            d.guarded([this] { m_commandLine->MtermClick(*m_ui.Mterm); }));
    m_ui.Mterm->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_ui.Mterm, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { openPopup(m_ui.Mterm->viewport()->mapToGlobal(p)); });
    connect(m_ui.edt, &CommandEdit::keyReleased, this,
            [this, &d](int key, Qt::KeyboardModifiers mods, bool *handled) {
                // The inner lambda captures by reference, so guard has to run it before returning.
                // If EdtKeyUp throws, *handled keeps the value the sender gave it.
                d.guard([&] { *handled = m_commandLine->EdtKeyUp(key, mods); });
            });
    connect(m_ui.TC, &QTabBar::currentChanged, this, [this, &d](int i) { d.guard([&] { TCChange(i); }); });

    // The connections keep this bare pointer, so m_commandLine must not be replaced while they
    // live. The same holds for qc below.
    CommandLine *cl = m_commandLine.get();
    connect(m_ui.spRun, &QToolButton::clicked, this, d.guarded([cl] { cl->spRunClick(); }));
    connect(m_ui.spCont, &QToolButton::clicked, this, d.guarded([cl] { cl->spContClick(); }));
    connect(m_ui.spStop, &QToolButton::clicked, this, d.guarded([cl] { cl->spStopClick(); }));
    connect(m_ui.spNew, &QToolButton::clicked, this, d.guarded([cl] { cl->spNewClick(); }));
    connect(m_ui.spLoad, &QToolButton::clicked, this, d.guarded([this] { m_sources->pmLoadFileClick(); }));

    auto onItem = [this, &d](const char *name, std::function<void()> f) {
        connect(menuItem(QString::fromLatin1(name)), &QAction::triggered, this, d.guarded(std::move(f)));
    };
    onItem("pmCommNom", [this] { m_port->pmCommNomClick(); });
    onItem("pmCommParam", [this] { m_port->pmCommParamClick(); });
    onItem("pmSetDir", [this] { m_port->pmSetDirClick(); });
    onItem("pmBreak", [this] { m_port->pmBreakClick(); });
    onItem("pmLoadFile", [this] { m_sources->pmLoadFileClick(); });
    onItem("N7", [this] { m_sources->N7Click(); });
    onItem("pmVievFile", [this] { m_viewer->pmVievFileClick(); });
    onItem("SaveProgrAs", [this] { m_listing->SaveProgrAsClick(); });

    QTextEdit *viewer = m_ui.MViev;
    onItem("pmViev_Close", [this] { m_viewer->pmViev_CloseClick(); });
    onItem("pmViev_LoadFile", [this] { m_viewer->pmViev_LoadFileClick(); });
    onItem("N8", [viewer] { viewer->undo(); });
    onItem("pmVievCopy", [viewer] { viewer->copy(); });
    onItem("pmVievPaste", [viewer] { viewer->paste(); });
    onItem("pmSelectAll", [viewer] { viewer->selectAll(); });
    viewer->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(viewer, &QWidget::customContextMenuRequested, this,
            [this, viewer](const QPoint &p) { m_ui.PM_Viev->popup(viewer->viewport()->mapToGlobal(p)); });
    // The cast is not checked at run time: the control behind MViev must really be created as a
    // ViewerEdit.
    connect(static_cast<ViewerEdit *>(viewer), &ViewerEdit::keyReleased, this,
            [this, &d](int key, Qt::KeyboardModifiers, bool *handled) {
                d.guard([&] { *handled = m_viewer->MVievKeyUp(key); });
            });
    onItem("pmMon", [this] { pmMonClick(); });
    onItem("N15", [this] { N15Click(); });

    // The quick-call list: the submenu filled as the menu opens, its items,
    // the editor view and the list's own menu.
    QuickCalls *qc = m_quick.get();
    connect(m_ui.PM_Trm, &QMenu::aboutToShow, this, d.guarded([qc] { qc->QuickMeasureItem(); }));
    for (int n = 0; n < 10; ++n) {
        QAction *item = menuItem(QStringLiteral("QC%1").arg(n));
        // The call number comes from the action's data, not from n. An action without data would
        // read as 0 and run the first call.
        connect(item, &QAction::triggered, this, d.guarded([qc, item] { qc->QC0Click(item->data().toInt()); }));
    }
    onItem("QuickEditor", [this] { QuickEditorClick(); });
    auto onMacItem = [this, &d](const char *name, std::function<void()> f) {
        QAction *a = m_ui.pmMac->findChild<QAction *>(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, d.guarded(std::move(f)));
    };
    onMacItem("pmMacAdd", [qc] { qc->pmMacAddClick(); });
    onMacItem("pmMacDel", [qc] { qc->pmMacDelClick(); });
    onMacItem("pmMacExit", [qc] { qc->pmMacExitClick(); });
    m_ui.lbMac->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_ui.lbMac, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { m_ui.pmMac->popup(m_ui.lbMac->viewport()->mapToGlobal(p)); });
    onItem("pmResume", [this] { m_sources->pmResumeClick(); });
    onItem("pmLog", [this] {
        m_log->pmLogClick();
        // The item checks itself when chosen; a cancelled dialog starts nothing.
        menuItem(QStringLiteral("pmLog"))->setChecked(m_log->active());
    });
    m_uploader->setOnResumable([this](bool on) { menuItem(QStringLiteral("pmResume"))->setEnabled(on); });
}

void TFTerminal::openPopup(const QPoint &globalPos)
{
    if (m_ui.PM_Trm->isEnabled())
        m_ui.PM_Trm->popup(globalPos);
}

// Without a token nothing is sent and the result is false. The token is kept until the send has
// returned.
bool TFTerminal::SendOneStr(const QByteArray &S, bool SendCr, bool WaitPrompt, bool CheckEcho)
{
    const auto token = m_session->take(ControllerSession::Holder::Command);
    return token && m_sender->SendOneStr(token, S, SendCr, WaitPrompt, CheckEcho);
}

void TFTerminal::FormCreate()
{
    setWindowTitle(kMainTitle);
    readSettings(m_ctx.paths, m_ctx.Comm, m_ctx.state, m_ctx.OP);
    // The tabs are as wide as their captions need with the installed fonts.
    setMinimumWidth(kTabCount * m_ui.TC->tabRect(0).width() + m_ui.Panel3->width() + 25);
    m_quick->readFile();
    setAcceptDrops(true);
    m_views->layoutCommandLine();
}

void TFTerminal::computeScreenLines()
{
    // Whole rows only, as the division drops the rest: were FontHeight 15, heights of 400 and 419
    // would both give 20.
    m_ctx.state.ScreenLines = quint16(m_ui.Mterm->height() / (Screen::FontHeight + 5));
}

void TFTerminal::FormActivate()
{
    m_views->layoutCommandLine();
    // The command line is disabled during an upload and hidden in the quick-call editor; the focus
    // then stays where it is.
    if (m_ui.edt->isEnabled() && m_ui.edt->isVisible())
        m_ui.edt->setFocus();
    std::exception_ptr openFailure;
    if (m_tag == 0) {
        // Set before the attempt, so a port that fails to open is not tried again at each later
        // activation.
        m_tag = 1;
        try {
            m_ctx.Comm.setActive(true);
        } catch (const ECommError &) {
            // Held back so that the screen's line count is still computed, then thrown again for
            // the guard in event() to handle.
            openFailure = std::current_exception();
        }
    }
    computeScreenLines();
    if (openFailure)
        std::rethrow_exception(openFailure);
}

void TFTerminal::FormCanResize()
{
    computeScreenLines();
    m_receive->trimScreen();
}

// A failed settings write is reported and does not stop the quick calls from being written.
void TFTerminal::FormClose()
{
    QString reason;
    if (!writeSettings(m_ctx.paths, m_ctx.Comm, m_ctx.state, &reason))
        m_ctx.dialogs.message(QStringLiteral("Не удалось записать файл настроек %1:\n%2")
                                  .arg(m_ctx.paths.ini, reason));
    m_quick->writeFile();
}

void TFTerminal::TCChange(int index)
{
    switch (index) {
    case 0: ShowTerminalMode(); break;
    case 1:
        m_viewer->pmVievFileClick();
        // Hidden again when the open dialog was cancelled.
        m_views->focusViewer();
        break;
    case 2: QuickEditorClick(); break;
    case 3:
        m_views->hideSpeedButtons();
        pmMonClick();
        break;
    case 4: m_viewer->ShowHelpMode(); break;
    default: break;
    }
}

// showTerminal selects tab 0 and shows the speed buttons again, so the browser's tab does not stay
// selected and the hiding done by the callers lasts only until open() returns.
void TFTerminal::pmMonClick()
{
    browser().open();
    m_views->showTerminal();
}

void TFTerminal::N15Click()
{
    m_views->hideSpeedButtons();
    pmMonClick();
}

void TFTerminal::QuickEditorClick()
{
    m_views->ShowQuickEditorMode();
}

void TFTerminal::ShowTerminalMode()
{
    m_views->ShowTerminalMode();
}

bool TFTerminal::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate)
        m_ctx.dialogs.guard([this] { FormActivate(); });
    return QWidget::event(e);
}

// Resizes of the screen before the first activation are skipped, as FormActivate computes the line
// count itself. The event always goes on to the base class, so nothing is swallowed here.
bool TFTerminal::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::Resize) {
        if (watched == m_ui.Panel2)
            m_views->layoutCommandLine();
        else if (watched == m_ui.Mterm && m_tag != 0)
            FormCanResize();
    }
    return QWidget::eventFilter(watched, e);
}

// The flag is tested twice because endSession can run while the question is open. A refusal
// returns before anything is stopped, so the upload goes on untouched.
void TFTerminal::closeEvent(QCloseEvent *e)
{
    // Left running, an upload would go on typing into the controller from
    // a process without a window, holding the port.
    // An end asked for by the system while the question is up counts as Yes.
    if (m_uploader->running() && !m_endingSession && !m_ctx.dialogs.question(kCloseDuringUpload)
        && !m_endingSession) {
        e->ignore();
        return;
    }
    // Whatever waits for the controller ends now and sends nothing more.
    if (m_session->busy())
        m_session->shutdown();
    // Nothing is left to come back to: no port to wait for, no lines to
    // resume, no log to write.
    m_port->windowClosing();
    m_uploader->dropLeftLines();
    m_log->stop();
    m_ctx.dialogs.guard([this] { FormClose(); });
    e->accept();
}

void TFTerminal::endSession()
{
    // exchange sets the flag and returns its old value, so only the first call reaches close(),
    // and closeEvent then asks nothing.
    if (std::exchange(m_endingSession, true))
        return;
    close();
}

void TFTerminal::dragEnterEvent(QDragEnterEvent *e)
{
    // Any link is welcome at this point; dropEvent keeps the local files, so dropping a web
    // address alone loads nothing.
    if (e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void TFTerminal::dropEvent(QDropEvent *e)
{
    QStringList files;
    for (const QUrl &u : e->mimeData()->urls())
        if (u.isLocalFile())
            files << u.toLocalFile();
    e->acceptProposedAction();
    if (!files.isEmpty())
        m_ctx.dialogs.guard([this, files] { m_sources->WMDropFiles(files); });
}
