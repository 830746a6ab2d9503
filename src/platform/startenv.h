#pragma once
// What the process asks of its surroundings around the creation of the
// application object, so that a start that works prints nothing and Qt's
// own dialogs speak the program's language.
#include <QString>

// Where XDG_RUNTIME_DIR is unset or empty, points it at a private folder
// (runtime-<uid> in the temporary folder, created with mode 0700, or a fresh
// one when that name is taken by someone else), as Qt would, but without
// its warning on the console. Call before the application object exists.
// Returns the runtime folder in force; empty where the system has none.
QString prepareRuntimeDir();

// Installs Qt's own Russian texts (qtbase_ru from Qt's translations folder)
// for the standard dialogs and buttons. Call right after the application
// object exists. False when the translations are not installed.
bool installQtTranslations();
