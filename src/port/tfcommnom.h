#pragma once
// The port-number dialog: the ports present at start-up in a chooser bound to
// the serial component, and "OK", which opens the chosen port and names it in
// the main window's caption. Created hidden once; closing only hides it, so
// its list and selection last for the run.
#include "presentports.h"
#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class TnrComm;
class Dialogs;
class StatusLine;
class WindowLook;

class TFCommNom : public QDialog
{
    Q_OBJECT
public:
    // The list of ports is taken here, once, and never refreshed.
    TFCommNom(TnrComm &comm, Dialogs &dialogs, StatusLine &status, WindowLook &look,
              const QStringList &reportedPorts, QWidget *parent = nullptr);

    // "OK": opens the port; on success names it in the status bar and the
    // caption and closes the dialog. A failure to open escapes (ECommError)
    // before any of that.
    void Button2Click();
    // An entry picked in the box re-targets the component at once; while
    // the port is open this reopens it, which may fail (ECommError).
    void nrDeviceBox1Change(int index);
    // Selects the entry of the component's port number, or none.
    void showCurrentPort();

    // The port numbers in the box, top to bottom.
    QList<int> listedPorts() const;

    QLabel *Label1 = nullptr;
    QComboBox *nrDeviceBox1 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;

private:
    TnrComm &m_comm;
    StatusLine &m_status;
    WindowLook &m_look;
};
