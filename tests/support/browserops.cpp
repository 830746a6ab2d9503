#include "browserops.h"
#include "browser/tfbrowser.h"
#include "browser/tfvidvar.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

namespace browserops {

TFBrowser &browserOf(Rig &rig)
{
    return rig.w().browser();
}

bool writeVarList(Rig &rig, const QByteArray &bytes)
{
    QFile f(rig.path(QStringLiteral("VarList.var")));
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

void inBrowser(Rig &rig, std::function<void(TFBrowser &)> act)
{
    rig.dialogs.dialogActions << [act](QDialog &d) {
        act(static_cast<TFBrowser &>(d));
        return int(QDialog::Rejected);
    };
    rig.w().menuItem(QStringLiteral("pmMon"))->trigger();
}

bool rightClick(TFBrowser &b, int row)
{
    QListWidget *lb = b.lbVarList;
    const int last = lb->count() - 1;
    const QPoint pos = row >= 0 ? lb->visualItemRect(lb->item(row)).center()
                                : QPoint(5, last >= 0 ? lb->visualItemRect(lb->item(last)).bottom() + 10 : 5);
    QContextMenuEvent ev(QContextMenuEvent::Mouse, pos, lb->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(lb->viewport(), &ev);
    return b.pmBrow->isVisible();
}

bool command(TFBrowser &b, int row, QAction *item)
{
    if (!rightClick(b, row))
        return false;
    b.pmBrow->hide();
    item->trigger();
    return true;
}

void add(TFBrowser &b, const QString &text)
{
    b.cbSpisVar->setEditText(text);
    b.btnAddVar->click();
}

bool chooseFormat(Rig &rig, TFBrowser &b, int row, const QString &text, QStringList *shown)
{
    rig.dialogs.dialogActions << [text, shown](QDialog &d) {
        auto &v = static_cast<TFVidVar &>(d);
        if (shown)
            *shown = {v.labImVar->text(), v.cbVidVar->currentText()};
        const int i = v.cbVidVar->findText(text);
        if (i >= 0)
            v.cbVidVar->setCurrentIndex(i);
        else
            v.cbVidVar->setEditText(text);
        return int(QDialog::Rejected);
    };
    return command(b, row, b.pmVid);
}

bool update(TFBrowser &b)
{
    return command(b, 0, b.pmUpdate);
}

} // namespace browserops
