#include "sessionlog.h"
#include "session.h"
#include "statusline.h"
#include "terminalsettings.h"
#include "platform/codepage.h"
#include "platform/comm.h"
#include "platform/dialogs.h"
#include <QFileInfo>
#include <QTimer>

namespace {
const QString kTitle = QStringLiteral("Журнал сеанса");

bool isText(char c)
{
    const auto b = uchar(c);
    return b >= 0x20 && b != 0x7F;
}

void appendHex(QByteArray &out, char c)
{
    out += "<0x" + QByteArray::number(uchar(c), 16).toUpper().rightJustified(2, '0') + '>';
}
} // namespace

SessionLog::SessionLog(TerminalSettings &settings, ControllerSession &session, Dialogs &dialogs,
                       StatusLine &status, SessionLogLook &look, QObject *parent)
    : QObject(parent), m_settings(settings), m_session(session), m_dialogs(dialogs), m_status(status),
      m_look(look)
{
    // A log read after an unplug should show where the line went away.
    connect(&m_session, &ControllerSession::portOpenChanged, this, [this](bool open) {
        write(Note, (open ? QStringLiteral("Com порт %1 открыт") : QStringLiteral("Com порт %1 закрыт"))
                        .arg(m_session.portText())
                        .toUtf8());
    });
}

SessionLog::~SessionLog()
{
    // Going away with the window: the file is finished quietly, no box.
    if (!active())
        return;
    if (m_session.observer() == this)
        m_session.setObserver(nullptr);
    const QByteArray last = stamp(QDateTime::currentDateTime()).toUtf8() + ' ' + Note + ' '
                            + QStringLiteral("Журнал сеанса закрыт").toUtf8() + '\n';
    m_file.write(last);
    m_file.close();
}

QString SessionLog::defaultName(const QDateTime &at)
{
    return QStringLiteral("ostrelk-%1.log").arg(at.toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

QString SessionLog::stamp(const QDateTime &at)
{
    return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QByteArray SessionLog::text(const QByteArray &oem)
{
    QByteArray out;
    qsizetype runStart = 0;
    auto flushRun = [&](qsizetype end) {
        if (end > runStart)
            out += codepage::oem866ToUnicode(oem.mid(runStart, end - runStart)).toUtf8();
    };
    for (qsizetype i = 0; i < oem.size(); ++i) {
        if (isText(oem[i]))
            continue;
        flushRun(i);
        appendHex(out, oem[i]);
        runStart = i + 1;
    }
    flushRun(oem.size());
    return out;
}

QByteArray SessionLog::bytes(const QByteArray &raw)
{
    QByteArray out;
    for (char c : raw)
        appendHex(out, c);
    return out;
}

void SessionLog::pmLogClick()
{
    if (active()) {
        stop();
        return;
    }
    SaveDialog sd;
    sd.Title = kTitle;
    sd.Filter = QStringLiteral("Журнал сеанса|*.log|Все файлы|*");
    sd.DefaultExt = QStringLiteral("log");
    sd.InitialDir = m_settings.programFolder;
    sd.FileName = defaultName(QDateTime::currentDateTime());
    if (!m_dialogs.saveFile(sd))
        return;
    start(sd.FileName);
}

bool SessionLog::start(const QString &path)
{
    if (active())
        stop();
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        const QString reason = m_file.errorString();
        m_status.setStatus(QStringLiteral("Журнал сеанса не начат"));
        m_dialogs.error(QStringLiteral("Не удалось открыть файл журнала %1:\n%2").arg(path, reason));
        return false;
    }
    m_session.setObserver(this);
    m_look.showSessionLog(path);
    m_status.setStatus(QStringLiteral("Журнал сеанса пишется в файл %1").arg(path));
    write(Note, QStringLiteral("Журнал сеанса начат, порт %1").arg(m_session.portText()).toUtf8());
    return active();
}

void SessionLog::stop()
{
    if (!active())
        return;
    write(Note, QStringLiteral("Журнал сеанса закрыт").toUtf8());
    if (!active())
        return; // the last line failed, and that has been said
    const QString path = m_file.fileName();
    close();
    m_status.setStatus(QStringLiteral("Журнал сеанса записан в файл %1").arg(path));
}

void SessionLog::close()
{
    if (m_session.observer() == this)
        m_session.setObserver(nullptr);
    m_file.close();
    m_look.showSessionLog(QString());
}

void SessionLog::write(const char *mark, const QByteArray &utf8)
{
    if (!m_file.isOpen())
        return;
    const QByteArray line = stamp(QDateTime::currentDateTime()).toUtf8() + ' ' + mark + ' ' + utf8 + '\n';
    // Flushed at once: a crash loses at most the line being written.
    if (m_file.write(line) != line.size() || !m_file.flush())
        failed();
}

void SessionLog::failed()
{
    const QString path = m_file.fileName();
    const QString reason = m_file.errorString();
    close();
    m_status.setStatus(QStringLiteral("Журнал сеанса остановлен: ошибка записи в файл %1").arg(path));
    // A write may fail inside a receive event, where no box may open.
    const QString text =
        QStringLiteral("Не удалось записать в файл журнала %1:\n%2\nЖурнал сеанса остановлен.").arg(path, reason);
    QTimer::singleShot(0, this, [this, text] { m_dialogs.error(text); });
}

void SessionLog::lineReceived(const QByteArray &line)
{
    write(Received, text(line));
}

void SessionLog::commandSent(const QByteArray &command, bool withCr)
{
    // The CR that ends a command is implied; a lone CR is shown as such.
    QByteArray shown = command.isEmpty() && withCr ? bytes("\r") : text(command);
    if (!withCr)
        shown += QStringLiteral(" (без CR)").toUtf8();
    write(Sent, shown);
}

void SessionLog::bytesSent(const QByteArray &raw)
{
    write(Sent, bytes(raw));
}

void SessionLog::uploadLine(const QByteArray &line, const QString &outcome)
{
    // The outcome first: the program line runs to the end of the log line.
    write(Uploaded, '[' + outcome.toUtf8() + "] " + text(line));
}

void SessionLog::uploadNote(const QString &note)
{
    write(Note, note.toUtf8());
}
