#pragma once
// What a collaborator may read of the terminal screen: its lines as the
// window shows them, counted from the bottom, and a way to wipe it. Only the
// receive path adds lines; readers never hold the screen widget itself.
#include <QByteArray>

class ScreenText
{
public:
    virtual ~ScreenText() = default;
    virtual int lineCount() const = 0;
    // Line n counted from the bottom (0 is the last), in the window code
    // page; empty past the top.
    virtual QByteArray lineAnsiFromBottom(int n) const = 0;
    virtual void clear() = 0;
};
