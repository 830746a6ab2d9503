#include "screen.h"
#include "platform/codepage.h"
#include "platform/fonts.h"
#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace {
constexpr qsizetype kLongText = 200;

class FixedRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // A long line is measured by its length: laying it out to learn its
        // width would cost as much as painting all of it.
        const QString text = index.data(Qt::DisplayRole).toString();
        if (text.size() > kLongText)
            return {option.fontMetrics.horizontalAdvance(QLatin1Char('M')) * int(text.size()) + 8,
                    Screen::rowHeightFor(option.fontMetrics)};
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(Screen::rowHeightFor(option.fontMetrics));
        return s;
    }

    // The style lays out a row's whole text before it clips it, so a long
    // line would cost its full length on every paint. Only the characters
    // that can stand in the viewport are drawn, where they would stand; the
    // font has a fixed pitch, so their place is known.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyleOptionViewItem o(option);
        initStyleOption(&o, index);
        const QWidget *view = o.widget;
        const int pitch = o.fontMetrics.horizontalAdvance(QLatin1Char('M'));
        // Twice the columns that fit: the style still finds the text too
        // long and ends it in an ellipsis, as it would the whole line.
        const int columns = view && pitch > 0 ? 2 * (view->width() / pitch + 4) : 0;
        if (columns > 0 && o.text.size() > columns) {
            const int hidden = qMax(0, -o.rect.x() / pitch - 2);
            o.text = o.text.mid(hidden, columns);
            o.rect.setLeft(o.rect.x() + hidden * pitch);
        }
        const QStyle *style = view ? view->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &o, painter, view);
    }
};
} // namespace

Screen::Screen(QWidget *parent) : QListWidget(parent)
{
    setFont(fixedsysFont(FontHeight));
    setUniformItemSizes(true);
    setItemDelegate(new FixedRowDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Typing always goes to the command line: a click on the screen, its
    // empty area or its scroll bars must not take the keyboard away.
    setFocusPolicy(Qt::NoFocus);
    verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
    horizontalScrollBar()->setFocusPolicy(Qt::NoFocus);

    m_paintTimer.setSingleShot(true);
    m_paintTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_paintTimer, &QTimer::timeout, this, [this] {
        // Painting again takes in everything added while it was held.
        setUpdatesEnabled(true);
        m_painted.restart();
    });
}

QString Screen::line(int i) const
{
    const QListWidgetItem *it = item(i);
    return it ? it->text() : QString();
}

QStringList Screen::lines() const
{
    QStringList out;
    for (int i = 0; i < count(); ++i)
        out << item(i)->text();
    return out;
}

void Screen::setLastLine(const QByteArray &oem)
{
    if (QListWidgetItem *it = item(count() - 1))
        it->setText(codepage::oem866ToUnicode(oem));
}

QByteArray Screen::lastLineOem() const
{
    // Every character on the screen came from a byte of 866.
    return count() ? codepage::unicodeToOem866(item(count() - 1)->text()).value_or(QByteArray()) : QByteArray();
}

void Screen::addLines(const QList<QByteArray> &oem)
{
    QStringList text;
    text.reserve(oem.size());
    for (const QByteArray &line : oem)
        text.append(codepage::oem866ToUnicode(line));
    addItems(text);
    paintSoon();
}

void Screen::paintSoon()
{
    // A controller that talks without pause brings a block of lines on
    // every pass of the event loop; painting after each would spend the
    // time on shaping text nobody can read at that rate. The first block
    // after a quiet moment is painted at once, so an answer shows without
    // delay; later ones wait for the end of the period.
    if (m_paintTimer.isActive())
        return;
    if (!m_painted.isValid() || m_painted.elapsed() >= PaintPeriodMs) {
        m_painted.restart();
        return;
    }
    setUpdatesEnabled(false);
    m_paintTimer.start(int(PaintPeriodMs - m_painted.elapsed()));
}

void Screen::removeFirst(int n)
{
    // One removal of the whole range: the view relays itself out once.
    if (n > 0)
        model()->removeRows(0, qMin(n, count()));
}
