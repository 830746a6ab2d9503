#pragma once
// The port-number dialog: the ports present in a chooser bound to the serial
// component, the line in force, and "OK", which opens the chosen port and
// names it in the main window's caption. Created hidden once; closing only
// hides it, so its selection lasts for the run.
#include "port/presentports.h"
#include <QDialog>
#include <QTimer>

class QComboBox;
class QLabel;
class QPushButton;
class SerialLink;
class Dialogs;
class StatusLine;
class WindowLook;

class PortNumberDialog : public QDialog
{
    Q_OBJECT
public:
    // How often the list is taken again while the dialog is shown, so an
    // adapter plugged in or pulled out shows at once.
    static constexpr int RescanMs = 1500;

    // The ports are asked for here, again by refresh(), and while shown
    // every RescanMs.
    PortNumberDialog(SerialLink &comm, Dialogs &dialogs, StatusLine &status, WindowLook &look,
              PresentPortsSource presentPorts, PortFactsSource portFacts, QWidget *parent = nullptr);

    // "OK": opens the port; on success names it in the status bar and the
    // caption and closes the dialog. A failure to open escapes (PortError)
    // before any of that.
    void openChosenPort();
    // An entry picked in the box re-targets the component at once; while
    // the port is open this reopens it, which may fail (PortError). A
    // device outside the naming rule is mapped to the number it was offered
    // under, a USB adapter to its /dev/serial/by-id link; the mapping is
    // stored with the settings.
    void retargetToEntry(int index);
    // Selects the entry of the component's port number, or none.
    void showCurrentPort();
    // Takes the list of ports again; the selection stays where it was.
    void refresh();

    // The port numbers in the box, top to bottom.
    QList<int> listedPorts() const;

    QLabel *portsCaption = nullptr;
    QComboBox *portBox = nullptr;
    QPushButton *cancelButton = nullptr;
    QPushButton *okButton = nullptr;
    // The line the component has in force, e.g. "Линия: 19200 8N1 RTS/CTS".
    QLabel *lineLabel = nullptr;

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    void showLine();
    void layOut();

    SerialLink &m_comm;
    StatusLine &m_status;
    WindowLook &m_look;
    PresentPortsSource m_presentPorts;
    PortFactsSource m_portFacts;
    QList<PortEntry> m_entries;
    QList<PortFacts> m_facts;
    QTimer m_rescan;
};
