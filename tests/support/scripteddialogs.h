#pragma once
// Dialogs that answer from a script and remember what they were asked.
#include "platform/dialogs.h"
#include <QList>
#include <QStringList>
#include <functional>
#include <optional>

class ScriptedDialogs : public Dialogs
{
public:
    void message(const QString &text) override;
    void error(const QString &text) override;
    bool openFile(OpenDialog &op) override;
    std::optional<QString> chooseFolder(const QString &instruction, const QString &root) override;
    bool editLineSettings(const QString &portName, LineSettings &s) override;

    // Answers, taken in order; an empty script answers "cancel".
    QList<std::optional<QString>> openAnswers;
    QList<std::optional<QString>> folderAnswers;
    QList<std::optional<LineSettings>> lineAnswers;
    // Runs while a message box would be open (the operator's reaction).
    std::function<void(const QString &)> whileMessage;

    // What was shown or asked.
    QStringList messages;
    QStringList errors;
    QList<OpenDialog> openRequests;
    QStringList folderRequests; // "instruction|root"
    QStringList lineRequests;   // port names
};
