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

// The menus' items, held so that code reaches them without looking them up
// by name; each still carries its object name (pmResume, N7 ...).
struct MenuItems
{
    // The terminal's menu.
    QAction *portNumber = nullptr;     // pmCommNom
    QAction *lineParams = nullptr;     // pmCommParam
    QAction *programFolder = nullptr;  // pmSetDir
    QAction *monitorPeriod = nullptr;  // pmPeriodMon
    QAction *viewFile = nullptr;       // pmVievFile
    QAction *upload = nullptr;         // pmLoadFile
    QAction *uploadClipboard = nullptr; // N7
    QAction *resume = nullptr;         // pmResume
    QAction *monitor = nullptr;        // pmMon
    QAction *stop = nullptr;           // pmStop
    QAction *run = nullptr;            // N4
    QAction *breakSignal = nullptr;    // pmBreak
    QAction *quickCalls[10] = {};      // QC0 ... QC9
    QAction *quickEditor = nullptr;    // QuickEditor
    QAction *saveProgram = nullptr;    // SaveProgrAs
    QAction *variables = nullptr;      // N15
    QAction *log = nullptr;            // pmLog
    QAction *zoomIn = nullptr;         // pmZoomIn
    QAction *zoomOut = nullptr;        // pmZoomOut
    QAction *zoomReset = nullptr;      // pmZoomReset
    QAction *screenCopy = nullptr;     // pmScreenCopy
    QAction *screenClear = nullptr;    // pmScreenClear
    QAction *screenTimes = nullptr;    // pmScreenTimes
    QAction *screenHex = nullptr;      // pmScreenHex
    // The viewer's menu.
    QAction *openFile = nullptr;       // pmViev_Close
    QAction *viewerUpload = nullptr;   // pmViev_LoadFile
    QAction *undo = nullptr;           // N8
    QAction *copy = nullptr;           // pmVievCopy
    QAction *paste = nullptr;          // pmVievPaste
    QAction *selectAll = nullptr;      // pmSelectAll
    // The quick-call list's menu.
    QAction *quickAdd = nullptr;       // pmMacAdd
    QAction *quickRemove = nullptr;    // pmMacDel
    QAction *quickLeave = nullptr;     // pmMacExit
};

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
    MenuItems items;
};
