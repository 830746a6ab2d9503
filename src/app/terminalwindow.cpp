#include "terminalwindow.h"
#include "appcontext.h"
#include "icons.h"
#include "screentools.h"
#include "settings.h"
#include "views.h"
#include "windowkeys.h"
#include "ui/variablebrowser.h"
#include "loader/quickcalls.h"
#include "loader/uploader.h"
#include "loader/uploadsources.h"
#include "ui/fonts.h"
#include "ui/portcommands.h"
#include "ui/commandedit.h"
#include "terminal/commandhistory.h"
#include "terminal/commandline.h"
#include "ui/receivepath.h"
#include "ui/screen.h"
#include "controller/session.h"
#include "terminal/sessionlog.h"
#include "ui/statusbar.h"
#include "viewer/listing.h"
#include "viewer/viewer.h"
#include "ui/vieweredit.h"
#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWheelEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <utility>

namespace {
const QString kEraseProgramQuestion = QStringLiteral("Стереть программу в контроллере?");

// The window's size at a first start where the screen has room for it.
constexpr QSize kDesignSize(675, 526);
} // namespace

TerminalWindow::TerminalWindow(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("FTerminal"));
    m_ui.window = this;
    buildControls();

    Dialogs &d = m_ctx.dialogs;
    m_views = std::make_unique<Views>(m_ui);
    m_session = std::make_unique<ControllerSession>(m_ctx.port);
    m_receive = std::make_unique<ReceivePath>(*m_session, *m_ui.screen);
    m_uploader = std::make_unique<Uploader>(*m_session, *m_views, *m_views);
    m_sources = std::make_unique<UploadSources>(*m_session, *m_uploader, d, m_ctx.openDialog, *m_views,
                                                *m_views, []() -> std::optional<QString> {
                                                    QClipboard *clipboard = QGuiApplication::clipboard();
                                                    const QMimeData *data = clipboard->mimeData();
                                                    if (!data || !data->hasText())
                                                        return std::nullopt;
                                                    return clipboard->text();
                                                });
    m_commandLine = std::make_unique<CommandLine>(
        *m_session, d, *m_ui.commandLine, *m_views,
        CommandLineActions{
            [this] { m_viewer->showHelpFromCommandLine(); },
            [this] { m_sources->uploadFromOpenDialog(); },
            // At the command line, where the key was pressed; the menu
            // moves up by itself where there is no room under it.
            [this] { openPopup(m_ui.commandLine->mapToGlobal(QPoint(0, 0))); },
            [this] { return m_uploader->stop(); },
        });
    m_quick = std::make_unique<QuickCalls>(m_ctx.paths.kbm, *m_sources, d, m_ctx.openDialog, *m_views,
                                           *m_views, *m_views);
    m_port = std::make_unique<PortCommands>(m_ctx.settings, m_ctx.port, d, m_ctx.openDialog, *m_views,
                                            *m_views, this, m_ctx.presentPorts);
    m_viewer = std::make_unique<Viewer>(*m_session, *m_sources, d, m_ctx.openDialog, *m_views, *m_views,
                                        *m_views, m_ctx.paths.hlp);
    m_listing = std::make_unique<ProgramListing>(m_ctx.settings, *m_session, d, *m_views, *m_views);
    m_log = std::make_unique<SessionLog>(m_ctx.settings, *m_session, d, *m_views, *m_views);
    m_screenTools = new ScreenTools(m_ui, m_ctx.settings);
    m_keys = new WindowKeys(this, keyTable());
    wire();
    readFiles();
}

TerminalWindow::~TerminalWindow()
{
    // The form no longer takes dropped files.
    setAcceptDrops(false);
    delete m_keys;
    m_keys = nullptr;
    delete m_screenTools;
    m_screenTools = nullptr;
}

VariableBrowser &TerminalWindow::browser()
{
    // Made when first opened: a start that does not need it does not pay
    // for its controls.
    if (!m_browser) {
        m_browser = std::make_unique<VariableBrowser>(m_ctx.settings, *m_session, m_ctx.dialogs, this);
        m_browser->setWindowIcon(icons::monitor());
    }
    return *m_browser;
}

QAction *TerminalWindow::menuItem(const QString &name) const
{
    if (QAction *a = m_ui.terminalMenu->findChild<QAction *>(name))
        return a;
    return m_ui.viewerMenu->findChild<QAction *>(name);
}

