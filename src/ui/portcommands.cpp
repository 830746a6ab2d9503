#include "portcommands.h"
#include <QFileInfo>
#include "port/portreconnect.h"
#include "portnumberdialog.h"
#include "serial/comm.h"
#include "system/dialogs.h"
#include "serial/serialdevice.h"
#include "serial/telnetcomport.h"
#include "controller/statusline.h"
#include "terminal/terminalsettings.h"
#include <QRegularExpression>
#include <QTimer>

PortCommands::PortCommands(TerminalSettings &settings, SerialLink &comm, Dialogs &dialogs, OpenDialog &openDialog,
                           StatusLine &status, WindowLook &look, QWidget *dialogParent,
                           PresentPortsSource presentPorts)
    : m_settings(settings), m_comm(comm), m_dialogs(dialogs), m_openDialog(openDialog), m_status(status), m_look(look),
      m_dialogParent(dialogParent), m_presentPorts(std::move(presentPorts)), m_reconnect(std::make_unique<PortReconnect>(comm, status))
{
    // Line values the driver turns down (at an opening or a change) are not
    // in force, and the operator is told so.
    m_refusals = QObject::connect(&m_comm, &SerialLink::lineRefused,
                                  [this](const QString &text) { m_status.setStatus(text); });
    m_failures = QObject::connect(&m_comm, &SerialLink::openFailed,
                                  [this](const PortError &e) { onOpenFailed(e); });
    m_losses = QObject::connect(&m_comm, &SerialLink::lost, [this](const PortError &e) { onLost(e); });
    m_receiveFailures = QObject::connect(&m_comm, &SerialLink::receiveFailed, [this](const QString &text) {
        m_status.setStatus(QStringLiteral("Com порт не открыт"));
        showLater(text);
    });
}

PortCommands::~PortCommands()
{
    QObject::disconnect(m_refusals);
    QObject::disconnect(m_failures);
    QObject::disconnect(m_losses);
    QObject::disconnect(m_receiveFailures);
}

void PortCommands::windowClosing()
{
    m_reconnect->stop();
}

PortNumberDialog *PortCommands::commNom()
{
    if (!m_commNom)
        m_commNom = std::make_unique<PortNumberDialog>(m_comm, m_status, m_look, m_presentPorts,
                                                m_portFacts, m_dialogParent);
    return m_commNom.get();
}

void PortCommands::choosePortNumber()
{
    const bool made = m_commNom != nullptr;
    PortNumberDialog *dialog = commNom();
    if (made)
        dialog->refresh();
    else
        dialog->showCurrentPort();
    m_dialogs.exec(*dialog);
}

void PortCommands::chooseLineParameters()
{
    LineSettings line = m_comm.lineSettings();
    if (!m_dialogs.editLineSettings(m_comm.deviceName(), line))
        return;
    QString refused;
    const auto c = QObject::connect(&m_comm, &SerialLink::lineRefused,
                                    [&refused](const QString &text) { refused = text; });
    m_comm.setLineSettings(line);
    QObject::disconnect(c);
    // The operator has just asked for these values: a refusal gets a box.
    if (!refused.isEmpty())
        m_dialogs.message(refused);
    else
        m_status.setStatus(QStringLiteral("%1: %2").arg(m_comm.deviceName(), lineText(m_comm.lineSettings())));
}

void PortCommands::sendBreakSignal()
{
    if (!m_comm.isOpen()) {
        m_status.setStatus(QStringLiteral("Com порт не открыт"));
        return;
    }
    if (m_comm.holdBreak(kBreakMs))
        m_status.setStatus(QStringLiteral("Сигнал BREAK %1 мс: %2").arg(kBreakMs).arg(m_comm.deviceName()));
    else
        m_status.setStatus(QStringLiteral("Порт %1 не может подать сигнал BREAK").arg(m_comm.deviceName()));
}

QString dirBasOfFolder(QString folder)
{
    static const QRegularExpression driveRoot(QStringLiteral("^[A-Za-z]:[\\\\/]$"));
    auto isSeparator = [](QChar c) { return c == u'/' || c == u'\\'; };
    while (folder.size() > 1 && isSeparator(folder.back()) && !driveRoot.match(folder).hasMatch())
        folder.chop(1);
    return folder;
}

void PortCommands::chooseProgramFolder()
{
    // Opened at the folder in force, where the operator most likely picks
    // a neighbour; at the top of the tree while there is none.
    const QString inForce = m_settings.programFolder;
    const QString start = !inForce.isEmpty() && QFileInfo(inForce).isDir() ? inForce : m_settings.folderChooserRoot;
    const auto folder = m_dialogs.chooseFolder(QStringLiteral("Выбор директории файлов *.bas"), start);
    if (!folder)
        return;
    m_settings.programFolder = dirBasOfFolder(*folder);
    m_openDialog.InitialDir = m_settings.programFolder;
}

void PortCommands::showNotOpen(const PortError &e)
{
    // A network server is named with the reason in the status bar too: a
    // host that does not answer is no device path the operator could check.
    if (NetworkLocation::parse(m_comm.devicePath()).kind != NetworkLocation::None)
        m_status.setStatus(QStringLiteral("Com порт не открыт: ") + e.reason);
    else
        m_status.setStatus(QStringLiteral("Com порт не открыт"));
}

void PortCommands::onOpenFailed(const PortError &e)
{
    // A lost port that is not back yet: the loss was reported once.
    if (m_reconnect->attempting()) {
        m_reconnect->attemptFailed(e.droppedAtOnce);
        return;
    }
    showNotOpen(e);
    m_dialogs.error(portErrorText(e));
}

void PortCommands::onLost(const PortError &e)
{
    showNotOpen(e);
    // A port the waiting reopened and that dropped at once again gets no
    // box of its own: the first loss was reported, the status tells the rest.
    if (m_reconnect->portLost())
        showLater(portErrorText(e));
}

void PortCommands::showLater(const QString &text)
{
    // The box opens after the receive event has returned, never inside it:
    // QSerialPort would not deliver more bytes while its slot still runs.
    Dialogs *d = &m_dialogs;
    QTimer::singleShot(0, m_reconnect.get(), [d, text] { d->error(text); });
}
