/*
 * Builds a chain of simulator, optional ser2net server and window, and judges how the window comes
 * through one fault. A test checks started(), runs its exchange through within, and ends with
 * recovers, which calls givenBack, lift and nextCommandWorks in that order. The simulator's
 * transcript, split at the moment of the lift, shows which bytes were read before it and which
 * after. Failures of the chain itself are kept in m_error, while the checks explain themselves
 * through why.
 */
#include "faultcell.h"
#include "ui/receivepath.h"
#include "port/portreconnect.h"
#include "ui/commandedit.h"
#include "ui/screen.h"
#include <QAction>
#include <QElapsedTimer>
#include <QMenu>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

namespace faultmatrix {

namespace {
constexpr int kLiftMs = 5000;

// Returns false so that a failed check can store its reason and leave in one statement.
bool says(QString *why, const QString &text)
{
    if (why)
        *why = text;
    return false;
}
} // namespace

FaultCell::FaultCell(const QString &fault, Network network) : m_fault(fault)
{
    if (!m_sim.start({QStringLiteral("--fault"), fault}, SimPeer::WithTranscript)) {
        m_error = m_sim.errorString();
        return;
    }
    QString port = m_sim.linkPath();
    if (network != Network::None) {
        m_server = std::make_unique<Ser2NetPeer>();
        if (!m_server->start(port, network == Network::Raw ? Ser2NetPeer::Raw : Ser2NetPeer::Rfc2217)) {
            m_error = m_server->errorString();
            return;
        }
        port = m_server->location();
    }
    m_rig = std::make_unique<Rig>(Rig::Options{.realPortPath = port});
    m_rig->w().receivePath().setCapacity(100);
    m_port = m_rig->session().portText();
    if (!m_rig->ctx().port.isOpen()) {
        m_error = QStringLiteral("the port did not open");
        // started() looks only at m_rig, so a rig whose port stayed closed is dropped.
        m_rig.reset();
    }
}

FaultCell::~FaultCell()
{
    // Taken down in the reverse order of starting: the window lets go of its port while the server
    // and the simulator behind it still run.
    m_rig.reset();
    if (m_server)
        m_server->stop();
    m_sim.stop();
}

QString FaultCell::expected(const QString &status) const
{
    return QString(status).replace(QStringLiteral("%port"), m_port);
}

bool FaultCell::within(const std::function<void()> &exchange, const std::function<bool()> &over)
{
    bool hung = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        hung = true;
        // Every wait of the session ends at once; the cell has failed.
        m_rig->session().shutdown();
    });
    QElapsedTimer clock;
    clock.start();
    // Started before the exchange, because the exchange may wait in an event loop of its own and
    // return late or not at all. The same watchdog runs on through the wait for over(): an
    // exchange that takes 3000 ms leaves over() 1000 ms.
    watchdog.start(kBoundMs);
    exchange();
    const bool done = !hung && QTest::qWaitFor([&] { return hung || over(); }, kBoundMs) && !hung;
    watchdog.stop();
    if (!done)
        m_error = QStringLiteral("not over within %1 ms (%2)").arg(kBoundMs).arg(hung ? "hung" : "no end");
    return done && clock.elapsed() <= kBoundMs;
}

bool FaultCell::givenBack(QString *why)
{
    Rig &rig = *m_rig;
    const Controls &ui = rig.ui();
    if (!ui.commandLine->isEnabled())
        return says(why, QStringLiteral("the command line is disabled"));
    // Focus may come back a few events after the exchange ends, so it gets up to a second.
    if (!QTest::qWaitFor([&] { return ui.commandLine->hasFocus(); }, 1000))
        return says(why, QStringLiteral("the command line has no focus; the window's focus is on %1")
                             .arg(rig.w().focusWidget() ? rig.w().focusWidget()->objectName() : "nothing"));
    if (ui.progress->isVisible())
        return says(why, QStringLiteral("the gauge is shown"));
    if (!ui.screen->isVisible())
        return says(why, QStringLiteral("the screen is hidden"));
    if (!ui.terminalMenu->isEnabled())
        return says(why, QStringLiteral("the menu is disabled"));
    for (const char *item : {"pmLoadFile", "SaveProgrAs", "pmMon"})
        if (!rig.w().menuItem(QLatin1String(item))->isEnabled())
            return says(why, QStringLiteral("the menu item %1 is disabled").arg(QLatin1String(item)));
    if (rig.session().busy())
        return says(why, QStringLiteral("the session is still busy"));
    // Really taking the token shows that nobody holds it; the one returned here is a temporary
    // that ends with the condition.
    if (!rig.session().take(ControllerSession::Holder::Command))
        return says(why, QStringLiteral("the busy token was refused"));
    return true;
}

