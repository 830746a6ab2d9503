#pragma once
// Where the program's files lie: its settings, quick calls and help page.
// The window and ostrelk-cli find the same settings file by the same rule.
#include <QString>
#include <functional>

// The program file, found before the application object exists (which is
// what would otherwise tell it).
QString programFilePath(const char *argv0);

struct AppPaths
{
    QString program; // the program file
    QString ini;     // settings
    QString kbm;     // quick calls
    QString hlp;     // help page
    // Where program files are looked for until the operator picks a folder:
    // the program's own, or the home folder when that is a system folder.
    // Empty: the program's own.
    QString bas;

    // What decides where the files lie: the process's own in the program,
    // made up in tests.
    struct Environment
    {
        QString xdgConfigHome; // $XDG_CONFIG_HOME as set, may be empty
        QString home;          // the user's home folder
        // Whether the program may create files in this folder. Asked, never
        // tried: finding out must leave no trace.
        std::function<bool(const QString &folder)> writable;

        static Environment current();
    };

    // The files next to the program file, named after it.
    static AppPaths besideProgram(const QString &programFile);

    // Whether the folder belongs to the system's installed software (/usr,
    // /opt, /bin ... and everything under them), where the program writes
    // nothing even when it may, as the superuser may everywhere. By the
    // path alone: asking the file system could leave a trace.
    static bool systemFolder(const QString &folder);

    // The files in force. Settings and quick calls lie next to the program
    // when its folder is writable and no system folder, so a copy carried on
    // a stick keeps its own; otherwise (an installed copy) in the user's
    // configuration folder,
    // $XDG_CONFIG_HOME/ostrelk or ~/.config/ostrelk. The help page is the one
    // next to the program, else the one in the installed data folder; when
    // neither is there it is the missing one next to the program.
    static AppPaths forProgram(const QString &programFile, const Environment &env);

    // Makes the folder of the settings and quick-call files when it is not
    // there yet, so it appears on the first write and not before. Every
    // writer of those files calls this first. False with the reason when the
    // folder cannot be made.
    bool makeFolder(QString *error = nullptr) const;
};
