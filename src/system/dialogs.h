#pragma once
// The one seam through which the program shows boxes and file, folder and
// line-parameter dialogs. The program gets a WidgetDialogs; tests inject a
// scripted one. Every box is titled with the application title.
//
// Two kinds: questions and choosers return an answer, so the caller waits
// for it; reports (message, error) only tell, return at once and never pile
// up: while a report is showing, the same report again adds no box.
#include <QString>
#include <functional>
#include <optional>

inline const QString kAppTitle = QStringLiteral("Ostrelk");

// The open dialog's lasting state: the title it last received, its filter,
// its starting folder and the file last chosen in it.
struct OpenDialog
{
    QString Title;
    QString Filter; // "caption|pattern|caption|pattern"
    QString InitialDir;
    QString FileName;
};

// The save dialog's request: its title, filter, default extension and
// starting folder.
struct SaveDialog
{
    QString Title;
    QString Filter; // "caption|pattern|caption|pattern"
    QString DefaultExt;
    QString InitialDir;
    QString FileName;
};

// The line a port runs (serial/linesettings.h): only its implementations
// and callers, who sit above the serial layer, need to see inside it.
struct LineSettings;
class QDialog;

class Dialogs
{
public:
    virtual ~Dialogs() = default;

    // A report with one OK button. Returns before the operator has read it.
    virtual void message(const QString &text) = 0;
    // The same with the error icon.
    virtual void error(const QString &text) = 0;
    // Runs `then` once no report is showing (at once when none is): what
    // stays on screen under a box, a caption naming what failed, is put
    // back only when the operator has closed it.
    virtual void afterReports(std::function<void()> then) = 0;
    // Shows the open dialog; on a choice stores it in op.FileName and returns true.
    virtual bool openFile(OpenDialog &op) = 0;
    // A folder, the chooser opened at `root`; nothing when cancelled.
    virtual std::optional<QString> chooseFolder(const QString &instruction, const QString &root) = 0;
    // The line-parameter dialog of a port; true when confirmed (s updated).
    virtual bool editLineSettings(const QString &portName, LineSettings &s) = 0;
    // A box with "Да" and "Нет"; true for yes.
    virtual bool question(const QString &text) = 0;
    // Shows the save dialog; on a choice stores it in sd.FileName and returns true.
    virtual bool saveFile(SaveDialog &sd) = 0;
    // Runs one of the program's own modal windows; its result code.
    virtual int exec(QDialog &dialog) = 0;

    // Runs an event handler. An error raised inside ends the handler and is
    // shown in the error box; the program goes on.
    void guard(const std::function<void()> &handler);
    // The same, as a slot.
    template<class F>
    auto guarded(F f)
    {
        return [this, f]() mutable { guard(f); };
    }
};
