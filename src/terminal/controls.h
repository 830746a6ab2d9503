#pragma once
// The controls of the main window that its collaborators act on. The window
// owns them; each collaborator keeps this table of pointers.
class QLabel;
class QListWidget;
class QMenu;
class QProgressBar;
class QTabBar;
class QTextEdit;
class QTimer;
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
    QTimer *timProtect = nullptr;
};

// The normal captions above the screen and above the command line.
#include <QString>
inline const QString kTerminalCaption = QStringLiteral("Windows - Терминал");
inline const QString kCommandCaption = QStringLiteral("Командная строка");

// Selecting a tab from code does not run the tab control's change handler.
void selectTabQuietly(QTabBar *tc, int index);
