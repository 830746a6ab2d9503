#pragma once
// The terminal screen: the scroll-back of what the controller said, newest
// at the bottom. Only the rows in sight are laid out and painted, so the
// cost of a line does not grow with how many are kept. Long lines wrap. The
// view follows the newest line until the operator scrolls up; then it stays
// and a button tells that new lines came. The screen never takes the
// keyboard: typing goes to the command line, and the window hands the
// screen's own keys (select all, copy, find, clear) to it.
#include "terminal/scrollback.h"
#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>

class QToolButton;
class ScreenAnnouncer;

class Screen : public QAbstractScrollArea
{
    Q_OBJECT
public:
    static constexpr int FontHeight = 11;

    explicit Screen(QWidget *parent = nullptr);

    // The height of one row of text in the font in force.
    int rowHeight() const;

    // Kept lines, oldest first, as shown.
    int lineCount() const { return int(m_lines.size()); }
    QString line(int i) const;
    QStringList lines() const;
    const ScrollBack &scrollBack() const { return m_lines; }

    // Lines given in the controller's code page, all in one go.
    void addLines(const QList<QByteArray> &oem);
    // Bytes that belong to the newest line, shown after it.
    void extendLastLine(const QByteArray &oem);
    void removeFirst();
    // The screen and its scroll-back.
    void clear();
    // Puts back what scrollBack() gave earlier, with the view at the newest line.
    void restore(const ScrollBack &kept);
    void setScrollBackLimit(int lines);
    int scrollBackLimit() const { return m_lines.limit(); }
    void setScrollBackBytes(qint64 bytes);

    // The local time each line came, before it.
    void setShowTimes(bool on);
    bool showTimes() const { return m_times; }
    // The bytes in hex beside their text, 16 to a row, with offsets.
    void setHexView(bool on);
    bool hexView() const { return m_hex; }

    // True while the newest line is in sight and new ones will be.
    bool followsNewest() const { return m_follow; }
    void scrollToNewest();
    // The kept line at the top of the view, counted from the oldest.
    int topLine() const { return int(m_top - m_lines.first()); }
    bool newLinesWaiting() const;

    // Counts every change of the kept lines: what was made from them
    // earlier is stale when it differs.
    quint64 revision() const { return m_revision; }

    bool hasSelection() const { return m_anchor != m_cursor; }
    // Where the selection begins and ends, in kept lines and shown
    // columns; false when nothing is selected.
    bool selectionRange(qint64 *fromLine, qsizetype *fromColumn, qint64 *toLine, qsizetype *toColumn) const;
    QString selectedText() const;
    void selectAll();
    void clearSelection();
    // The selection to the clipboard, with the platform's line ends; false
    // when nothing is selected.
    bool copy() const;

    // Marks every place the text stands; returns how many there are.
    int find(const QString &text);
    // Goes to the next match towards older or newer lines, selects it and
    // brings it into view; false when there is none. The first step goes
    // from the bottom of what is in sight upward, or from its top downward.
    static constexpr bool Older = true;
    static constexpr bool Newer = false;
    bool findNext(bool towardsOlder);
    int matchCount() const { return int(m_matches.size()); }
    // 1-based number of the current match, 0 before the first step.
    int currentMatch() const { return m_current + 1; }

    // Lines that come faster than this are painted together.
    static constexpr int PaintPeriodMs = 20;

signals:
    // A single click on a line, which is not a selection.
    void lineClicked(const QString &text);
    void findChanged();

protected:
    void paintEvent(QPaintEvent *e) override;
    // The view paints from its own top line when the bars move.
    void scrollContentsBy(int, int) override {}
    void resizeEvent(QResizeEvent *e) override;
    void changeEvent(QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    struct Spot
    {
        qint64 line = -1;
        qsizetype column = 0;
        friend bool operator==(const Spot &, const Spot &) = default;
        friend bool operator<(const Spot &a, const Spot &b)
        {
            return a.line < b.line || (a.line == b.line && a.column < b.column);
        }
    };

    int pitch() const;
    int prefixColumns() const;
    int textColumns() const;
    int visibleRows() const;
    int rowsOf(qint64 line) const;
    qint64 bottomTop() const;
    void syncScrollBars();
    void paintSoon();
    void placeNewLinesButton();
    Spot spotAt(QPoint p, bool *onLine = nullptr) const;
    void bringIntoView(qint64 line);
    QString timeText(qint64 line) const;
    void findIn(qint64 from, qint64 to);
    // The selection made with the mouse becomes the primary selection.
    void offerSelection() const;

    ScrollBack m_lines;
    qint64 m_top = 0;   // the line at the top of the view
    bool m_follow = true;
    bool m_syncing = false;
    bool m_times = false;
    bool m_hex = false;
    qint64 m_seenEnd = 0; // the end of the lines when the operator last saw the newest
    QToolButton *m_newLines = nullptr;

    Spot m_anchor, m_cursor;
    bool m_pressed = false;
    bool m_dragged = false;
    bool m_doubleClicked = false;
    QPoint m_pressPoint;

    QString m_findText;
    QList<ScrollBack::Match> m_matches;
    int m_current = -1;

    quint64 m_revision = 0;
    ScreenAnnouncer *m_announcer = nullptr;

    QElapsedTimer m_painted;
    QTimer m_paintTimer;
};
