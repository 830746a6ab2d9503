#pragma once
// Where the session hands what the controller says for the screen: the
// receive path, which turns bytes into screen lines. It learns nothing else
// of the exchange.
#include <QByteArrayView>

class ScreenFeed
{
public:
    virtual ~ScreenFeed() = default;
    // Bytes as the controller sent them. Live bytes are new and go to the
    // session log as lines; bytes shown again (an upload's rejected lines)
    // were told when they came.
    virtual void bytesReceived(QByteArrayView bytes, bool live) = 0;
    // The controller stayed quiet for a reply period after an exchange: an
    // unfinished last line is shown as it stands.
    virtual void replyQuiet() = 0;
    // A new exchange starts: the bytes of an unfinished line are dropped, so
    // its echo starts a line of its own.
    virtual void dropUnfinishedLine() = 0;
};
