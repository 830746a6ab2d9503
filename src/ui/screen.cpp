/*
 * Shows the controller's lines in a scrolling view with wrapping, time stamps, a hex mode,
 * selection and search. Lines arrive through addLines() or extendLastLine(), go into the
 * scroll-back, are searched for the current find text and are then painted at a limited rate.
 * Lines are known by running numbers that go on counting when old ones drop out, so the view top,
 * the selection and the matches hold such numbers. Whatever changes the lines, the size or the
 * mode must call syncScrollBars(), which brings the top line, the follow state and the bars back
 * in step.
 */
#include "screen.h"
#include "screenaccessible.h"
#include "text/codepage.h"
#include "ui/fonts.h"
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <utility>
#include <QToolButton>
#include <algorithm>

namespace {
constexpr int kMargin = 2;
constexpr int kHexBytes = 16;
constexpr int kTimeColumns = 13;                          // "HH:mm:ss.zzz "
// 6 + 48 + 1 + 16 = 71 columns. It must agree with what hexRow() builds, as the highlight and the
// horizontal range are computed from it.
constexpr int kHexColumns = 6 + 3 * kHexBytes + 1 + kHexBytes; // offset, bytes, text

#ifdef Q_OS_WIN
const QString kLineEnd = QStringLiteral("\r\n");
#else
const QString kLineEnd = QStringLiteral("\n");
#endif

// Rounds up, so 17 bytes take (17 + 15) / 16 = 2 rows. An empty line still takes one row, or it
// would vanish from the view.
int hexRows(const QByteArray &oem)
{
    return qMax(1, int((oem.size() + kHexBytes - 1) / kHexBytes));
}

// Row 2 starts at byte 32 and is labelled 0020. A short last row is padded with three blanks per
// absent byte, which keeps its text part under that of the rows above. The characters are picked
// by byte offset, so chars must hold one character for each byte of oem.
QString hexRow(const QByteArray &oem, const QString &chars, int row)
{
    const qsizetype from = qsizetype(row) * kHexBytes;
    const qsizetype n = qMin<qsizetype>(kHexBytes, oem.size() - from);
    QString out = QString::asprintf("%04X  ", uint(from));
    for (qsizetype i = 0; i < kHexBytes; ++i)
        out += i < n ? QString::asprintf("%02X ", uint(uchar(oem[from + i]))) : QStringLiteral("   ");
    out += QLatin1Char(' ');
    for (qsizetype i = 0; i < n; ++i)
        out += ScrollBack::isControl(oem[from + i]) ? QChar(u'.') : chars[from + i];
    return out;
}
} // namespace

Screen::Screen(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFont(fixedsysFont(FontHeight));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QPalette p = palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    p.setColor(QPalette::Text, Qt::black);
    setPalette(p);
    viewport()->setBackgroundRole(QPalette::Base);
    // Typing always goes to the command line: a click on the screen, its
    // empty area or its scroll bars must not take the keyboard away.
    setFocusPolicy(Qt::NoFocus);
    verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
    horizontalScrollBar()->setFocusPolicy(Qt::NoFocus);
    // Setting the range or value in syncScrollBars() fires this signal too. m_syncing keeps such a
    // change from being taken for the operator's scrolling and from calling syncScrollBars() again
    // from within itself.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        if (m_syncing)
            return;
        // Scrolled by the operator: the view stays where it was put, and
        // follows again once back at the newest line.
        m_top = m_lines.first() + v;
        m_follow = m_top >= bottomTop();
        syncScrollBars();
        viewport()->update();
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, viewport(),
            qOverload<>(&QWidget::update));

    m_newLines = new QToolButton(this);
    m_newLines->setObjectName(QStringLiteral("NewLines"));
    m_newLines->setText(QStringLiteral("▼ новые строки"));
    m_newLines->setFocusPolicy(Qt::NoFocus);
    m_newLines->setCursor(Qt::ArrowCursor);
    m_newLines->hide();
    connect(m_newLines, &QToolButton::clicked, this, &Screen::scrollToNewest);

    m_paintTimer.setSingleShot(true);
    m_paintTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_paintTimer, &QTimer::timeout, viewport(), qOverload<>(&QWidget::update));
    syncScrollBars();
    installScreenAccessibility();
    m_announcer = new ScreenAnnouncer(this);
}

