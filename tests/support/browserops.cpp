/*
 * Plays the operator's part in the variable browser: a dialog action is queued first, then the
 * command that opens the dialog is triggered. The caller's moves run inside inBrowser's action.
 * There, update and chooseFormat go through command, and command through rightClick, so a list
 * command starts from a real context menu event.
 */
#include "browserops.h"
#include "ui/variablebrowser.h"
#include "ui/formatdialog.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>

namespace browserops {

VariableBrowser &browserOf(Rig &rig)
{
    return rig.w().browser();
}

bool writeVarList(Rig &rig, const QByteArray &bytes)
{
    QFile f(rig.path(QStringLiteral("VarList.var")));
    // A short write fails too, so a test does not go on with half a list.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

void inBrowser(Rig &rig, std::function<void(VariableBrowser &)> act)
{
    rig.dialogs.dialogActions << [act](QDialog &d) {
        act(static_cast<VariableBrowser &>(d));
        return int(QDialog::Rejected);
    };
    rig.w().menuItem(QStringLiteral("pmMon"))->trigger();
}

bool rightClick(VariableBrowser &b, int row)
{
    QListWidget *lb = b.variableList;
    const int last = lb->count() - 1;
    // Row -1 aims 10 pixels below the last entry, or at (5, 5) in an empty list.
    const QPoint pos = row >= 0 ? lb->visualItemRect(lb->item(row)).center()
                                : QPoint(5, last >= 0 ? lb->visualItemRect(lb->item(last)).bottom() + 10 : 5);
    QContextMenuEvent ev(QContextMenuEvent::Mouse, pos, lb->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(lb->viewport(), &ev);
    return b.menu->isVisible();
}

bool command(VariableBrowser &b, int row, QAction *item)
{
    if (!rightClick(b, row))
        return false;
    b.menu->hide();
    item->trigger();
    // A refresh returns at its first wait; the operator's next move comes
    // after the values.
    return QTest::qWaitFor([&b] { return !b.refreshing(); }, 10000);
}

void add(VariableBrowser &b, const QString &text)
{
    b.nameBox->setEditText(text);
    b.addButton->click();
}

bool chooseFormat(Rig &rig, VariableBrowser &b, int row, const QString &text, QStringList *shown)
{
    // The action has to be queued before command() triggers the item that opens the dialog.
    rig.dialogs.dialogActions << [text, shown](QDialog &d) {
        auto &v = static_cast<FormatDialog &>(d);
        // Read before the box is changed, so the caller gets what the dialog opened with.
        if (shown)
            *shown = {v.nameLabel->text(), v.formatBox->currentText()};
        const int i = v.formatBox->findText(text);
        if (i >= 0)
            v.formatBox->setCurrentIndex(i);
        else
            v.formatBox->setEditText(text);
        return int(QDialog::Rejected);
    };
    return command(b, row, b.formatItem);
}

bool update(VariableBrowser &b)
{
    return command(b, 0, b.refreshItem);
}

} // namespace browserops
