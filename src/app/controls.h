#pragma once
// The controls of the main window. The window owns them and the view owner
// acts on them; collaborators below the window never see this table. Each
// carries the object name that tests and readers of the old form know it by
// (edt, Mterm, stBar ...), set where it is made.
class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QProgressBar;
class QTabBar;
class ViewerEdit;
class QToolButton;
class QWidget;
class QLineEdit;
class QFrame;
class Screen;
class CommandEdit;
class StatusBar;

struct Controls
{
    QWidget *window = nullptr; // FTerminal
    QTabBar *tabs = nullptr;
    QWidget *screenPanel = nullptr;
    QLabel *screenCaption = nullptr;
    Screen *screen = nullptr;
    ViewerEdit *viewer = nullptr;
    QListWidget *quickList = nullptr;
    QFrame *splitter = nullptr;
    QWidget *commandPanel = nullptr;
    QLabel *commandCaption = nullptr;
    CommandEdit *commandLine = nullptr;
    QLineEdit *quickName = nullptr;
    QProgressBar *progress = nullptr;
    StatusBar *statusBar = nullptr;
    QWidget *buttonPanel = nullptr;
    QToolButton *runButton = nullptr;
    QToolButton *contButton = nullptr;
    QToolButton *stopButton = nullptr;
    QToolButton *newButton = nullptr;
    QToolButton *uploadButton = nullptr;
    QMenu *terminalMenu = nullptr;
    QMenu *viewerMenu = nullptr;
    QAction *viewerUploadItem = nullptr;
    QMenu *quickMenu = nullptr; // the quick-call list's menu
};
