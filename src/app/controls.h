#pragma once
// The controls of the main window. The window owns them and the view owner
// acts on them; collaborators below the window never see this table.
class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QProgressBar;
class QTabBar;
class QTextEdit;
class QToolButton;
class QWidget;
class QLineEdit;
class QFrame;
class Screen;
class CommandEdit;
class StatusBar;

struct Controls
{
    QWidget *form = nullptr; // FTerminal
    QTabBar *TC = nullptr;
    QWidget *Panel1 = nullptr;
    QLabel *Label2 = nullptr;
    Screen *Mterm = nullptr;
    QTextEdit *MViev = nullptr;
    QListWidget *lbMac = nullptr;
    QFrame *Splitter1 = nullptr;
    QWidget *Panel2 = nullptr;
    QLabel *Label1 = nullptr;
    CommandEdit *edt = nullptr;
    QLineEdit *edtMac = nullptr;
    QProgressBar *PB1 = nullptr;
    StatusBar *stBar = nullptr;
    QWidget *Panel3 = nullptr;
    QToolButton *spRun = nullptr;
    QToolButton *spCont = nullptr;
    QToolButton *spStop = nullptr;
    QToolButton *spNew = nullptr;
    QToolButton *spLoad = nullptr;
    QMenu *PM_Trm = nullptr;
    QMenu *PM_Viev = nullptr;
    QAction *pmViev_LoadFile = nullptr;
    QMenu *pmMac = nullptr; // the quick-call list's menu
};
