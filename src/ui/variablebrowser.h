#pragma once
#include <QCoro/QCoroTask>
// The variable browser: a list of program variables whose values are read
// from the controller with "print " / "phb " requests and shown in the
// format chosen for each entry. Made when first opened and only hidden when
// closed, so the entries and their formats last for the run. The names
// offered for adding come from "VarList.var" in the program-file folder,
// read again at every activation; without that file the names are typed.
// The browser says what it has to say in its own status line, under its
// list: the main window's is behind it.
#include "browser/varformat.h"
#include <QDialog>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class ControllerSession;
class Dialogs;
class StatusLine;
class FormatDialog;
struct TerminalSettings;

class VariableBrowser : public QDialog
{
    Q_OBJECT
public:
    VariableBrowser(TerminalSettings &settings, ControllerSession &session, Dialogs &dialogs,
                    QWidget *parent = nullptr);
    ~VariableBrowser() override;

    // Runs the browser modally until the operator closes it. Nothing while
    // the refresh of an earlier opening still finishes its last request.
    void open();

    // Event handlers.
    void onActivated();
    void addVariable();
    void enableMenuItems();
    void removeSelected();
    void chooseFormat();
    // Returns at its first wait; the values show as their replies come.
    QCoro::Task<> refreshValues();

    // One format per entry, in step with the list.
    const varformat::VarFormats &formats() const { return m_formats; }
    QStringList entries() const;
    int selectedRow() const;
    bool refreshing() const { return m_refreshing; }
    QString varListPath() const;
    // What the browser's status line says.
    QString statusText() const;

    QWidget *topPanel = nullptr;
    QComboBox *nameBox = nullptr;
    QPushButton *addButton = nullptr;
    QListWidget *variableList = nullptr;
    QMenu *menu = nullptr;
    QAction *removeItem = nullptr;
    QAction *firstSeparator = nullptr;
    QAction *formatItem = nullptr;
    QAction *secondSeparator = nullptr;
    QAction *refreshItem = nullptr;
    QLabel *statusLabel = nullptr;
    FormatDialog *formatDialog = nullptr;

protected:
    bool event(QEvent *e) override;
    void done(int result) override;

private:
    void buildControls();
    // Fills the name box from the names file; without one the box offers
    // nothing and the status line says where the file was looked for.
    void loadNames();
    void openPopup(const QPoint &pos);
    void setRefreshing(bool on);
    // Why a typed name is not added: empty, not sendable to the controller
    // or already in the list; empty when it is added.
    QString refusalOf(const QString &text) const;
    // The variable an entry asks for: its text before the first "=".
    static QString nameOf(const QString &entry);
    // An entry as the controller's code page has it.
    void showEntry(int row, const QByteArray &oem);

    TerminalSettings &m_settings;
    ControllerSession &m_session;
    std::unique_ptr<StatusLine> m_status;
    Dialogs &m_dialogs;
    // The names as added, beside their formats: what a refresh asks for,
    // whatever the list shows now.
    QStringList m_names;
    varformat::VarFormats m_formats;
    bool m_refreshing = false;
    bool m_stopRefresh = false;
    bool m_activating = false;
    bool m_open = false; // between opening and closing
    bool m_toldNamesFile = false; // the status line speaks of the names file
};

inline const QString kBrowserTitle = QStringLiteral("Просмотр переменных");
