#pragma once
// Dialogs that answer from a script and remember what they were asked.
#include "system/dialogs.h"
#include "serial/linesettings.h"
#include <QList>
#include <QStringList>
#include <functional>
#include <optional>

class ScriptedDialogs : public Dialogs
{
public:
    void message(const QString &text) override;
    void error(const QString &text) override;
    // The scripted operator closes every report at once.
    void afterReports(std::function<void()> then) override { then(); }
    bool openFile(OpenDialog &op) override;
    std::optional<QString> chooseFolder(const QString &instruction, const QString &root) override;
    bool editLineSettings(const QString &portName, LineSettings &s) override;
    bool question(const QString &text) override;
    bool saveFile(SaveDialog &sd) override;
    int exec(QDialog &dialog) override;

    // Answers, taken in order; an empty script answers "cancel".
    QList<std::optional<QString>> openAnswers;
    QList<std::optional<QString>> folderAnswers;
    QList<std::optional<LineSettings>> lineAnswers;
    QList<bool> questionAnswers;            // an empty script answers "no"
    // An empty answer takes the name offered, in the folder offered (Enter).
    QList<std::optional<QString>> saveAnswers;
    // Acts on one of the program's own modal windows as the operator would
    // (clicks, picks) and returns its result; taken in order. With none
    // left the window is rejected.
    QList<std::function<int(QDialog &)>> dialogActions;
    // Runs while a message box would be showing (the operator's reaction).
    std::function<void(const QString &)> whileMessage;
    // Runs while a question would be open, before its scripted answer.
    std::function<void(const QString &)> whileQuestion;

    // What was shown or asked.
    QStringList messages;
    QStringList errors;
    QList<OpenDialog> openRequests;
    QStringList folderRequests; // "instruction|root"
    QStringList lineRequests;   // port names
    QStringList questions;
    QList<SaveDialog> saveRequests;
    QStringList dialogsRun;     // object names of the modal windows run
};