void TerminalWindow::wire()
{
    Dialogs &d = m_ctx.dialogs;
    // A click on a line puts it into the command line; the screen keeps no
    // selection of it.
    connect(m_ui.screen, &Screen::lineClicked, this,
            [this, &d](const QString &line) { d.guard([&] { m_commandLine->takeScreenLine(line); }); });
    m_ui.screen->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_ui.screen, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { openPopup(m_ui.screen->viewport()->mapToGlobal(p)); });
    connect(&m_ui.commandLine->keyReleases(), &OwnKeyReleases::released, this,
            [this, &d](int key, Qt::KeyboardModifiers mods, bool *handled) {
                d.guard([&] { *handled = m_commandLine->keyReleased(key, mods); });
            });
    connect(m_ui.tabs, &QTabBar::currentChanged, this,
            [this, &d](int i) { d.guard([&] { onTabChanged(i); }); });

    CommandLine *cl = m_commandLine.get();
    connect(m_ui.runButton, &QToolButton::clicked, this, d.guarded([cl] { cl->sendRun(); }));
    connect(m_ui.contButton, &QToolButton::clicked, this, d.guarded([cl] { cl->sendCont(); }));
    connect(m_ui.stopButton, &QToolButton::clicked, this, d.guarded([cl] { cl->stop(); }));
    // One click would erase the controller's program; `new` typed by hand
    // is the operator's own words and is not asked.
    connect(m_ui.newButton, &QToolButton::clicked, this, d.guarded([cl, &d] {
        if (d.question(kEraseProgramQuestion))
            cl->sendNew();
    }));
    connect(m_ui.commandLine, &CommandEdit::editRefused, this,
            [this](const QString &why) { m_views->setStatus(why); });
    connect(m_ui.commandLine, &CommandEdit::linesPasted, this,
            [this, &d](const QString &text) { d.guard([&] { uploadPastedLines(text); }); });
    connect(m_ui.uploadButton, &QToolButton::clicked, this,
            d.guarded([this] { m_sources->uploadFromOpenDialog(); }));

    const MenuItems &mi = m_ui.items;
    auto onItem = [this, &d](QAction *item, std::function<void()> f) {
        connect(item, &QAction::triggered, this, d.guarded(std::move(f)));
    };
    onItem(mi.portNumber, [this] { m_port->choosePortNumber(); });
    onItem(mi.lineParams, [this] { m_port->chooseLineParameters(); });
    onItem(mi.programFolder, [this] { m_port->chooseProgramFolder(); });
    onItem(mi.breakSignal, [this] { m_port->sendBreakSignal(); });
    onItem(mi.upload, [this] { m_sources->uploadFromOpenDialog(); });
    onItem(mi.uploadClipboard, [this] { m_sources->uploadFromClipboard(); });
    onItem(mi.saveProgram, [this] { m_listing->saveProgramAs(); });
    onItem(mi.monitor, [this] { openVariableBrowser(); });
    // From the menu the speed buttons go, as from the tab.
    onItem(mi.variables, [this] {
        m_views->hideSpeedButtons();
        openVariableBrowser();
    });
    onItem(mi.resume, [this] { m_sources->resumeUpload(); });
    onItem(mi.stop, [cl] { cl->stop(); });
    onItem(mi.run, [cl] { cl->sendRun(); });
    // Nothing uses the period (the setting is still read and written): the
    // item shows it is there but offers nothing.
    mi.monitorPeriod->setEnabled(false);
    onItem(mi.log, [this] {
        m_log->toggleLogging();
        // The item checks itself when chosen; a cancelled dialog starts nothing.
        m_ui.items.log->setChecked(m_log->active());
    });
    onItem(mi.zoomIn, [this] { setZoom(WindowPlace::zoomedIn(zoom())); });
    onItem(mi.zoomOut, [this] { setZoom(WindowPlace::zoomedOut(zoom())); });
    onItem(mi.zoomReset, [this] { setZoom(100); });
    ScreenTools *st = m_screenTools;
    onItem(mi.screenCopy, [st] { st->copy(); });
    onItem(mi.screenClear, [st] { st->clearScreen(); });
    onItem(mi.screenTimes, [this, st] { st->setShowTimes(m_ui.items.screenTimes->isChecked()); });
    onItem(mi.screenHex, [this, st] { st->setHexView(m_ui.items.screenHex->isChecked()); });
    m_uploader->setOnResumable([this](bool on) { m_ui.items.resume->setEnabled(on); });
    wireViewerAndQuickCalls();
}

