#pragma once
// The screen as assistive technology sees it (Orca through AT-SPI, NVDA
// through UI Automation): a terminal whose text is the newest kept lines,
// with the caret at the newest line and the operator's selection, and
// which tells of new lines as they come, at most a few times a second so
// that a flood does not drown the speech.
#include <QObject>
#include <QString>
#include <QTimer>

class QAccessibleInterface;
class QObject;
class Screen;

// Installs the factory that gives each Screen its interface; once per
// process, before the first screen is asked for.
void installScreenAccessibility();

// What the interface is made from, and what the announcer tells.
namespace screenaccess {
// How many of the newest lines a reader sees: enough to read back the
// last answers and the program typed, without making 100,000 lines into
// one text at every question.
constexpr int kReadableLines = 2000;
} // namespace screenaccess

// Collects the text of new lines and tells it in one event per period.
class ScreenAnnouncer : public QObject
{
public:
    explicit ScreenAnnouncer(Screen *screen);
    // Bytes that joined the end of the screen: a line after another (so a
    // line break goes first), or the first line or the rest of the newest.
    void added(const QByteArray &oem, bool newLine);

    static constexpr int PeriodMs = 250;

private:
    void tell();

    Screen *m_screen;
    QString m_pending;
    QTimer m_timer;
};
