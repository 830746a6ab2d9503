#pragma once
// The operator's moves in the variable browser of a Rig's window. The
// browser and its format dialog run through the scripted dialogs, so every
// move is made from inside a dialog action.
#include "rig.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class VariableBrowser;

namespace browserops {

VariableBrowser &browserOf(Rig &rig);
// Writes "VarList.var" into the folder the window starts with.
bool writeVarList(Rig &rig, const QByteArray &bytes);
// Opens the browser from the menu and acts in it; the browser then closes
// with its close box.
void inBrowser(Rig &rig, std::function<void(VariableBrowser &)> act);
// A right-click on an entry, or on the empty area below them (row -1);
// true when the menu opened. The menu stays open.
bool rightClick(VariableBrowser &b, int row);
// A command of the list's menu on an entry: the menu closes, then the
// command runs, as a click on the item does. A disabled item does nothing.
// False when the menu did not open.
bool command(VariableBrowser &b, int row, QAction *item);
// Types a name into the name box and presses "Добавить".
void add(VariableBrowser &b, const QString &text);
// "Вид" on an entry; the dialog is closed with the box showing `text`
// (picked when it is one of the items, typed otherwise). What the dialog
// showed on opening goes to *shown: the entry's text and the box's text.
bool chooseFormat(Rig &rig, VariableBrowser &b, int row, const QString &text, QStringList *shown = nullptr);
// "Обновить" from the menu on the first entry.
bool update(VariableBrowser &b);

} // namespace browserops
