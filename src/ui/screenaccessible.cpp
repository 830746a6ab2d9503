/*
 * Gives assistive technology a read-only text view of a Screen and tells it when text arrives.
 * Queries go through an adapter that Qt obtains from a factory; it answers from one cached string,
 * rebuilt when the screen's revision has moved on. New bytes take another path: they gather in the
 * announcer until its timer fires, then go out as a single insert event. That event takes its
 * position from the adapter's character count, so both paths share the same offsets.
 */
#include "screenaccessible.h"
#include "screen.h"
#include "terminal/scrollback.h"
#include <algorithm>
#include <utility>
#include <QAccessible>
#include <QAccessibleWidget>

namespace {
// The newest lines joined by line feeds, with where each begins, made
// again only when the screen has changed since.
struct ReadableText
{
    // All ones differs from the screen's counter, which starts at 0, so the first update() builds
    // the text even for an unchanged screen.
    quint64 revision = ~quint64(0);
    qint64 firstLine = 0;  // the screen's line at offset 0
    QString text;
    QList<int> starts;     // offset of each line, from firstLine on

    void update(const Screen &screen)
    {
        if (revision == screen.revision())
            return;
        revision = screen.revision();
        const ScrollBack &lines = screen.scrollBack();
        firstLine = std::max(lines.first(), lines.end() - screenaccess::kReadableLines);
        text.clear();
        starts.clear();
        for (qint64 n = firstLine; n < lines.end(); ++n) {
            if (n != firstLine)
                text += QLatin1Char('\n');
            // Taken after the line feed is added, so the offset is that of the line's own first
            // character.
            starts << int(text.size());
            text += lines.text(n);
        }
    }

    // A place on the screen as an offset; lines above the readable ones
    // count as its start.
    int offsetOf(qint64 line, qsizetype column) const
    {
        if (starts.isEmpty() || line < firstLine)
            return 0;
        const qint64 i = line - firstLine;
        if (i >= starts.size())
            return int(text.size());
        // The last place in a line is its line feed, one before the next start. For "ab" and "cde"
        // the starts are 0 and 3, so column 9 of the first line gives 2 and cannot spill into the
        // second.
        const int end = i + 1 < starts.size() ? starts[int(i + 1)] - 1 : int(text.size());
        return std::min(end, starts[int(i)] + int(column));
    }
};

class ScreenInterface : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit ScreenInterface(Screen *screen) : QAccessibleWidget(screen, QAccessible::Terminal) {}

    Screen *screen() const { return static_cast<Screen *>(widget()); }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }

    // QAccessibleTextInterface: read only, so changes are refused.
    void selection(int index, int *start, int *end) const override
    {
        *start = *end = 0;
        qint64 fromLine = 0, toLine = 0;
        qsizetype fromColumn = 0, toColumn = 0;
        if (index != 0 || !screen()->selectionRange(&fromLine, &fromColumn, &toLine, &toColumn))
            return;
        const ReadableText &t = readable();
        *start = t.offsetOf(fromLine, fromColumn);
        *end = t.offsetOf(toLine, toColumn);
    }
    int selectionCount() const override { return screen()->hasSelection() ? 1 : 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    // At the newest line, where the next answer will be.
    int cursorPosition() const override { return characterCount(); }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override
    {
        const QString &all = readable().text;
        start = std::clamp(start, 0, int(all.size()));
        // A negative end means up to the last character. The lower bound is the start already
        // clamped, so text(5, 3) gives an empty string, not a negative length.
        end = end < 0 ? int(all.size()) : std::clamp(end, start, int(all.size()));
        return all.mid(start, end - start);
    }
    QString text(QAccessible::Text t) const override { return QAccessibleWidget::text(t); }
    int characterCount() const override { return int(readable().text.size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int *start, int *end) const override
    {
        *start = 0;
        *end = std::max(offset, characterCount());
        return {};
    }

private:
    // Each query passes through here, so offsets and text come from the same state of the screen.
    const ReadableText &readable() const
    {
        m_text.update(*screen());
        return m_text;
    }

    mutable ReadableText m_text;
};

QAccessibleInterface *screenFactory(const QString &className, QObject *object)
{
    // Null for any other class lets Qt go on looking for a suitable interface.
    if (className == QLatin1String("Screen") && object && object->isWidgetType())
        if (auto *screen = qobject_cast<Screen *>(object))
            return new ScreenInterface(screen);
    return nullptr;
}
} // namespace

void installScreenAccessibility()
{
    static bool installed = false;
    if (!std::exchange(installed, true))
        QAccessible::installFactory(screenFactory);
}

ScreenAnnouncer::ScreenAnnouncer(Screen *screen) : QObject(screen), m_screen(screen)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(PeriodMs);
    connect(&m_timer, &QTimer::timeout, this, &ScreenAnnouncer::tell);
}

void ScreenAnnouncer::added(const QByteArray &oem, bool newLine)
{
    // Nobody listens: nothing is kept, nothing costs.
    if (!QAccessible::isActive())
        return;
    if (newLine)
        m_pending += QLatin1Char('\n');
    m_pending += ScrollBack::shownText(oem);
    // Only the newest of a flood can be spoken anyway.
    if (m_pending.size() > 4096)
        m_pending = m_pending.right(4096);
    // A running timer is left alone: restarting it at each line would put off the event for as
    // long as lines kept coming.
    if (!m_timer.isActive())
        m_timer.start();
}

void ScreenAnnouncer::tell()
{
    if (m_pending.isEmpty())
        return;
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(m_screen);
    QAccessibleTextInterface *text = iface ? iface->textInterface() : nullptr;
    const int end = text ? text->characterCount() : 0;
    // The pending text is the tail of the whole: with 1000 characters and 40 pending, the insert
    // is at 960. Zero is the floor when more is pending than the screen now holds.
    QAccessibleTextInsertEvent event(m_screen, std::max(0, end - int(m_pending.size())), m_pending);
    QAccessible::updateAccessibility(&event);
    m_pending.clear();
}
