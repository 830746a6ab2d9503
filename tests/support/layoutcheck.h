#pragma once
// What a user would see wrong in a window as it stands: a text cut short, a
// control on top of another, a control that reaches outside its window.
#include <QStringList>

class QWidget;

// One line per fault, naming the control by its object name; empty when
// the window shows everything whole.
QStringList layoutProblems(const QWidget *window);
