#pragma once
#include <QFont>

// "Fixedsys" where the system has it, else a monospaced font, in both cases
// of the given pixel height, so rows keep the height the layout counts on.
QFont fixedsysFont(int pixelHeight);