void TerminalWindow::wireViewerAndQuickCalls()
{
    Dialogs &d = m_ctx.dialogs;
    const MenuItems &mi = m_ui.items;
    auto onItem = [this, &d](QAction *item, std::function<void()> f) {
        connect(item, &QAction::triggered, this, d.guarded(std::move(f)));
    };
    ViewerEdit *viewer = m_ui.viewer;
    QMenu *viewerMenu = m_ui.viewerMenu;
    onItem(mi.viewFile, [this] { m_viewer->showViewer(); });
    onItem(mi.openFile, [this] { m_viewer->openAnotherFile(); });
    onItem(mi.viewerUpload, [this] { m_viewer->uploadViewerText(); });
    onItem(mi.undo, [viewer] { viewer->undo(); });
    onItem(mi.copy, [viewer] { viewer->copy(); });
    onItem(mi.paste, [viewer] { viewer->paste(); });
    onItem(mi.selectAll, [viewer] { viewer->selectAll(); });
    viewer->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(viewer, &QWidget::customContextMenuRequested, this,
            [viewerMenu, viewer](const QPoint &p) { viewerMenu->popup(viewer->viewport()->mapToGlobal(p)); });
    connect(&viewer->keyReleases(), &OwnKeyReleases::released, this,
            [this, &d](int key, Qt::KeyboardModifiers, bool *handled) {
                d.guard([&] { *handled = m_viewer->keyReleased(key); });
            });

    // The quick-call list: the submenu filled as the menu opens, its items,
    // the editor view and the list's own menu.
    QuickCalls *qc = m_quick.get();
    connect(m_ui.terminalMenu, &QMenu::aboutToShow, this, d.guarded([qc] { qc->updateMenuItems(); }));
    for (int n = 0; n < 10; ++n)
        onItem(mi.quickCalls[n], [qc, n] { qc->uploadQuickCall(n); });
    onItem(mi.quickEditor, [this] { m_views->showQuickEditorMode(); });
    onItem(mi.quickAdd, [qc] { qc->addEntry(); });
    onItem(mi.quickRemove, [qc] { qc->removeSelected(); });
    onItem(mi.quickLeave, [qc] { qc->leaveEditor(); });
    m_ui.quickList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_ui.quickList, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        m_ui.quickMenu->popup(m_ui.quickList->viewport()->mapToGlobal(p));
    });
    using Foreign = OwnKeyReleases::Foreign;
    connect(new OwnKeyReleases(m_ui.quickName, Foreign::PassOn), &OwnKeyReleases::released, this,
            [qc, &d](int key, Qt::KeyboardModifiers, bool *handled) {
                d.guard([&] { *handled = qc->nameKeyReleased(key); });
            });
    connect(new OwnKeyReleases(m_ui.quickList, Foreign::PassOn), &OwnKeyReleases::released, this,
            [qc, &d](int key, Qt::KeyboardModifiers, bool *handled) {
                d.guard([&] { *handled = qc->listKeyReleased(key); });
            });
}

void TerminalWindow::openPopup(const QPoint &globalPos)
{
    if (m_ui.terminalMenu->isEnabled())
        m_ui.terminalMenu->popup(globalPos);
}

void TerminalWindow::readFiles()
{
    setWindowTitle(kMainTitle);
    m_settingsUnread = readSettings(m_ctx.paths, m_ctx.port, m_ctx.settings, m_ctx.openDialog, &m_place);
    setZoom(m_place.zoom);
    resize(kDesignSize.expandedTo(minimumSizeHint()));
    m_screenTools->applySettings();
    m_ui.commandLine->setHistory(
        commandhistory::read(commandhistory::pathBeside(m_ctx.paths.ini), CommandEdit::HistorySize));
    m_quick->readFile();
    setAcceptDrops(true);
}

void TerminalWindow::showInPlace()
{
    QList<QRect> screens;
    if (const QScreen *primary = QGuiApplication::primaryScreen())
        screens << primary->availableGeometry();
    for (const QScreen *s : QGuiApplication::screens())
        if (s != QGuiApplication::primaryScreen())
            screens << s->availableGeometry();
    // Room for the frame the window manager puts around the window.
    const QSize frame = frameGeometry().size() - size();
    for (QRect &r : screens)
        r.adjust(0, 0, -frame.width(), -frame.height());
    const QRect r = placeWindow(m_place.geometry, kDesignSize.expandedTo(minimumSizeHint()),
                                minimumSizeHint(), screens);
    // A size cut to fit this screen (a larger scale, a smaller monitor) is
    // not the operator's: unless they resize, the stored one is kept.
    if (m_place.geometry.isValid() && r.size() != m_place.geometry.size())
        m_fitted = {m_place.geometry.size(), r.size()};
    resize(r.size());
    move(r.topLeft());
    if (m_place.maximized)
        showMaximized();
    else
        show();
    m_placed = true;
}

void TerminalWindow::setZoom(int percent)
{
    m_place.zoom = std::clamp(percent, WindowPlace::kLeastZoom, WindowPlace::kMostZoom);
    auto scaled = [this](int pixels) { return std::max(6, (pixels * m_place.zoom + 50) / 100); };
    m_ui.screen->setFont(fixedsysFont(scaled(Screen::FontHeight)));
    m_ui.viewer->setFont(fixedsysFont(scaled(Screen::FontHeight)));
    m_ui.commandLine->setFont(fixedsysFont(scaled(CommandEdit::FontHeight)));
    m_ui.items.zoomIn->setEnabled(m_place.zoom < WindowPlace::kMostZoom);
    m_ui.items.zoomOut->setEnabled(m_place.zoom > WindowPlace::kLeastZoom);
    applyLook();
}

