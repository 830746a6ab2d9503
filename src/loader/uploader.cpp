#include "uploader.h"
#include "platform/codepage.h"
#include "platform/comm.h"
#include "platform/dialogs.h"
#include "terminal/statusline.h"
#include "terminal/terminalstate.h"
#include <QScopeGuard>

namespace {
// A comment is cut from its ";" for the length of a command line, not to the
// end of its line: whatever stands behind those 80 characters is sent.
constexpr qsizetype kCommentCut = 80;

const QString kEchoWrong = QStringLiteral("Ошибка приема/передачи");
const QString kDone = QStringLiteral("Загрузка успешно окончена");
const QString kStarted = QStringLiteral("Загрузка программы...");
const QString kInProgress = QStringLiteral("   Процесс загрузки");
const QString kNothingToResume = QStringLiteral("Нет строк, оставшихся от прерванной загрузки");
} // namespace

Uploader::Uploader(TerminalState &state, ControllerSession &session, StatusLine &status,
                   WindowLook &look, Dialogs &dialogs)
    : m_state(state), m_session(session), m_status(status), m_look(look), m_dialogs(dialogs)
{
}

void Uploader::prepareLines(QList<QByteArray> &lines)
{
    // One pass that closes the gaps as it goes: removing each empty line
    // where it stands would move the rest of a long program every time.
    qsizetype kept = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray &line = lines[i];
        const qsizetype semicolon = line.indexOf(';');
        if (semicolon >= 0)
            line.remove(semicolon, kCommentCut);
        if (line.isEmpty())
            continue;
        if (kept != i)
            lines[kept] = std::move(line);
        ++kept;
    }
    lines.resize(kept);
}

bool Uploader::isBareRun(const QByteArray &line)
{
    return sameIgnoringLatinCase(line, QByteArrayLiteral("run"));
}

bool Uploader::isNumbered(const QByteArray &line)
{
    const QByteArray t = line.trimmed();
    return !t.isEmpty() && t[0] >= '0' && t[0] <= '9';
}

QByteArray Uploader::answerText(const QByteArray &reply)
{
    QByteArray text = reply;
    if (text.endsWith("\r\n>"))
        text.chop(3);
    QList<QByteArray> lines;
    for (const QByteArray &l : text.split('\n')) {
        const QByteArray t = QByteArray(l).replace('\r', "").trimmed();
        if (!t.isEmpty())
            lines << t;
    }
    return lines.join("\r\n");
}

void Uploader::CommReseiveLoad(const char *buffer, quint32 received)
{
    // A prompt already in the accumulator was found when its bytes came; only
    // the new bytes, with the two before them, can complete another. Looking
    // at the whole accumulator every time would make one long line cost the
    // square of its length.
    QByteArray &rx = m_session.RxText;
    const qsizetype from = qMax<qsizetype>(0, rx.size() - 2);
    rx.append(buffer, qsizetype(received));
    if (rx.indexOf("\r\n>", from) >= 0)
        m_session.PromptSeen = true;
    m_session.RxSeen = true;
}

bool Uploader::SendBuf()
{
    QList<QByteArray> none;
    return upload(m_state.LoadLines ? *m_state.LoadLines : none, false);
}

bool Uploader::resume()
{
    if (m_left.isEmpty()) {
        m_status.setStatus(kNothingToResume);
        return false;
    }
    // Kept until the upload has really begun: a refused resume loses nothing.
    QList<QByteArray> lines = m_left;
    return upload(lines, true);
}

void Uploader::dropLeftLines()
{
    setLeft({});
}

void Uploader::setLeft(QList<QByteArray> lines)
{
    const bool was = canResume();
    m_left = std::move(lines);
    if (was != canResume() && m_onResumable)
        m_onResumable(canResume());
}

bool Uploader::upload(QList<QByteArray> &lines, bool resumed)
{
    if (m_running) {
        // The lines and the receive handler belong to the upload that runs.
        m_status.setStatus(kUploadBusyText);
        return false;
    }
    const auto token = m_session.take(ControllerSession::Holder::Upload);
    if (!token)
        return false;
    m_running = true;
    m_midLine = false;
    m_succeeded = false;
    m_rejected.clear();
    auto idle = qScopeGuard([&] { m_running = false; });
    // What an earlier upload left is superseded by this one.
    setLeft({});

    // Kept lines were prepared when they were first sent; preparing them
    // again would cut a second comment out of what the first cut left.
    if (!resumed)
        prepareLines(lines);
    const qsizetype count = lines.size();

    auto restore = qScopeGuard([&] { guardedExit(lines); });
    lockDown(count, resumed);

    if (count == 0)
        return succeed();
    const bool ok = handshake() && sendLines(lines, count);
    if (ok)
        return succeed();
    if (m_state.AbortLoad && !m_midLine)
        fail(QStringLiteral("Загрузка остановлена после строки %1 из %2")
                 .arg(count - lines.size())
                 .arg(count));
    return false;
}

void Uploader::lockDown(qsizetype count, bool resumed)
{
    m_session.useReceiver([this](const char *b, quint32 n) { CommReseiveLoad(b, n); });
    m_status.setStatus(kStarted);
    m_look.setBusy(true, kInProgress);
    m_session.tellUploadNote((resumed ? QStringLiteral("Продолжение загрузки, строк: %1")
                                      : QStringLiteral("Загрузка программы, строк: %1"))
                                 .arg(count));
}