QByteArray FaultCell::readSince(const QByteArray &mark) const
{
    // The last mark of that name wins. Without a match from stays -1, and the transcript counts
    // from time 0 on, which is what the empty m_liftMark after a hang-up relies on.
    qint64 from = -1;
    for (const SimPeer::Mark &m : m_sim.marks())
        if (m.what == mark)
            from = m.us;
    QByteArray in;
    for (const SimPeer::Event &e : m_sim.transcript())
        if (e.in && e.us > from)
            in += e.bytes;
    return in;
}

bool FaultCell::lift()
{
    const bool hangup = m_fault.startsWith(QLatin1String("hangup-after="));
    const bool unplug = m_fault.startsWith(QLatin1String("unplug="));
    auto whole = [this] {
        QByteArray in;
        for (const SimPeer::Event &e : m_sim.transcript())
            if (e.in)
                in += e.bytes;
        return in;
    };
    bool ok = false;
    if (hangup) {
        // The controller went away with its line; it is switched on again.
        m_readBefore = whole();
        ok = (m_sim.process().state() == QProcess::NotRunning || m_sim.process().waitForFinished(kLiftMs))
             && m_sim.restart({}, SimPeer::WithTranscript);
        m_liftMark.clear();
    } else if (unplug) {
        ok = m_sim.waitForReplug(kLiftMs) && m_sim.clearFaults(kLiftMs);
        m_liftMark = "clear";
    } else {
        ok = m_sim.clearFaults(kLiftMs);
        m_liftMark = "clear";
    }
    if (!ok) {
        m_error = m_sim.errorString();
        return false;
    }
    if (!hangup) {
        const QByteArray all = whole();
        // What came before the mark is the whole less its tail: 12 bytes with 3 after the mark
        // leave the first 9.
        m_readBefore = all.left(all.size() - readSince(m_liftMark).size());
    }
    // After these two the window has to open its port again, so nothing is typed until the status
    // line reports it.
    if ((hangup || unplug)
        && !QTest::qWaitFor([this] { return m_rig->status().startsWith(kPortBack.arg(m_port)); }, kLiftMs)) {
        m_error = QStringLiteral("the terminal did not open its port again: ") + m_rig->status();
        return false;
    }
    return true;
}

// The window must be given back while the fault is still on, so that check comes before the lift.
// The caller must pass a string in why, as failures here are written straight through it.
bool FaultCell::recovers(const QByteArray &read, QString *why)
{
    if (!givenBack(why))
        return false;
    if (!lift()) {
        *why = m_error;
        return false;
    }
    if (m_readBefore != read) {
        *why = QStringLiteral("the controller read %1, not %2")
                   .arg(QString::fromLatin1(m_readBefore.toHex(' ')), QString::fromLatin1(read.toHex(' ')));
        return false;
    }
    return nextCommandWorks(why);
}

bool FaultCell::nextCommandWorks(QString *why)
{
    Rig &rig = *m_rig;
    // The controller may still hold a half-typed line: the operator's stop
    // byte drops it, and its prompt says the controller listens.
    const qsizetype shown = rig.screen().size();
    rig.key(Qt::Key_F8);
    // An old prompt may already be the last line, so the screen must also have grown since the key
    // was pressed.
    if (!QTest::qWaitFor([&] { return rig.screen().size() > shown && rig.screen().last() == ">"; }, kBoundMs))
        return says(why, QStringLiteral("no prompt after the stop byte"));
    rig.enter(QStringLiteral("print 6*7"));
    const QStringList answered{"PRINT 6*7", "42", "", ">"};
    if (!QTest::qWaitFor([&] { return rig.screen().mid(rig.screen().size() - 4) == answered; }, kBoundMs))
        return says(why, QStringLiteral("no answer: ") + rig.screen().join(QLatin1Char('|')));
    if (rig.status() != QLatin1String("PRINT 6*7"))
        return says(why, QStringLiteral("status: ") + rig.status());
    const QByteArray after = readSince(m_liftMark);
    // The hex escape ends at the P, so this is 11 bytes: 0x03, nine characters and CR. One byte
    // more or less after the lift fails the cell.
    if (after != "\x03PRINT 6*7\r")
        return says(why, QStringLiteral("read after the lift: ") + QString::fromLatin1(after.toHex(' ')));
    return true;
}

} // namespace faultmatrix
