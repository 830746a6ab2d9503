#pragma once
#include <QIcon>

// The pictures of the speed buttons and menu items, drawn by the program
// itself so it needs no image files.
namespace icons {
QIcon run();
QIcon cont();
QIcon stop();
QIcon fresh(); // "new"
QIcon load();
QIcon settings();
QIcon view();
QIcon monitor();
QIcon quick();
QIcon save();
// The program's own picture, for its window where the theme has none.
QIcon program();
} // namespace icons