void Uploader::guardedExit(const QList<QByteArray> &lines)
{
    // Every wait disarms the timer; an error thrown out of one would not.
    m_session.disarm();
    // The controller would join a half-typed line to the next command; the
    // stop byte makes it drop the line.
    if (m_midLine)
        m_session.sendStop();
    m_state.Loading = false;
    m_state.AbortLoad = false;
    m_session.restoreTerminalReceiver();
    m_session.RxText.clear();
    m_look.setBusy(false);
    // An error raised inside leaves no outcome of its own in the status bar.
    if (m_status.status() == kStarted)
        m_status.setStatus(QStringLiteral("Загрузка прервана"));
    // What did not get through stays for "Продолжить загрузку"; a window
    // that closes keeps nothing.
    setLeft(m_succeeded || m_session.isShutdown() ? QList<QByteArray>() : lines);
    if (canResume())
        m_status.setStatus(QStringLiteral("%1. Осталось строк: %2 - их загрузит \"%3\"")
                               .arg(m_status.status(), QString::number(m_left.size()), kResumeItem));
    // An upload that failed says why; the rejections of one that went
    // through are its result.
    if (m_succeeded && !m_rejected.isEmpty())
        reportRejected();
    else
        m_session.tellUploadNote(m_status.status());
}

void Uploader::reportRejected()
{
    // Shown through the terminal's own receive path, as if typed.
    QByteArray shown;
    for (const Rejected &r : std::as_const(m_rejected))
        shown += r.line + "\r\n" + r.answer + "\r\n";
    m_session.replay(shown);
    const Rejected &first = m_rejected.first();
    const QString text =
        QStringLiteral("Загрузка окончена: контроллер отверг строк: %1. Первая: \"%2\" - %3")
            .arg(m_rejected.size())
            .arg(codepage::ansiToUnicode(codepage::oemToAnsi(first.line)),
                 codepage::ansiToUnicode(codepage::oemToAnsi(first.answer.split('\r').first())));
    m_status.setStatus(text);
    m_session.tellUploadNote(text);
    m_dialogs.message(text);
}

bool Uploader::handshake()
{
    // Bytes still waiting from before the upload could hold an old prompt
    // that would pass for the answer to the stop byte.
    m_session.comm().PurgeIn();
    m_session.RxText.clear();
    if (!await(m_session.exchange(QByteArray(1, ControllerSession::StopByte),
                                  ControllerSession::Await::Prompt))) {
        m_session.ProtectTimeout = false;
        return false;
    }
    m_state.Loading = true;
    m_state.AbortLoad = false;
    return true;
}

bool Uploader::sendLines(QList<QByteArray> &lines, qsizetype count)
{
    int shown = 0;
    while (!lines.isEmpty()) {
        QString outcome;
        const bool ok = typeLine(lines.first(), &outcome);
        m_session.tellUploadLine(lines.first(),
                                 ok ? outcome : QStringLiteral("не загружена: ") + m_status.status());
        if (!ok)
            return false;
        lines.removeFirst();
        // Painted at once, but only when the figure moves: a repaint flushes
        // the whole window, and a long program has many lines per per cent.
        const int percent = int((count - lines.size()) * 100 / count);
        if (percent != shown) {
            shown = percent;
            m_look.setProgress(percent);
        }
        if (m_state.AbortLoad)
            return false;
    }
    return true;
}

bool Uploader::typeLine(const QByteArray &line, QString *outcome)
{
    using Await = ControllerSession::Await;
    m_session.RxText.clear();
    for (char c : line) {
        const auto r = m_session.exchange(QByteArray(1, c), Await::Byte);
        m_midLine = true;
        if (!await(r))
            return false;
    }
    // Each wait only counts an arrival; whether the controller got the line
    // as written shows in what it echoed. Compared before the CR, whose
    // answer would join the echo.
    if (!sameIgnoringLatinCase(m_session.RxText, line))
        return fail(kEchoWrong);
    if (isBareRun(line)) {
        m_midLine = false;
        *outcome = QStringLiteral("отправлена без CR");
        return true;
    }
    const qsizetype echoed = m_session.RxText.size();
    if (!await(m_session.exchange(QByteArrayLiteral("\r"), Await::Prompt)))
        return false;
    m_midLine = false;
    const QByteArray answer = answerText(m_session.RxText.mid(echoed));
    const bool rejected = !answer.isEmpty() && isNumbered(line);
    if (rejected)
        m_rejected.append({line, answer});
    const QString said = codepage::oem866ToUnicode(answer).replace(QStringLiteral("\r\n"), QStringLiteral(" / "));
    *outcome = answer.isEmpty() ? QStringLiteral("принята")
               : rejected       ? QStringLiteral("отвергнута: ") + said
                                : QStringLiteral("ответ: ") + said;
    return true;
}

bool Uploader::await(ControllerSession::Reply r)
{
    if (r == ControllerSession::Reply::Arrived)
        return true;
    if (r == ControllerSession::Reply::Shutdown || r == ControllerSession::Reply::PortLost ||
        r == ControllerSession::Reply::PortClosed)
        m_midLine = false; // nothing can be sent any more
    return fail(m_session.replyText(r));
}

bool Uploader::succeed()
{
    m_session.disarm();
    m_status.setStatus(kDone);
    m_look.setProgress(0);
    m_succeeded = true;
    return true;
}

bool Uploader::fail(const QString &status)
{
    m_status.setStatus(status);
    return false;
}
