#pragma once
// Asks the desktop, so it sits with the window code: the lock beside it
// (system/singleinstance.h) needs no desktop at all.
#include <QString>

// True when a top-level window titled exactly `title` exists on this desktop
// (X11: by the windows' names, with or without a window manager; Windows: by
// the title). Where no desktop can be asked, nothing is found.
// Usable before the application object exists; once it does, on X11 the
// question goes over its connection.
bool topLevelWindowExists(const QString &title);
