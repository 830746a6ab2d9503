#pragma once
// The port number, line parameters and program folder commands, and the
// reporting of port failures.
#include "port/presentports.h"
#include <QObject>
#include <QString>
#include <memory>

struct TerminalSettings;
struct OpenDialog;
class SerialLink;
class Dialogs;
class PortNumberDialog;
class StatusLine;
class WindowLook;
class QWidget;
class PortReconnect;
struct PortError;

class PortCommands
{
public:
    // presentPorts is asked for the ports present when the port-number
    // dialog is opened and while it is shown: asking the system is slow, a
    // start does not.
    PortCommands(TerminalSettings &settings, SerialLink &comm, Dialogs &dialogs, OpenDialog &openDialog,
                 StatusLine &status, WindowLook &look, QWidget *dialogParent,
                 PresentPortsSource presentPorts);
    ~PortCommands();

    // The port-number dialog, made with the ports present the first time it
    // is needed; the settings (port number, port mappings) are read by then.
    PortNumberDialog *commNom();

    void choosePortNumber();
    void chooseLineParameters();
    void chooseProgramFolder();
    // "Сигнал BREAK": holds the break condition for kBreakMs.
    void sendBreakSignal();
    // What the port dialog says of each adapter; the system's by default.
    void setPortFacts(PortFactsSource facts) { m_portFacts = std::move(facts); }
    // Waits for a lost port to come back and opens it again.
    PortReconnect &reconnect() { return *m_reconnect; }
    // The window closes: no more attempts to open the port.
    void windowClosing();

private:
    // Every opening that fails, whoever asked for it, and every loss are
    // told here: in the status bar and in the error box.
    void onOpenFailed(const PortError &e);
    void onLost(const PortError &e);
    void showNotOpen(const PortError &e);
    void showLater(const QString &text);

    TerminalSettings &m_settings;
    SerialLink &m_comm;
    Dialogs &m_dialogs;
    OpenDialog &m_openDialog;
    StatusLine &m_status;
    WindowLook &m_look;
    QWidget *m_dialogParent;
    std::unique_ptr<PortNumberDialog> m_commNom;
    PresentPortsSource m_presentPorts;
    PortFactsSource m_portFacts = systemPortFacts;
    QMetaObject::Connection m_refusals;
    QMetaObject::Connection m_failures;
    QMetaObject::Connection m_losses;
    QMetaObject::Connection m_receiveFailures;
    std::unique_ptr<PortReconnect> m_reconnect;
};

// How long "Сигнал BREAK" holds the line: long enough for any rate down to
// 110 bit/s to see a break, short enough to be no pause for the operator.
constexpr int kBreakMs = 250;

// A chosen folder as the program folder setting holds it: without a trailing separator, except a
// root ("/", "C:\"), which keeps its own.
QString dirBasOfFolder(QString folder);