// Here i counts from the oldest line kept, so the same i names another line once old ones have
// dropped out. An index outside the kept lines gives a null string.
QString Screen::line(int i) const
{
    const qint64 n = m_lines.first() + i;
    return m_lines.contains(n) ? m_lines.text(n) : QString();
}

QStringList Screen::lines() const
{
    QStringList out;
    out.reserve(m_lines.size());
    for (qint64 n = m_lines.first(); n < m_lines.end(); ++n)
        out << m_lines.text(n);
    return out;
}

void Screen::addLines(const QList<QByteArray> &oem)
{
    // Both values are taken before the append: the old end is where the search of the new lines
    // starts, and whether a line was already there decides if the first new one is announced with
    // a break before it.
    const qint64 from = m_lines.end();
    bool afterAnother = !m_lines.isEmpty();
    m_lines.append(oem, QDateTime::currentMSecsSinceEpoch());
    // Goes up with each change to the kept lines. Settings of the view alone, such as
    // setHexView(), leave it as it is.
    ++m_revision;
    // A line break goes before each line but the very first kept.
    for (const QByteArray &line : oem)
        m_announcer->added(line, std::exchange(afterAnother, true));
    if (!m_findText.isEmpty())
        findIn(from, m_lines.end());
    syncScrollBars();
    paintSoon();
}

void Screen::extendLastLine(const QByteArray &oem)
{
    if (m_lines.isEmpty())
        return;
    m_lines.appendToLast(oem);
    ++m_revision;
    m_announcer->added(oem, false);
    const qint64 last = m_lines.end() - 1;
    if (!m_findText.isEmpty()) {
        // The added bytes may complete a match that began in the old part, so the whole last line
        // is searched again. Its earlier matches go first, or they would be listed twice.
        while (!m_matches.isEmpty() && m_matches.last().line == last)
            m_matches.removeLast();
        findIn(last, last + 1);
    }
    syncScrollBars();
    paintSoon();
}

void Screen::removeFirst()
{
    m_lines.removeFirst();
    ++m_revision;
    syncScrollBars();
    viewport()->update();
}

// The find text is kept, so lines that come after a clear are still searched for it.
void Screen::clear()
{
    m_lines.clear();
    ++m_revision;
    m_anchor = m_cursor = Spot{};
    m_matches.clear();
    m_current = -1;
    m_follow = true;
    syncScrollBars();
    viewport()->update();
    emit findChanged();
}

void Screen::restore(const ScrollBack &kept)
{
    // The assignment below brings the limits of the restored copy with it. The limits set on this
    // screen are saved here and put back afterwards.
    const int limit = m_lines.limit();
    const qint64 bytes = m_lines.byteLimit();
    clear();
    m_lines = kept;
    m_lines.setLimit(limit);
    m_lines.setByteLimit(bytes);
    ++m_revision;
    syncScrollBars();
    viewport()->update();
}

void Screen::setScrollBackLimit(int lines)
{
    m_lines.setLimit(lines);
    ++m_revision;
    syncScrollBars();
    viewport()->update();
}

void Screen::setScrollBackBytes(qint64 bytes)
{
    m_lines.setByteLimit(bytes);
    ++m_revision;
    syncScrollBars();
    viewport()->update();
}

void Screen::setShowTimes(bool on)
{
    m_times = on;
    syncScrollBars();
    viewport()->update();
}

// Switching changes how many rows each line takes. The view top is a line number and not a row, so
// a view scrolled back stays at the same line as far as the new bottom allows.
void Screen::setHexView(bool on)
{
    m_hex = on;
    syncScrollBars();
    viewport()->update();
}

void Screen::scrollToNewest()
{
    m_follow = true;
    syncScrollBars();
    viewport()->update();
}

// m_seenEnd is the end of the lines when the view last stood at the bottom, so scrolling back
// alone does not bring up the button; a line must have come since.
bool Screen::newLinesWaiting() const
{
    return !m_follow && m_lines.end() > m_seenEnd;
}

int Screen::rowHeight() const
{
    return qMax(1, fontMetrics().lineSpacing());
}

int Screen::pitch() const
{
    return qMax(1, fontMetrics().horizontalAdvance(QLatin1Char('M')));
}

int Screen::prefixColumns() const
{
    return m_times ? kTimeColumns : 0;
}

// With a viewport 804 pixels wide and a pitch of 8 this gives 100 columns, or 87 beside the time
// stamps. The minimum of 8 keeps a very narrow window from causing a division by zero in the
// wrapping.
int Screen::textColumns() const
{
    return qMax(8, (viewport()->width() - 2 * kMargin) / pitch() - prefixColumns());
}

