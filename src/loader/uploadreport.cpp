#include "uploadreport.h"
#include "platform/codepage.h"
#include "platform/dialogs.h"
#include "terminal/statusline.h"

namespace {
QString shown(const QByteArray &oem)
{
    return codepage::ansiToUnicode(codepage::oemToAnsi(oem));
}

QString rejectedText(const UploadResult &r)
{
    const AnsweredLine &first = r.rejected.first();
    return QStringLiteral("Загрузка окончена: контроллер отверг строк: %1. Первая: \"%2\" - %3")
        .arg(r.rejected.size())
        .arg(shown(first.line), shown(first.answer.split('\r').first()));
}
} // namespace

QString uploadStatusText(const UploadResult &r)
{
    QString text;
    switch (r.outcome) {
    case UploadResult::Outcome::Done:
        return r.rejected.isEmpty() ? QStringLiteral("Загрузка успешно окончена") : rejectedText(r);
    case UploadResult::Outcome::Stopped:
        text = r.byBreak ? QStringLiteral("Загрузка прервана по Alt+C на строке %1 из %2")
                               .arg(r.sent + 1)
                               .arg(r.total)
                         : QStringLiteral("Загрузка остановлена после строки %1 из %2")
                               .arg(r.sent)
                               .arg(r.total);
        break;
    case UploadResult::Outcome::Failed: text = r.reason; break;
    case UploadResult::Outcome::Refused: return {};
    }
    if (!r.left.isEmpty())
        text = QStringLiteral("%1. Осталось строк: %2 - их загрузит \"%3\"")
                   .arg(text, QString::number(r.left.size()), kResumeItem);
    return text;
}

void reportUpload(const UploadResult &r, ControllerSession &session, StatusLine &status,
                  Dialogs &dialogs, const QString &failBox)
{
    if (r.outcome == UploadResult::Outcome::Refused)
        return;
    const QString text = uploadStatusText(r);
    status.setStatus(text);
    session.tellUploadNote(text);
    if (r.windowClosing)
        return;
    if (r.done() && !r.rejected.isEmpty()) {
        // Shown as if typed, so the operator sees each line with its answer.
        QByteArray lines;
        for (const AnsweredLine &a : r.rejected)
            lines += a.line + "\r\n" + a.answer + "\r\n";
        session.showAgain(lines);
        dialogs.message(text);
    }
    if (!r.done() && !failBox.isEmpty())
        dialogs.message(failBox);
}
