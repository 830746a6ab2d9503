/*
 * Plays the operator from a script: a call that wants an answer first records its request, then
 * takes the next answer from the front of its queue. An empty queue cancels, and so does a queued
 * nullopt, which that call uses up.
 */
#include <QDialog>
#include "scripteddialogs.h"

void ScriptedDialogs::message(const QString &text)
{
    messages << text;
    if (whileMessage)
        whileMessage(text);
}

void ScriptedDialogs::error(const QString &text)
{
    errors << text;
}

bool ScriptedDialogs::openFile(OpenDialog &op)
{
    openRequests << op;
    if (openAnswers.isEmpty())
        return false;
    const auto a = openAnswers.takeFirst();
    if (!a)
        return false;
    op.FileName = *a;
    return true;
}

std::optional<QString> ScriptedDialogs::chooseFolder(const QString &instruction, const QString &root)
{
    folderRequests << instruction + QLatin1Char('|') + root;
    return folderAnswers.isEmpty() ? std::nullopt : folderAnswers.takeFirst();
}

bool ScriptedDialogs::editLineSettings(const QString &portName, LineSettings &s)
{
    lineRequests << portName;
    if (lineAnswers.isEmpty())
        return false;
    const auto a = lineAnswers.takeFirst();
    if (!a)
        return false;
    s = *a;
    return true;
}

bool ScriptedDialogs::question(const QString &text)
{
    questions << text;
    // Runs before the queue is read, so the hook can still append the answer to this very
    // question.
    if (whileQuestion)
        whileQuestion(text);
    return questionAnswers.isEmpty() ? false : questionAnswers.takeFirst();
}

bool ScriptedDialogs::saveFile(SaveDialog &sd)
{
    saveRequests << sd;
    if (saveAnswers.isEmpty())
        return false;
    const auto a = saveAnswers.takeFirst();
    if (!a)
        return false;
    // With InitialDir "/tmp/a" and FileName "x.bas", an empty answer gives "/tmp/a/x.bas".
    sd.FileName = a->isEmpty() ? sd.InitialDir + QLatin1Char('/') + sd.FileName : *a;
    return true;
}

int ScriptedDialogs::exec(QDialog &dialog)
{
    dialogsRun << dialog.objectName();
    if (dialogActions.isEmpty())
        return QDialog::Rejected;
    // The action leaves the queue before it runs, so a dialog opened inside it takes the next one.
    return dialogActions.takeFirst()(dialog);
}