int Screen::visibleRows() const
{
    return qMax(1, viewport()->height() / rowHeight());
}

// Must agree with the wrapping in paintEvent(), or clicks and scrolling would miss the painted
// rows. At 100 columns a line of 250 characters takes (250 + 99) / 100 = 3 rows.
int Screen::rowsOf(qint64 line) const
{
    const QByteArray &oem = m_lines.at(line).oem;
    if (m_hex)
        return hexRows(oem);
    const int columns = textColumns();
    return qMax(1, int((ScrollBack::shownLength(oem) + columns - 1) / columns));
}

qint64 Screen::bottomTop() const
{
    // The top line of the view that ends with the newest line; found from
    // the bottom, so it costs one screenful whatever is kept.
    int rowsLeft = visibleRows();
    qint64 n = m_lines.end();
    while (n > m_lines.first()) {
        const int rows = rowsOf(n - 1);
        // With 10 rows in view and lines of 4 rows each, two fit and the third would not, so the
        // view starts two lines before the end. The newest line is taken even when it is taller
        // than the view; otherwise there would be nothing to show.
        if (rows > rowsLeft && n != m_lines.end())
            break;
        rowsLeft -= rows;
        --n;
        if (rowsLeft <= 0)
            break;
    }
    return n;
}

void Screen::syncScrollBars()
{
    if (!m_newLines)
        return; // still being made
    m_syncing = true;
    const qint64 first = m_lines.first();
    const qint64 bottom = bottomTop();
    // The order matters. A following view is moved to the bottom, any other is held between the
    // oldest kept line and the bottom, and only then is following decided anew. So a view that
    // reaches the bottom by any way starts to follow, and one whose top line has dropped out moves
    // up to the oldest line left.
    if (m_follow)
        m_top = bottom;
    m_top = qBound(first, m_top, bottom);
    m_follow = m_top >= bottom;
    if (m_follow)
        m_seenEnd = m_lines.end();
    // One step of the bar is one line: the thumb's place and size tell
    // which part of the kept lines is in sight.
    QScrollBar *v = verticalScrollBar();
    v->setRange(0, int(bottom - first));
    v->setPageStep(visibleRows());
    v->setValue(int(m_top - first));
    QScrollBar *h = horizontalScrollBar();
    // Text wraps to the window and needs no sideways scrolling; hex rows do not wrap. With time
    // stamps and a pitch of 8 they need (13 + 71) * 8 + 4 = 676 pixels.
    const int wide = m_hex ? (prefixColumns() + kHexColumns) * pitch() + 2 * kMargin : 0;
    h->setRange(0, qMax(0, wide - viewport()->width()));
    h->setPageStep(viewport()->width());
    h->setSingleStep(pitch());
    m_syncing = false;
    m_newLines->setVisible(newLinesWaiting());
    placeNewLinesButton();
}

void Screen::placeNewLinesButton()
{
    if (!m_newLines->isVisible())
        return;
    m_newLines->adjustSize();
    const QRect vp = viewport()->geometry();
    m_newLines->move(vp.right() - m_newLines->width() - 4, vp.bottom() - m_newLines->height() - 4);
    m_newLines->raise();
}

void Screen::paintSoon()
{
    // A controller that talks without pause brings a block of lines on
    // every pass of the event loop; painting after each would spend the
    // time on text nobody can read at that rate. The first block after a
    // quiet moment is painted at once, so an answer shows without delay;
    // later ones wait for the end of the period.
    if (m_paintTimer.isActive())
        return;
    if (!m_painted.isValid() || m_painted.elapsed() >= PaintPeriodMs) {
        viewport()->update();
        return;
    }
    // Waits only for the rest of the period. The clock restarts in paintEvent(), so a repaint made
    // for another reason counts as well. Blocks that come while the timer runs share its one
    // repaint.
    m_paintTimer.start(int(PaintPeriodMs - m_painted.elapsed()));
}

QString Screen::timeText(qint64 line) const
{
    return QDateTime::fromMSecsSinceEpoch(m_lines.at(line).arrivedMs).toString(QStringLiteral("HH:mm:ss.zzz"));
}

