#pragma once
#include "system/dialogs.h"
#include "serial/linesettings.h"
#include <QPointer>
#include <QWidget>

// The dialogs an operator sees: Qt message boxes, file and folder dialogs,
// and our line-parameter dialog.
class WidgetDialogs : public Dialogs
{
public:
    void setParent(QWidget *parent) { m_parent = parent; }

    void message(const QString &text) override;
    void error(const QString &text) override;
    bool openFile(OpenDialog &op) override;
    std::optional<QString> chooseFolder(const QString &instruction, const QString &root) override;
    bool editLineSettings(const QString &portName, LineSettings &s) override;
    bool question(const QString &text) override;
    bool saveFile(SaveDialog &sd) override;
    int exec(QDialog &dialog) override;

private:
    QPointer<QWidget> m_parent;
};

// "caption|*.bas|caption|*.kbm" -> Qt's "caption (*.bas);;caption (*.kbm)".
QString qtFileFilter(const QString &filter);
