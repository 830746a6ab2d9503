#include "uploader.h"
#include "uploadreport.h"
#include "text/codepage.h"
#include "controller/statusline.h"

namespace {
// A comment is cut from its ";" for the length of a command line, not to the
// end of its line: whatever stands behind those 80 characters is sent.
constexpr qsizetype kCommentCut = 80;

const QString kStarted = QStringLiteral("Загрузка программы...");
const QString kInProgress = QStringLiteral("   Процесс загрузки");
} // namespace

Uploader::Uploader(ControllerSession &session, StatusLine &status, WindowLook &look)
    : m_session(session), m_status(status), m_look(look)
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

QByteArray Uploader::answerText(const QByteArray &answer)
{
    ControllerSession::LineReply reply;
    reply.answer = answer;
    QList<QByteArray> said;
    for (const QByteArray &line : reply.answerLines()) {
        const QByteArray t = QByteArray(line).replace('\r', "").trimmed();
        if (!t.isEmpty())
            said << t;
    }
    return said.join("\r\n");
}

bool Uploader::running() const
{
    return m_session.holder() == ControllerSession::Holder::Upload;
}

bool Uploader::stop()
{
    if (!running() || !m_sendingLines)
        return false;
    m_stopRequested = true;
    return true;
}

QCoro::Task<UploadResult> Uploader::upload(QList<QByteArray> lines)
{
    return run(std::move(lines), false);
}

QCoro::Task<UploadResult> Uploader::resume()
{
    // Kept until the upload has really begun: a refused resume loses nothing.
    return run(m_left, true);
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

QCoro::Task<UploadResult> Uploader::run(QList<QByteArray> lines, bool resumed)
{
    UploadResult result;
    result.resumed = resumed;
    const auto token = m_session.take(ControllerSession::Holder::Upload);
    if (!token) {
        m_status.setStatus(m_session.refusalText(ControllerSession::Holder::Upload));
        result.outcome = UploadResult::Outcome::Refused;
        result.left = m_left;
        co_return result;
    }
    m_stopRequested = false;
    // What an earlier upload left is superseded by this one.
    setLeft({});

    // Kept lines were prepared when they were first sent; preparing them
    // again would cut a second comment out of what the first cut left.
    if (!resumed)
        prepareLines(lines);
    result.total = lines.size();

    m_status.setStatus(kStarted);
    m_look.setBusy(true, kInProgress);
    m_session.tellUploadNote((resumed ? QStringLiteral("Продолжение загрузки, строк: %1")
                                      : QStringLiteral("Загрузка программы, строк: %1"))
                                 .arg(result.total));
    bool raised = false;
    try {
        co_await sendAll(token, lines, result);
    } catch (...) {
        // An error raised inside leaves no result to report: it is said here.
        raised = true;
        result.outcome = UploadResult::Outcome::Failed;
        result.reason = QStringLiteral("Загрузка прервана");
    }
    m_sendingLines = false;
    m_stopRequested = false;
    m_look.setBusy(false);
    // What did not get through stays for "Продолжить загрузку"; a window
    // that closes keeps nothing.
    result.windowClosing = m_session.isShutdown();
    setLeft(result.done() || result.windowClosing ? QList<QByteArray>() : lines);
    result.left = m_left;
    if (raised)
        m_status.setStatus(uploadStatusText(result));
    co_return result;
}

QCoro::Task<> Uploader::sendAll(const ControllerSession::Token &token, QList<QByteArray> &lines,
                                UploadResult &result)
{
    if (result.total == 0)
        co_return;
    if (const auto end = co_await m_session.stopAndAwaitPrompt(token);
        end != ControllerSession::End::Answered) {
        result.outcome = UploadResult::Outcome::Failed;
        result.reason = m_session.endText(end);
        result.byBreak = end == ControllerSession::End::Interrupted;
        if (result.byBreak)
            result.outcome = UploadResult::Outcome::Stopped;
        co_return;
    }
    m_sendingLines = true;
    if (co_await sendLines(token, lines, result))
        m_look.setProgress(0);
}

QCoro::Task<bool> Uploader::sendLines(const ControllerSession::Token &token, QList<QByteArray> &lines,
                                      UploadResult &result)
{
    int shown = 0;
    while (!lines.isEmpty()) {
        QString outcome;
        const bool ok = co_await sendLine(token, lines.first(), result, &outcome);
        m_session.tellUploadLine(lines.first(),
                                 ok ? outcome : QStringLiteral("не загружена: ") + result.reason);
        if (!ok) {
            // The operator's break ends the upload as a stop does, before
            // the line it cut off, which stays with the lines left.
            result.byBreak = m_session.interrupted();
            result.outcome = result.byBreak ? UploadResult::Outcome::Stopped
                                            : UploadResult::Outcome::Failed;
            co_return false;
        }
        lines.removeFirst();
        ++result.sent;
        // Only when the figure moves: a long program has many lines per per cent.
        const int percent = int(result.sent * 100 / result.total);
        if (percent != shown) {
            shown = percent;
            m_look.setProgress(percent);
        }
        if (m_stopRequested) {
            result.outcome = UploadResult::Outcome::Stopped;
            co_return false;
        }
    }
    co_return true;
}

QCoro::Task<bool> Uploader::sendLine(const ControllerSession::Token &token, const QByteArray &line,
                                     UploadResult &result, QString *outcome)
{
    const bool bareRun = isBareRun(line);
    // A line that fails half typed is dropped in the controller by the
    // session itself.
    const auto reply = co_await m_session.typeLine(token, line,
                                          {.endWithCr = !bareRun,
                                           .awaitPrompt = true,
                                           .stopAtWrongEcho = true,
                                           .showOnScreen = false});
    if (!reply.ok()) {
        result.reason = m_session.endText(reply.end);
        co_return false;
    }
    if (bareRun) {
        *outcome = QStringLiteral("отправлена без CR");
        co_return true;
    }
    const QByteArray answer = answerText(reply.answer);
    if (!answer.isEmpty())
        (isNumbered(line) ? result.rejected : result.answered).append({line, answer});
    const QString said =
        codepage::oem866ToUnicode(answer).replace(QStringLiteral("\r\n"), QStringLiteral(" / "));
    *outcome = answer.isEmpty()     ? QStringLiteral("принята")
               : isNumbered(line) ? QStringLiteral("отвергнута: ") + said
                                  : QStringLiteral("ответ: ") + said;
    co_return true;
}