void Screen::paintEvent(QPaintEvent *)
{
    m_painted.restart();
    QPainter p(viewport());
    p.setFont(font());
    const QPalette &pal = palette();
    const int rh = rowHeight(), pw = pitch(), ascent = fontMetrics().ascent();
    const int height = viewport()->height();
    const int x0 = kMargin - horizontalScrollBar()->value();
    const int textX = x0 + prefixColumns() * pw;
    const int columns = textColumns();
    const Spot s0 = std::min(m_anchor, m_cursor), s1 = std::max(m_anchor, m_cursor);
    QColor matchColour = pal.color(QPalette::Highlight);
    matchColour.setAlpha(80);
    // Matches are kept in line order, so the first one in view is found by bisection and the
    // iterator then only moves forward with the lines.
    auto match = std::lower_bound(m_matches.cbegin(), m_matches.cend(), m_top,
                                  [](const ScrollBack::Match &m, qint64 n) { return m.line < n; });
    const int needle = int(m_findText.size());

    int y = 0;
    for (qint64 n = m_top; n < m_lines.end() && y < height; ++n) {
        const QByteArray &oem = m_lines.at(n).oem;
        while (match != m_matches.cend() && match->line < n)
            ++match;
        const bool inSelection = hasSelection() && n >= s0.line && n <= s1.line;
        if (m_times) {
            p.setPen(pal.color(QPalette::PlaceholderText));
            p.drawText(x0, y + ascent, timeText(n));
        }
        if (m_hex) {
            const QString chars = codepage::oem866ToUnicode(oem);
            for (int r = 0, rows = hexRows(oem); r < rows; ++r, y += rh) {
                if (inSelection)
                    p.fillRect(QRect(textX, y, kHexColumns * pw, rh), pal.color(QPalette::Highlight));
                p.setPen(pal.color(inSelection ? QPalette::HighlightedText : QPalette::Text));
                p.drawText(textX, y + ascent, hexRow(oem, chars, r));
            }
            continue;
        }
        const QString text = ScrollBack::shownText(oem);
        // On the first selected line the selection starts at its column, on the last it ends at
        // its column, and lines between are taken whole. A line outside gets an empty range.
        const qsizetype selFrom = !inSelection ? 0 : n == s0.line ? s0.column : 0;
        const qsizetype selTo = !inSelection ? 0 : n == s1.line ? s1.column : text.size();
        const int rows = qMax(1, int((text.size() + columns - 1) / columns));
        for (; match != m_matches.cend() && match->line == n; ++match) {
            // Filled cell by cell because a match may wrap. At 100 columns a match of 4 at column
            // 98 covers the last two cells of one row and the first two of the next.
            for (qsizetype c = match->column; c < match->column + needle; ++c)
                p.fillRect(QRect(textX + int(c % columns) * pw, y + int(c / columns) * rh, pw, rh),
                           matchColour);
        }
        for (int r = 0; r < rows; ++r, y += rh) {
            const qsizetype a = qsizetype(r) * columns, b = qMin(text.size(), a + columns);
            // Cuts the selection to this row. At 100 columns a selection from 90 to 130 gives 90
            // to 100 on the first row and 100 to 130 on the second. With nothing selected both
            // ends meet and the row is drawn in one colour.
            const qsizetype sa = qBound(a, selFrom, b), sb = qBound(a, selTo, b);
            p.setPen(pal.color(QPalette::Text));
            p.drawText(textX, y + ascent, text.mid(a, sa - a));
            if (sb > sa) {
                const QRect box(textX + int(sa - a) * pw, y, int(sb - sa) * pw, rh);
                p.fillRect(box, pal.color(QPalette::Highlight));
                p.setPen(pal.color(QPalette::HighlightedText));
                p.drawText(box.x(), y + ascent, text.mid(sa, sb - sa));
            }
            p.setPen(pal.color(QPalette::Text));
            p.drawText(textX + int(sb - a) * pw, y + ascent, text.mid(sb, b - sb));
        }
    }
}

void Screen::resizeEvent(QResizeEvent *e)
{
    QAbstractScrollArea::resizeEvent(e);
    syncScrollBars();
}

void Screen::changeEvent(QEvent *e)
{
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::FontChange)
        syncScrollBars();
}