void TerminalWindow::onActivated()
{
    if (m_ui.commandLine->isEnabled() && m_ui.commandLine->isVisible())
        m_ui.commandLine->setFocus();
    // A file shown in the viewer (handed over by a second start, say): its
    // keys, Esc and F2, work without a click first.
    else
        m_views->focusViewer();
    // A failure is told by the port commands, which hear every one.
    if (!std::exchange(m_activatedOnce, true))
        m_ctx.port.open();
}

void TerminalWindow::writeFiles()
{
    QString reason;
    // The values in force are the defaults, not what the file holds:
    // written back they would wipe it out.
    if (!m_settingsUnread.isEmpty())
        reason = QStringLiteral("при запуске его не удалось прочитать (%1), настройки из него не "
                                "действовали, и он оставлен как был")
                     .arg(m_settingsUnread);
    if (m_placed) {
        m_place.maximized = isMaximized();
        m_place.geometry = m_place.maximized ? normalGeometry() : geometry();
        // Without a window manager nothing holds the window to its minimum.
        m_place.geometry.setSize(m_place.geometry.size().expandedTo(minimumSize()));
        if (m_fitted && m_place.geometry.size() == m_fitted->second)
            m_place.geometry.setSize(m_fitted->first);
    }
    if (!reason.isEmpty() || !writeSettings(m_ctx.paths, m_ctx.port, m_ctx.settings, &reason, &m_place)) {
        const QString text =
            QStringLiteral("Не удалось записать файл настроек %1:\n%2").arg(m_ctx.paths.ini, reason);
        if (m_endingSession)
            tellOnEnd(text);
        else
            m_ctx.dialogs.message(text);
    }
    writeHistory();
    if (!m_endingSession) {
        m_quick->writeFile();
        return;
    }
    QString failure;
    if (!m_quick->writeFile(&failure))
        tellOnEnd(failure);
}

void TerminalWindow::tellOnEnd(const QString &text)
{
    // Nobody may be at the screen, and the system waits only so long: the
    // box would hold the end up until the process is killed.
    m_endFailed = true;
    const QByteArray line = "ostrelk: " + text.toLocal8Bit().replace('\n', ' ') + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

void TerminalWindow::onTabChanged(int index)
{
    switch (index) {
    case 0: showTerminal(); break;
    case 1:
        m_viewer->showViewer();
        // Hidden again when the open dialog was cancelled.
        m_views->focusViewer();
        break;
    case 2: m_views->showQuickEditorMode(); break;
    case 3:
        m_views->hideSpeedButtons();
        openVariableBrowser();
        break;
    case 4: m_viewer->showHelpFromTab(); break;
    default: break;
    }
}

void TerminalWindow::openVariableBrowser()
{
    browser().open();
    m_views->showTerminal();
}

void TerminalWindow::showTerminal()
{
    m_views->showTerminalMode();
}

bool TerminalWindow::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate)
        onActivated();
    return QWidget::event(e);
}

bool TerminalWindow::eventFilter(QObject *watched, QEvent *e)
{
    // Ctrl and the wheel over the screen zoom, as in a browser.
    if (e->type() == QEvent::Wheel && watched == m_ui.screen->viewport()) {
        const auto *w = static_cast<QWheelEvent *>(e);
        if (w->modifiers() & Qt::ControlModifier) {
            const int dy = w->angleDelta().y();
            if (dy != 0)
                setZoom(dy > 0 ? WindowPlace::zoomedIn(zoom()) : WindowPlace::zoomedOut(zoom()));
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void TerminalWindow::changeEvent(QEvent *e)
{
    // A new desktop theme or font: the colours and heights follow it.
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange || e->type() == QEvent::FontChange)
        applyLook();
    QWidget::changeEvent(e);
}

void TerminalWindow::closeEvent(QCloseEvent *e)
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
    QString logFailure;
    m_log->stop(m_endingSession ? &logFailure : nullptr);
    if (!logFailure.isEmpty())
        tellOnEnd(logFailure);
    m_ctx.dialogs.guard([this] { writeFiles(); });
    e->accept();
}

bool TerminalWindow::endSession()
{
    if (std::exchange(m_endingSession, true))
        return !m_endFailed;
    close();
    return !m_endFailed;
}

void TerminalWindow::dragEnterEvent(QDragEnterEvent *e)
{
    if (e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void TerminalWindow::dropEvent(QDropEvent *e)
{
    QStringList files;
    for (const QUrl &u : e->mimeData()->urls())
        if (u.isLocalFile())
            files << u.toLocalFile();
    e->acceptProposedAction();
    if (!files.isEmpty())
        m_ctx.dialogs.guard([this, files] { m_sources->uploadDropped(files); });
}
