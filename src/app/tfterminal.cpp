#include "tfterminal.h"
#include "appcontext.h"
#include "settings.h"
#include "views.h"
#include "windowkeys.h"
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
#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>

namespace {
constexpr int kTabCount = 5;
} // namespace

TFTerminal::TFTerminal(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("FTerminal"));
    m_ui.form = this;
    buildControls();

    auto &st = m_ctx.state;
    Dialogs &d = m_ctx.dialogs;
    m_views = std::make_unique<Views>(m_ui);
    m_session = std::make_unique<ControllerSession>(m_ctx.Comm, *m_views);
    m_receive = std::make_unique<ReceivePath>(st, *m_session, *m_ui.Mterm);
    m_sender = std::make_unique<LineSender>(*m_session, *m_views, *m_ui.edt);
    m_commandLine = std::make_unique<CommandLine>(
        st, *m_session, *m_sender, d, *m_ui.edt, *m_views,
        CommandLineActions{
            [] {}, // the help page comes with the viewer
            [this] { m_sources->pmLoadFileClick(); },
            [this] { openPopup(frameGeometry().topLeft() + QPoint(50, 150)); },
        });
    m_uploader = std::make_unique<Uploader>(st, *m_session, *m_views, *m_views, d);
    m_sources = std::make_unique<UploadSources>(st, *m_session, *m_uploader, d, m_ctx.OP, *m_views,
                                                *m_views);
    m_port = std::make_unique<PortCommands>(st, m_ctx.Comm, d, m_ctx.OP, *m_views, *m_views, this);
    m_log = std::make_unique<SessionLog>(st, *m_session, d, *m_views, *m_views);
    m_keys = new WindowKeys(this, WindowKeyActions{
        [this] { return m_ctx.state.Loading; },
        [this] { m_commandLine->spStopClick(); },
        [this, &d] { d.guard([this] { m_commandLine->breakSequence(); }); },
        {}, // quick calls join with their list
        [this] { return !m_views->isBusy(); },
    });
    wire();
    FormCreate();
}

TFTerminal::~TFTerminal()
{
    // The form no longer takes dropped files.
    setAcceptDrops(false);
    m_ctx.Comm.setOnFatalError({});
    delete m_keys;
    m_keys = nullptr;
}

QAction *TFTerminal::menuItem(const QString &name) const
{
    return m_ui.PM_Trm->findChild<QAction *>(name);
}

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
                d.guard([&] { *handled = m_commandLine->EdtKeyUp(key, mods); });
            });
    connect(m_ui.TC, &QTabBar::currentChanged, this, [this, &d](int i) { d.guard([&] { TCChange(i); }); });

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
    onItem("pmLoadFile", [this] { m_sources->pmLoadFileClick(); });
    onItem("N7", [this] { m_sources->N7Click(); });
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
    setAcceptDrops(true);
    m_views->layoutCommandLine();
}

void TFTerminal::computeScreenLines()
{
    m_ctx.state.ScreenLines = quint16(m_ui.Mterm->height() / (Screen::FontHeight + 5));
}

void TFTerminal::FormActivate()
{
    m_views->layoutCommandLine();
    if (m_ui.edt->isEnabled() && m_ui.edt->isVisible())
        m_ui.edt->setFocus();
    std::exception_ptr openFailure;
    if (m_tag == 0) {
        m_tag = 1;
        try {
            m_ctx.Comm.setActive(true);
        } catch (const ECommError &) {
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

void TFTerminal::FormClose()
{
    QString reason;
    if (!writeSettings(m_ctx.paths, m_ctx.Comm, m_ctx.state, &reason))
        m_ctx.dialogs.message(QStringLiteral("Не удалось записать файл настроек %1:\n%2")
                                  .arg(m_ctx.paths.ini, reason));
}

void TFTerminal::TCChange(int index)
{
    if (index == 0)
        ShowTerminalMode();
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

void TFTerminal::closeEvent(QCloseEvent *e)
{
    // Left running, an upload would go on typing into the controller from
    // a process without a window, holding the port.
    if (m_uploader->running() && !m_ctx.dialogs.question(kCloseDuringUpload)) {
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

void TFTerminal::dragEnterEvent(QDragEnterEvent *e)
{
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
