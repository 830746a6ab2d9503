#pragma once
// What a watcher of the exchange with the controller (the session log) is
// told. Texts are in the controller's code page, as they travel.
#include <QByteArray>
#include <QString>

class SessionObserver
{
public:
    virtual ~SessionObserver() = default;
    // A line from the controller as the screen gets it, without its line end.
    virtual void lineReceived(const QByteArray &line) = 0;
    // A text command typed into the controller; withCr: ended by CR.
    virtual void commandSent(const QByteArray &text, bool withCr) = 0;
    // Bytes sent as they are: the stop byte, the break sequence, raw bytes.
    virtual void bytesSent(const QByteArray &bytes) = 0;
    // During an upload the controller's echo is not told, only each program
    // line with its outcome, and where the upload starts and ends.
    virtual void uploadLine(const QByteArray &line, const QString &outcome) = 0;
    virtual void uploadNote(const QString &text) = 0;
};