// A point above the view gives the start of the top line, one below the last line gives that
// line's end, and onLine is false for both. Callers that need a real hit must check it; it may be
// null.
Screen::Spot Screen::spotAt(QPoint pt, bool *onLine) const
{
    if (onLine)
        *onLine = false;
    if (m_lines.isEmpty())
        return {};
    if (pt.y() < 0)
        return Spot{m_top, 0};
    const int rh = rowHeight(), columns = textColumns();
    int y = 0;
    for (qint64 n = m_top; n < m_lines.end(); ++n) {
        const int rows = rowsOf(n);
        if (pt.y() < y + rows * rh) {
            if (onLine)
                *onLine = true;
            if (m_hex)
                return Spot{n, 0};
            const int row = (pt.y() - y) / rh;
            const int x = pt.x() + horizontalScrollBar()->value() - kMargin - prefixColumns() * pitch();
            // Half a cell is added so that the nearest gap between characters is chosen: with a
            // pitch of 8, x = 11 gives column 1 and x = 13 gives column 2.
            const qsizetype column = qBound(0, (x + pitch() / 2) / pitch(), columns);
            return Spot{n, qMin(qsizetype(row) * columns + column,
                                ScrollBack::shownLength(m_lines.at(n).oem))};
        }
        y += rows * rh;
    }
    const qint64 last = m_lines.end() - 1;
    return Spot{last, ScrollBack::shownLength(m_lines.at(last).oem)};
}

void Screen::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const Spot at = spotAt(e->position().toPoint());
    m_pressed = true;
    m_dragged = false;
    m_pressPoint = e->position().toPoint();
    if (e->modifiers() & Qt::ShiftModifier) {
        // Shift extends the selection from its anchor. With no anchor yet it starts at the top of
        // the view.
        if (m_anchor.line < 0)
            m_anchor = Spot{m_top, 0};
        m_cursor = at;
        m_dragged = true; // a selection, not a click on a line
    } else {
        m_anchor = m_cursor = at;
    }
    viewport()->update();
}

void Screen::mouseMoveEvent(QMouseEvent *e)
{
    if (!m_pressed || !(e->buttons() & Qt::LeftButton))
        return;
    const QPoint pt = e->position().toPoint();
    if ((pt - m_pressPoint).manhattanLength() >= QApplication::startDragDistance())
        m_dragged = true;
    if (!m_dragged)
        return;
    // Dragged past an edge, the view scrolls a line at a time.
    if (pt.y() < 0 || pt.y() >= viewport()->height()) {
        m_top += pt.y() < 0 ? -1 : 1;
        // Following must be off before the call, or syncScrollBars() would put the view straight
        // back to the bottom. The call also holds the moved top within the kept lines, so the spot
        // below is looked up in the scrolled view.
        m_follow = false;
        syncScrollBars();
    }
    m_cursor = spotAt(pt);
    viewport()->update();
}

void Screen::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    // The flag is cleared by the release that ends the double click. Without it that release would
    // count as a plain click and drop the selection just made.
    const bool doubleClicked = std::exchange(m_doubleClicked, false);
    if (m_dragged || doubleClicked) {
        offerSelection();
        return;
    }
    // A click that selects nothing takes the line into the command line and
    // leaves no selection behind.
    bool onLine = false;
    const Spot at = spotAt(e->position().toPoint(), &onLine);
    clearSelection();
    if (onLine)
        emit lineClicked(m_lines.text(at.line));
}

void Screen::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    bool onLine = false;
    const Spot at = spotAt(e->position().toPoint(), &onLine);
    // Set before the check for a line, so the release after a double click on the empty area is
    // not taken for a click either.
    m_pressed = true;
    m_doubleClicked = true;
    if (!onLine)
        return;
    m_anchor = Spot{at.line, 0};
    m_cursor = Spot{at.line, ScrollBack::shownLength(m_lines.at(at.line).oem)};
    viewport()->update();
}

QString Screen::selectedText() const
{
    if (!hasSelection())
        return {};
    const Spot s0 = std::min(m_anchor, m_cursor), s1 = std::max(m_anchor, m_cursor);
    QStringList out;
    // Selected lines that have left the scroll-back are skipped. If the first one is gone, the
    // text starts at column 0 of the oldest line kept. Hex view selects whole lines, and they are
    // copied as text, not as the dump.
    for (qint64 n = qMax(s0.line, m_lines.first()); n <= s1.line && n < m_lines.end(); ++n) {
        const QString text = m_lines.text(n);
        const qsizetype a = n == s0.line && !m_hex ? s0.column : 0;
        const qsizetype b = n == s1.line && !m_hex ? s1.column : text.size();
        out << (m_times ? timeText(n) + QLatin1Char(' ') : QString()) + text.mid(a, b - a);
    }
    return out.join(kLineEnd);
}

