#pragma once
// The session log: a text file that records, line by line with the local
// time to the millisecond and a direction mark, what the controller sent and
// what was sent to it. Written in UTF-8; bytes that are not text appear as
// <0xNN>. Every line is flushed as it is written, and a write that fails
// ends the log with a box, the terminal going on without it.
#include "controller/sessionobserver.h"
#include <QDateTime>
#include <QFile>
#include <QObject>
#include <QString>

struct TerminalSettings;
class ControllerSession;
class StatusLine;
class SessionLogLook;
class Dialogs;

class SessionLog : public QObject, public SessionObserver
{
    Q_OBJECT
public:
    SessionLog(TerminalSettings &settings, ControllerSession &session, Dialogs &dialogs,
               StatusLine &status, SessionLogLook &look, QObject *parent = nullptr);
    ~SessionLog() override;

    // The menu item: a save dialog starts a log, the next choice ends it.
    void toggleLogging();

    // False, after the error box, when the file cannot be opened or written.
    bool start(const QString &path);
    // Given `failure`, a last line that cannot be written is told there
    // instead of in a box.
    void stop(QString *failure = nullptr);
    bool active() const { return m_file.isOpen(); }
    QString path() const { return m_path; }

    // "ostrelk-20250131-235959.log"
    static QString defaultName(const QDateTime &at);
    // "2025-01-31 23:59:59.123"
    static QString stamp(const QDateTime &at);
    // The controller's text in UTF-8, a byte that is not text as <0xNN>.
    static QByteArray text(const QByteArray &oem);
    // Every byte as <0xNN>.
    static QByteArray bytes(const QByteArray &raw);

    // Direction marks.
    static constexpr char Received[] = "<-";
    static constexpr char Sent[] = "->";
    static constexpr char Uploaded[] = "=>";
    static constexpr char Note[] = "==";

    // SessionObserver
    void lineReceived(const QByteArray &line) override;
    void commandSent(const QByteArray &text, bool withCr) override;
    void bytesSent(const QByteArray &bytes) override;
    void uploadLine(const QByteArray &line, const QString &outcome) override;
    void uploadNote(const QString &text) override;

private:
    static QByteArray line(const char *mark, const QByteArray &utf8);
    static QString writeFailureText(const QString &path, const QString &reason);
    void write(const char *mark, const QByteArray &utf8);
    void failed();
    void close();

    TerminalSettings &m_settings;
    ControllerSession &m_session;
    Dialogs &m_dialogs;
    StatusLine &m_status;
    SessionLogLook &m_look;
    QFile m_file;
    QString m_path;
    QString *m_failureSink = nullptr;
};
