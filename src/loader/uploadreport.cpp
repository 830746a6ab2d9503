#include "uploadreport.h"
#include "text/codepage.h"
#include "system/dialogs.h"
#include "controller/statusline.h"
#include <QStringList>

namespace {
QString shown(const QByteArray &oem)
{
    // As the screen shows the same bytes: box drawing stays box drawing.
    return codepage::oem866ToUnicode(oem);
}

QString firstOf(const QList<AnsweredLine> &lines)
{
    const AnsweredLine &first = lines.first();
    return QStringLiteral("%1. Первая: \"%2\" - %3")
        .arg(lines.size())
        .arg(shown(first.line), shown(first.answer.split('\r').first()));
}

// Lines the controller did not store, and direct commands it answered (an
// error as often as not): both are named, the stored program alone is not
// the whole story.
QString answeredText(const UploadResult &r)
{
    QStringList parts;
    if (!r.rejected.isEmpty())
        parts << QStringLiteral("контроллер отверг строк: ") + firstOf(r.rejected);
    if (!r.answered.isEmpty())
        parts << QStringLiteral("команд с ответом: ") + firstOf(r.answered);
    return QStringLiteral("Загрузка окончена: ") + parts.join(QStringLiteral("; "));
}
} // namespace

QString uploadStatusText(const UploadResult &r)
{
    QString text;
    switch (r.outcome) {
    case UploadResult::Outcome::Done:
        return r.rejected.isEmpty() && r.answered.isEmpty() ? QStringLiteral("Загрузка успешно окончена")
                                                            : answeredText(r);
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
    if (r.done() && (!r.rejected.isEmpty() || !r.answered.isEmpty())) {
        // Shown as if typed, so the operator sees each line with its answer.
        QByteArray lines;
        for (const QList<AnsweredLine> *list : {&r.rejected, &r.answered})
            for (const AnsweredLine &a : *list)
                lines += a.line + "\r\n" + a.answer + "\r\n";
        session.showAgain(lines);
        // Lines the program lost are worth a box; answers to its direct
        // commands (a "print" among them) are named in the status bar.
        if (!r.rejected.isEmpty())
            dialogs.message(text);
    }
    if (!r.done() && !failBox.isEmpty())
        dialogs.message(failBox);
}
