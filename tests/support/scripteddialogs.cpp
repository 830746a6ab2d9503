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
