#include "rig.h"
#include "serial/routedserialdevice.h"
#include "loader/uploadreport.h"
#include "loader/uploadsources.h"
#include "ui/portcommands.h"
#include "ui/commandedit.h"
#include "ui/screen.h"
#include "ui/statusbar.h"
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QLineEdit>
#include <QTest>

Rig::Rig() : Rig(Options{}) {}

Rig::Rig(const Options &o)
{
    const QString program = m_dir.filePath(QStringLiteral("ostrelk"));
    QByteArray ini = o.ini;
    if (!o.realPortPath.isEmpty())
        ini += "\r\n[Ports]\r\nCOM2=" + QFile::encodeName(o.realPortPath) + "\r\n";
    if (!ini.isEmpty()) {
        QFile f(m_dir.filePath(QStringLiteral("ostrelk.ini")));
        if (f.open(QIODevice::WriteOnly))
            f.write(ini);
    }
    if (!o.kbm.isEmpty()) {
        QFile f(m_dir.filePath(QStringLiteral("ostrelk.kbm")));
        if (f.open(QIODevice::WriteOnly))
            f.write(o.kbm);
    }
    if (o.beforeStart)
        o.beforeStart(m_dir.path());
    std::unique_ptr<SerialDevice> device;
    if (o.realPortPath.isEmpty()) {
        auto fake = std::make_unique<FakeController>();
        m_fake = fake.get();
        device = std::move(fake);
    } else {
        device = std::make_unique<RoutedSerialDevice>();
    }
    m_ctx = std::make_unique<AppContext>(AppPaths::besideProgram(program), std::move(device), dialogs);
    m_ctx->presentPorts = o.presentPorts ? o.presentPorts : [] { return QStringList(); };
    m_window = std::make_unique<TerminalWindow>(*m_ctx);
    m_window->portCommands().setPortFacts(o.portFacts ? o.portFacts : [](const QString &) { return PortFacts{}; });
    if (o.activate)
        activate();
}

Rig::~Rig()
{
    m_window.reset();
    m_ctx.reset();
}

void Rig::activate()
{
    m_window->show();
    m_window->activateWindow();
    // Without a window manager nothing activates the window: the event it
    // would get is sent instead.
    if (!QTest::qWaitForWindowActive(m_window.get(), 2000))
        activateAgain();
    // The first activation opens the port; a network server answers later.
    // Bounded well past the connection's own limit.
    if (!QTest::qWaitFor([this] { return !m_ctx->port.isOpening(); }, 10000))
        qWarning("the port's opening did not settle");
}

void Rig::activateAgain()
{
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(m_window.get(), &activate);
}

QStringList Rig::screen() const
{
    return m_window->controls().screen->lines();
}

QString Rig::status() const
{
    return m_window->controls().statusBar->SimpleText();
}

void Rig::enter(const QString &text)
{
    ui().commandLine->setText(text);
    key(Qt::Key_Return);
}

void Rig::key(int k, Qt::KeyboardModifiers mods)
{
    // A key that starts an exchange returns at once; the operator's next
    // step comes after the answer, so the rig waits for it (bounded). A key
    // pressed while another exchange runs waits for nothing.
    const bool wasBusy = session().busy();
    QTest::keyPress(ui().commandLine, Qt::Key(k), mods);
    QTest::keyRelease(ui().commandLine, Qt::Key(k), mods);
    if (!wasBusy)
        waitIdle();
}

void Rig::trigger(const QString &item)
{
    const bool wasBusy = session().busy();
    w().menuItem(item)->trigger();
    if (!wasBusy)
        waitIdle();
}

void Rig::drop(const QStringList &files)
{
    const bool wasBusy = session().busy();
    w().uploadSources().uploadDropped(files);
    if (!wasBusy)
        waitIdle();
}

bool Rig::waitIdle(int timeoutMs)
{
    // A loop of its own rather than QTest's polling wait, which sleeps
    // between rounds of events: an upload in lock-step would crawl.
    if (!m_window || !session().busy())
        return true;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&session(), &ControllerSession::busyChanged, &loop, [&loop](bool busy) {
        if (!busy)
            loop.quit();
    });
    limit.start(timeoutMs);
    loop.exec();
    return !session().busy();
}

bool Rig::settle(int timeoutMs)
{
    if (!m_fake)
        return true;
    return waitIdle(timeoutMs) && QTest::qWaitFor([this] { return m_fake->idle() && !session().busy(); }, timeoutMs);
}

UploadResult Rig::upload(const QList<QByteArray> &lines)
{
    const UploadResult result = QCoro::waitFor(w().uploader().upload(lines));
    reportUpload(result, session(), w().views(), dialogs, QString());
    return result;
}

std::optional<ControllerSession::LineReply> Rig::typeLine(const QByteArray &line,
                                                          const ControllerSession::LineOptions &options)
{
    const auto token = session().take(ControllerSession::Holder::Command);
    if (!token) {
        w().views().setStatus(session().refusalText(ControllerSession::Holder::Command));
        return std::nullopt;
    }
    const auto reply = QCoro::waitFor(session().typeLine(token, line, options));
    if (!reply.ok())
        w().views().setStatus(session().endText(reply.end));
    return reply;
}