// The ends come in text order, whichever way the mouse was dragged. The outputs are written only
// when the result is true.
bool Screen::selectionRange(qint64 *fromLine, qsizetype *fromColumn, qint64 *toLine, qsizetype *toColumn) const
{
    if (!hasSelection())
        return false;
    const Spot s0 = std::min(m_anchor, m_cursor), s1 = std::max(m_anchor, m_cursor);
    *fromLine = s0.line;
    *fromColumn = s0.column;
    *toLine = s1.line;
    *toColumn = s1.column;
    return true;
}

void Screen::offerSelection() const
{
    // On X a selection is pasted with the middle button, as everywhere there.
    QClipboard *clipboard = QApplication::clipboard();
    if (hasSelection() && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void Screen::selectAll()
{
    if (m_lines.isEmpty())
        return;
    const qint64 last = m_lines.end() - 1;
    m_anchor = Spot{m_lines.first(), 0};
    m_cursor = Spot{last, ScrollBack::shownLength(m_lines.at(last).oem)};
    viewport()->update();
}

void Screen::clearSelection()
{
    m_anchor = m_cursor = Spot{};
    viewport()->update();
}

bool Screen::copy() const
{
    if (!hasSelection())
        return false;
    QApplication::clipboard()->setText(selectedText());
    return true;
}

void Screen::findIn(qint64 from, qint64 to)
{
    // Matches of lines that left the scroll-back go with them.
    const qint64 first = m_lines.first();
    qsizetype gone = 0;
    while (gone < m_matches.size() && m_matches[gone].line < first)
        ++gone;
    if (gone) {
        m_matches.remove(0, gone);
        // The index moves with the list: with 3 matches gone, current 5 becomes 2, while current 1
        // is itself gone and becomes -1, none.
        m_current = m_current >= gone ? m_current - int(gone) : -1;
    }
    // Callers pass a range that lies after the matches already held. This keeps the list in line
    // order, which the bisections rely on.
    m_matches += m_lines.find(m_findText, from, to);
    emit findChanged();
}

int Screen::find(const QString &text)
{
    m_findText = text;
    m_matches.clear();
    m_current = -1;
    if (!text.isEmpty())
        findIn(m_lines.first(), m_lines.end());
    else
        emit findChanged();
    viewport()->update();
    return matchCount();
}

bool Screen::findNext(bool towardsOlder)
{
    findIn(m_lines.end(), m_lines.end()); // drops matches of lines gone
    if (m_matches.isEmpty())
        return false;
    const int count = int(m_matches.size());
    if (m_current < 0) {
        // The first step goes from what is in sight.
        const qint64 from = towardsOlder ? m_top + visibleRows() : m_top;
        auto it = std::lower_bound(m_matches.cbegin(), m_matches.cend(), from,
                                   [](const ScrollBack::Match &m, qint64 n) { return m.line < n; });
        m_current = int(it - m_matches.cbegin());
        // Starts at the last match before that point. If there is none, index 0 of 5 gives (0 - 1
        // + 5) % 5 = 4, the newest match.
        if (towardsOlder)
            m_current = (m_current - 1 + count) % count;
        else if (m_current >= count)
            m_current = 0;
    } else {
        // Going back adds count - 1 instead of taking 1 away, so the index never turns negative:
        // with 5 matches, 0 goes to 4.
        m_current = (m_current + (towardsOlder ? count - 1 : 1)) % count;
    }
    const ScrollBack::Match &m = m_matches[m_current];
    // The match found becomes the selection, so copy() takes it at once.
    m_anchor = Spot{m.line, m.column};
    m_cursor = Spot{m.line, m.column + m_findText.size()};
    bringIntoView(m.line);
    emit findChanged();
    return true;
}

void Screen::bringIntoView(qint64 line)
{
    int rows = 0;
    for (qint64 n = m_top; n < m_lines.end() && rows < visibleRows(); ++n) {
        rows += rowsOf(n);
        // A line that is wholly in view moves nothing; one cut off at the lower edge does not
        // count.
        if (n == line && rows <= visibleRows()) {
            viewport()->update();
            return;
        }
    }
    // Leaves some older lines above the target as context: 10 of them with 30 rows in view. Near
    // either end of the kept lines the top is limited.
    m_top = qMax(m_lines.first(), line - visibleRows() / 3);
    m_follow = false;
    syncScrollBars();
    viewport()->update();
}
