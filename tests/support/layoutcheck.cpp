/*
 * Walks the widget tree below a window and collects one line of text per layout fault. For each
 * visible child, walk checks that it lies inside its parent, lets checkText compare the text's
 * size in the widget's own font with the room it has, and goes deeper unless isControl stops it.
 * Siblings are then compared pairwise for overlap. The results gather in one list passed down by
 * reference.
 */
#include "layoutcheck.h"
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionTab>
#include <QTabBar>

namespace {
QString nameOf(const QWidget *w)
{
    // The class name stands in for a missing object name, so the report still points at something.
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

QString shown(const QString &text)
{
    // The ampersand marks a shortcut letter and is not drawn: "&Open" is measured as "Open".
    QString t = text;
    t.remove(QLatin1Char('&'));
    return t;
}

// Controls drawn whole by themselves: their insides are not looked into.
bool isControl(const QWidget *w)
{
    // Without this stop, parts such as a combo box's inner line edit would be walked and reported
    // as children of their own.
    return qobject_cast<const QAbstractScrollArea *>(w) || qobject_cast<const QComboBox *>(w) ||
           qobject_cast<const QTabBar *>(w) || qobject_cast<const QAbstractButton *>(w) ||
           qobject_cast<const QLineEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
           qobject_cast<const QProgressBar *>(w) || qobject_cast<const QLabel *>(w);
}

void checkText(const QWidget *w, QStringList &out)
{
    const QFontMetrics fm = w->fontMetrics();
    auto tooSmall = [&](const QString &text, int need, int room) {
        if (need > room)
            out << QStringLiteral("%1: \"%2\" needs %3 px, has %4").arg(nameOf(w), text).arg(need).arg(room);
    };
    if (const auto *l = qobject_cast<const QLabel *>(w)) {
        // A wrapped label has no single line whose width could be compared.
        if (l->text().isEmpty() || l->wordWrap())
            return;
        const QRect room = l->contentsRect();
        tooSmall(l->text(), fm.horizontalAdvance(l->text()), room.width());
        // The suffix only marks the message; the numbers compared are heights.
        tooSmall(l->text() + QStringLiteral(" (height)"), fm.height(), room.height());
    } else if (const auto *tabs = qobject_cast<const QTabBar *>(w)) {
        for (int i = 0; i < tabs->count(); ++i) {
            QStyleOptionTab opt;
            opt.initFrom(tabs);
            opt.shape = tabs->shape();
            opt.rect = tabs->tabRect(i);
            opt.text = tabs->tabText(i);
            // The style says what is left for the text inside the tab, which is less than the
            // tab's own rectangle when it keeps margins.
            const QRect text = tabs->style()->subElementRect(QStyle::SE_TabBarTabText, &opt, tabs);
            tooSmall(opt.text, fm.horizontalAdvance(opt.text), text.width());
            tooSmall(opt.text + QStringLiteral(" (height)"), fm.height(), text.height());
            if (!tabs->rect().contains(tabs->tabRect(i)))
                out << QStringLiteral("%1: tab \"%2\" reaches outside the row").arg(nameOf(w), opt.text);
        }
    } else if (const auto *box = qobject_cast<const QComboBox *>(w)) {
        QStyleOptionComboBox opt;
        opt.initFrom(box);
        opt.editable = box->isEditable();
        opt.frame = box->hasFrame();
        opt.rect = box->rect();
        const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box);
        // Each item is measured, not just the current one, since another choice must fit as well.
        for (int i = 0; i < box->count(); ++i)
            tooSmall(box->itemText(i), fm.horizontalAdvance(box->itemText(i)), field.width());
        tooSmall(QStringLiteral("(height)"), fm.height(), field.height());
    } else if (const auto *button = qobject_cast<const QAbstractButton *>(w)) {
        if (!button->text().isEmpty())
            tooSmall(shown(button->text()), fm.horizontalAdvance(shown(button->text())), button->width());
        if (button->text().isEmpty() && !button->icon().isNull()) {
            const QSize icon = button->iconSize();
            if (icon.width() > button->width() || icon.height() > button->height())
                out << QStringLiteral("%1: its picture is cut").arg(nameOf(w));
        }
    } else if (const auto *edit = qobject_cast<const QLineEdit *>(w)) {
        // Only the height counts, as a line edit scrolls text that is too long.
        tooSmall(QStringLiteral("(height)"), fm.height(), edit->height());
    }
}

void walk(const QWidget *container, QStringList &out)
{
    QList<const QWidget *> shownChildren;
    for (const QObject *o : container->children()) {
        const auto *w = qobject_cast<const QWidget *>(o);
        // Visibility is asked relative to the container, so a window that is not on screen yet can
        // be checked too.
        if (!w || w->isWindow() || !w->isVisibleTo(container))
            continue;
        shownChildren << w;
        // Both rectangles are in the container's coordinates: a child at x 150 and 60 wide ends at
        // 210 and is reported in a container 200 wide.
        if (!container->rect().contains(w->geometry()))
            out << QStringLiteral("%1 reaches outside %2").arg(nameOf(w), nameOf(container));
        checkText(w, out);
        if (!isControl(w))
            walk(w, out);
    }
    for (qsizetype i = 0; i < shownChildren.size(); ++i)
        for (qsizetype j = i + 1; j < shownChildren.size(); ++j)
            if (shownChildren[i]->geometry().intersects(shownChildren[j]->geometry()))
                out << QStringLiteral("%1 overlaps %2").arg(nameOf(shownChildren[i]), nameOf(shownChildren[j]));
}
} // namespace

QStringList layoutProblems(const QWidget *window)
{
    QStringList out;
    walk(window, out);
    return out;
}
