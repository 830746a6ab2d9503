#pragma once
// The port-number dialog: the ports present in a chooser bound to the serial
// link, the line in force, and "OK", which opens the chosen port and
// names it in the main window's caption. Created hidden once; closing only
// hides it, so its selection lasts for the run.
#include "port/presentports.h"
#include <QDialog>
#include <QTimer>

class QComboBox;
class QLabel;
class QPushButton;
class SerialLink;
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
    PortNumberDialog(SerialLink &comm, StatusLine &status, WindowLook &look,
              PresentPortsSource presentPorts, PortFactsSource portFacts, QWidget *parent = nullptr);

    // "OK": opens the port and closes the dialog; once the port is open
    // (at once, or when a network server answers) names it in the status
    // bar and the caption. A failure is told by the link's openFailed, and
    // one known at once leaves the dialog open.
    void openChosenPort();
    // An entry picked in the box re-targets the link at once; while the
    // port is open this reopens it, which may fail (openFailed). A
    // device outside the naming rule is mapped to the number it was offered
    // under, a USB adapter to its /dev/serial/by-id link; the mapping is
    // stored with the settings.
    void retargetToEntry(int index);
    // Selects the entry of the link's port number, or none.
    void showCurrentPort();
    // Takes the list of ports again; the selection stays where it was.
    void refresh();

    // The port numbers in the box, top to bottom.
    QList<int> listedPorts() const;

    QLabel *portsCaption = nullptr;
    QComboBox *portBox = nullptr;
    QPushButton *cancelButton = nullptr;
    QPushButton *okButton = nullptr;
    // The line the link has in force, e.g. "Линия: 19200 8N1 RTS/CTS".
    QLabel *lineLabel = nullptr;

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    void showLine();
    void layOut();
    void nameOpenPort();

    SerialLink &m_comm;
    StatusLine &m_status;
    WindowLook &m_look;
    PresentPortsSource m_presentPorts;
    PortFactsSource m_portFacts;
    QList<PortEntry> m_entries;
    QList<PortFacts> m_facts;
    QTimer m_rescan;
    bool m_nameWhenOpen = false;
};
