#include "screen.h"
#include "platform/codepage.h"
#include "platform/fonts.h"
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace {
class FixedRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(Screen::RowHeight);
        return s;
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
    QPalette p = palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    p.setColor(QPalette::Text, Qt::black);
    setPalette(p);
    // Typing always goes to the command line: a click on the screen, its
    // empty area or its scroll bars must not take the keyboard away.
    setFocusPolicy(Qt::NoFocus);
    verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
    horizontalScrollBar()->setFocusPolicy(Qt::NoFocus);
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

void Screen::addLine(const QByteArray &ansi)
{
    addItem(codepage::ansiToUnicode(ansi));
}

void Screen::setLastLine(const QByteArray &ansi)
{
    if (QListWidgetItem *it = item(count() - 1))
        it->setText(codepage::ansiToUnicode(ansi));
}

QByteArray Screen::lastLineAnsi() const
{
    return count() ? codepage::unicodeToAnsi(item(count() - 1)->text()) : QByteArray();
}

QByteArray Screen::lineAnsiFromBottom(int n) const
{
    const QListWidgetItem *it = item(count() - 1 - n);
    return (n >= 0 && it) ? codepage::unicodeToAnsi(it->text()) : QByteArray();
}

void Screen::removeFirst()
{
    delete takeItem(0);
}
