#pragma once
#include "system/dialogs.h"
#include "serial/linesettings.h"
#include <QHash>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

// The dialogs an operator sees: Qt message boxes, file and folder dialogs,
// and our line-parameter dialog.
class WidgetDialogs : public Dialogs
{
public:
    WidgetDialogs() = default;
    WidgetDialogs(const WidgetDialogs &) = delete;
    WidgetDialogs &operator=(const WidgetDialogs &) = delete;
    // The reports still showing go with it: closed later, they would
    // call back into it.
    ~WidgetDialogs() override;

    void setParent(QWidget *parent) { m_parent = parent; }

    void message(const QString &text) override;
    void error(const QString &text) override;
    void afterReports(std::function<void()> then) override;
    bool openFile(OpenDialog &op) override;
    std::optional<QString> chooseFolder(const QString &instruction, const QString &root) override;
    bool editLineSettings(const QString &portName, LineSettings &s) override;
    bool question(const QString &text) override;
    bool saveFile(SaveDialog &sd) override;
    int exec(QDialog &dialog) override;

private:
    void report(QMessageBox::Icon icon, const QString &text);
    void reportClosed();

    QPointer<QWidget> m_parent;
    // The reports showing, by icon and text: a repeat while one shows (a
    // port lost again and again while nobody is at the desk) is dropped.
    QHash<QString, QPointer<QMessageBox>> m_reports;
    QList<std::function<void()>> m_afterReports;
};

// "caption|*.bas|caption|*.kbm" -> Qt's "caption (*.bas);;caption (*.kbm)".
QString qtFileFilter(const QString &filter);
