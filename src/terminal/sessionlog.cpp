#include "sessionlog.h"
#include "controller/session.h"
#include "controller/statusline.h"
#include "terminalsettings.h"
#include "text/codepage.h"
#include "serial/comm.h"
#include "system/dialogs.h"
#include "system/filewrite.h"
#include <QFileInfo>
#include <QTimer>
#ifdef Q_OS_UNIX
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <io.h>
#endif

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
    m_file.write(line(Note, QStringLiteral("Журнал сеанса закрыт").toUtf8()));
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

void SessionLog::toggleLogging()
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
    // The first line is in the file, or there is no file: a log that could
    // not begin leaves nothing behind, and an older file it was to replace
    // stays as it was. A new file is made, never one a link points to.
    const QByteArray first = line(Note, QStringLiteral("Журнал сеанса начат, порт %1")
                                            .arg(m_session.portText()).toUtf8());
    QString reason;
    bool writing = false;
    const int fd = startFileWith(path, first, &reason, &writing);
    // Taken as it is: the descriptor stands after the first line already.
    if (fd >= 0 && !m_file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        reason = m_file.errorString();
#ifdef Q_OS_UNIX
        ::close(fd);
#elif defined(Q_OS_WIN)
        ::_close(fd);
#endif
    }
    if (!m_file.isOpen()) {
        if (writing) {
            m_status.setStatus(QStringLiteral("Журнал сеанса остановлен: ошибка записи в файл %1").arg(path));
            m_dialogs.error(writeFailureText(path, reason));
        } else {
            m_status.setStatus(QStringLiteral("Журнал сеанса не начат"));
            m_dialogs.error(QStringLiteral("Не удалось открыть файл журнала %1:\n%2").arg(path, reason));
        }
        return false;
    }
    m_path = path;
    m_session.setObserver(this);
    m_look.showSessionLog(path);
    m_status.setStatus(QStringLiteral("Журнал сеанса пишется в файл %1").arg(path));
    return true;
}

void SessionLog::stop(QString *failure)
{
    if (!active())
        return;
    m_failureSink = failure;
    write(Note, QStringLiteral("Журнал сеанса закрыт").toUtf8());
    m_failureSink = nullptr;
    if (!active())
        return; // the last line failed, and that has been said
    const QString path = m_path;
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
    const QByteArray text = line(mark, utf8);
    // Flushed at once: a crash loses at most the line being written.
    if (m_file.write(text) != text.size() || !m_file.flush())
        failed();
}

QString SessionLog::writeFailureText(const QString &path, const QString &reason)
{
    return QStringLiteral("Не удалось записать в файл журнала %1:\n%2\nЖурнал сеанса остановлен.").arg(path, reason);
}

QByteArray SessionLog::line(const char *mark, const QByteArray &utf8)
{
    return stamp(QDateTime::currentDateTime()).toUtf8() + ' ' + mark + ' ' + utf8 + '\n';
}

void SessionLog::failed()
{
    const QString path = m_path;
    const QString reason = m_file.errorString();
    close();
    m_status.setStatus(QStringLiteral("Журнал сеанса остановлен: ошибка записи в файл %1").arg(path));
    // A write may fail inside a receive event, where no box may open.
    const QString text = writeFailureText(path, reason);
    if (m_failureSink) {
        *m_failureSink = text;
        return;
    }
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
