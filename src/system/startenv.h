#pragma once
// What the process asks of its surroundings around the creation of the
// application object, so that a start that works prints nothing and Qt's
// own dialogs speak the program's language.
#include <QString>

// The user's private runtime folder, the one place for what only this user
// may touch (the one-copy lock, a local socket beside it). The session's
// $XDG_RUNTIME_DIR when it is a folder of the user's that nobody else may
// enter (it is closed to others when it was not). Otherwise
// runtime-<uid> in the temporary folder, created with mode 0700; when that
// name is taken by someone or something else, a fallback folder
// runtime-<uid>-XXXXXX of the user's: one that is there already (so that a
// second copy finds the first one's lock), else a fresh one. Points
// XDG_RUNTIME_DIR at the folder, as Qt would, but without its warning on
// the console, so a later call gives the same folder. Call before the
// application object exists. Empty where the system has none.
QString prepareRuntimeDir();

// Where prepareRuntimeDir() would find the folder when nothing is in the
// way, without making or changing anything (for --help).
QString usualRuntimeDir();

// Removes a fallback runtime folder when it goes, once armed: the running
// copy arms it when it holds the lock, and lets the lock go first (it is
// made before the lock). A copy that is refused leaves the folder to the
// one that runs.
class FallbackRuntimeDirRemoval
{
public:
    FallbackRuntimeDirRemoval() = default;
    FallbackRuntimeDirRemoval(const FallbackRuntimeDirRemoval &) = delete;
    FallbackRuntimeDirRemoval &operator=(const FallbackRuntimeDirRemoval &) = delete;
    ~FallbackRuntimeDirRemoval();
    // `dir` is removed at the end when it is a fallback folder.
    void arm(const QString &dir);

private:
    QString m_dir;
};

// Installs Qt's own Russian texts (qtbase_ru from Qt's translations folder)
// for the standard dialogs and buttons. Call right after the application
// object exists. False when the translations are not installed.
bool installQtTranslations();
