#pragma once
// The quick-call list on the window: read when the window is created,
// written back when it closes, edited in its own view (name box, list and
// the list's menu), offered in the menu as the items QC0 ... QC9, each of
// which uploads the file of its entry. A removal reaches the file at once.
#include "loader/quickfile.h"
#include <QList>
#include <QObject>
#include "platform/keypresses.h"
#include <QString>

class QAction;
class QLineEdit;
class QListWidget;
class QMenu;
class QWidget;
class Dialogs;
class UploadSources;
class WindowLook;
struct OpenDialog;
struct TerminalState;

// The controls of the editor view and the submenu the list fills.
struct QuickControls
{
    QWidget *window = nullptr; // F2 opens the list's menu relative to it
    QListWidget *lbMac = nullptr;
    QLineEdit *edtMac = nullptr;
    QMenu *pmMac = nullptr;
    QMenu *Quick = nullptr; // holds QC0 ... QC9, tagged 0 ... 9
};

class QuickCalls : public QObject
{
public:
    QuickCalls(TerminalState &state, const QString &fileName, UploadSources &sources,
               Dialogs &dialogs, OpenDialog &OP, WindowLook &look, const QuickControls &ui);

    // When the window is created: the file into the list.
    void readFile();
    // When the window closes: the list into the file. A failure is shown in
    // a box, or, given `failure`, only put there. False on failure.
    bool writeFile(QString *failure = nullptr);

    void pmMacAddClick();
    void pmMacDelClick();
    void pmMacExitClick();
    // Enter in the name box adds; F2 in the list opens its menu. True when
    // the key was taken.
    bool edtMacKeyUp(int key);
    bool lbMacKeyUp(int key);
    // Whenever the menu opens: each entry's name on its item, the rest hidden.
    void QuickMeasureItem();
    // Uploads the file of entry `tag`; nothing when there is no such entry.
    void QC0Click(int tag);

    const QuickFile &file() const { return m_file; }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void showList();
    QString writeFailureText(const QString &reason) const;
    void reportWriteFailure(const QString &reason);

    TerminalState &m_state;
    QuickFile m_file;
    UploadSources &m_sources;
    Dialogs &m_dialogs;
    OpenDialog &m_OP;
    WindowLook &m_look;
    QuickControls m_ui;
    QList<QAction *> m_items; // QC0 ... QC9
    // Keys pressed in the name box and in the list: a key acts on its
    // release only where it was pressed.
    KeyPresses m_edtMacPressed;
    KeyPresses m_lbMacPressed;
};
