#pragma once
// The quick-call list on the window: read when the window is created,
// written back when it closes, edited in its own view (name box, list and
// the list's menu), offered in the menu as ten items, each of which uploads
// the file of its entry. An addition and a removal reach the file at once.
#include "loader/quickfile.h"
#include <QString>
#include <QStringList>

inline const QString kQuickFileTitle = QStringLiteral("Выбор файла для быстрого вызова");

class Dialogs;
class StatusLine;
class UploadSources;
class WindowLook;
struct OpenDialog;

// What the quick calls show in the window; the window's view owner
// implements it, so nothing here holds a widget.
class QuickCallsView
{
public:
    virtual ~QuickCallsView() = default;
    // The name typed in the editor's name box.
    virtual QString quickName() const = 0;
    // The list in the editor, one row per entry; nothing selected.
    virtual void showQuickList(const QStringList &rows) = 0;
    // The row selected in the list, or -1.
    virtual int selectedQuickRow() const = 0;
    // The menu's quick-call items: one caption per entry, the rest hidden.
    virtual void showQuickItems(const QStringList &captions) = 0;
    // The list's own menu, opened from the keyboard.
    virtual void popupQuickMenu() = 0;
};

class QuickCalls
{
public:
    QuickCalls(const QString &fileName, UploadSources &sources, Dialogs &dialogs, OpenDialog &openDialog,
               StatusLine &status, WindowLook &look, QuickCallsView &view);

    // When the window is created: the file into the list.
    void readFile();
    // When the window closes: the list into the file. A failure is shown in
    // a box, or, given `failure`, only put there. False on failure.
    bool writeFile(QString *failure = nullptr);

    // "Добавить": the name in the box, the file chosen in the open dialog;
    // the file written at once. A name that would not read back the same
    // is refused with a status text.
    void addEntry();
    // "Удалить": the selected entry, from the file at once.
    void removeSelected();
    // "Выход": back to the terminal.
    void leaveEditor();
    // Enter in the name box adds; F2 in the list opens its menu. True when
    // the key was taken.
    bool nameKeyReleased(int key);
    bool listKeyReleased(int key);
    // Whenever the menu opens: each entry's name on its item.
    void updateMenuItems();
    // Uploads the file of entry `number`; nothing when there is no such entry.
    void uploadQuickCall(int number);

    const QuickFile &file() const { return m_file; }

private:
    void showList();
    void makeFolder() const;
    QString writeFailureText(const QString &reason) const;
    void reportWriteFailure(const QString &reason);

    QuickFile m_file;
    UploadSources &m_sources;
    Dialogs &m_dialogs;
    OpenDialog &m_openDialog;
    StatusLine &m_status;
    WindowLook &m_look;
    QuickCallsView &m_view;
};
