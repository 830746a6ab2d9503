#pragma once
// Turns the bytes the controller sends into screen lines. It keeps the
// bytes of an unfinished line and nothing of the exchange: whether an echo
// or a prompt came is the session's business.
#include "controller/screenfeed.h"
#include <QByteArray>
#include <QList>

class ControllerSession;
class Screen;

class ReceivePath : public ScreenFeed
{
public:
    // Becomes the session's screen feed.
    ReceivePath(ControllerSession &session, Screen &screen);
    ~ReceivePath() override;

    void bytesReceived(QByteArrayView bytes, bool live) override;
    void replyQuiet() override;
    void dropUnfinishedLine() override;

    // How many lines the screen keeps (its scroll-back).
    void setCapacity(int lines);
    int capacity() const;

    // The longest line kept unfinished; a longer one is shown in parts of
    // this size.
    static constexpr qsizetype kLongestLine = 1024;

private:
    void addScreenLines(const QList<QByteArray> &oem, bool live);

    ControllerSession &m_session;
    Screen &m_screen;
    // The bytes of the line still coming, in the controller's code page.
    QByteArray m_unfinished;
};
