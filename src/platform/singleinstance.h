#pragma once
#include <QString>

// True when a top-level window titled exactly `title` exists on this desktop
// (X11: by the windows' names, with or without a window manager; Windows: by
// the title). Where no desktop can be asked, nothing is found.
// Usable before the application object exists.
bool topLevelWindowExists(const QString &title);
