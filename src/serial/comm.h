#pragma once
// The serial component: one port with its line parameters, send operations,
// a swappable receive handler and the fatal-error event. Everything runs on
// the window thread; the device signals readiness and the component hands
// every byte waiting at that moment to the receive handler in one call.
#include "linesettings.h"
#include "portnames.h"
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

class SerialDevice;
class Dialogs;

class SerialLink : public QObject
{
    Q_OBJECT
public:
    using ReceiveHandler = std::function<void(SerialLink *com, const char *buffer, quint32 received)>;
    using FatalErrorHandler = std::function<void(SerialLink *sender, quint32 errorCode, quint32 detail,
                                                 const QString &errorMsg, bool &raiseException)>;

    explicit SerialLink(std::unique_ptr<SerialDevice> device, QObject *parent = nullptr);
    ~SerialLink() override;

    quint16 ComPortNo() const { return m_portNo; }
    // While open: closes, renumbers and reopens (which may raise PortError).
    void setComPortNo(quint16 n);

    qint32 BaudRate() const { return m_line.baudRate; }
    void setBaudRate(qint32 v);
    quint8 ByteSize() const { return m_line.byteSize; }
    void setByteSize(quint8 v);
    ::Parity Parity() const { return m_line.parity; }
    void setParity(::Parity v);
    ::StopBits StopBits() const { return m_line.stopBits; }
    void setStopBits(::StopBits v);
    ::StreamProtocol StreamProtocol() const { return m_line.flow; }
    void setStreamProtocol(::StreamProtocol v);
    // While the port is open, what the driver has in force, which may fall
    // short of what was set (lineRefused tells); while it is closed, what
    // the next opening will ask for.
    const LineSettings &lineSettings() const { return m_line; }
    void setLineSettings(const LineSettings &s);

    bool Active() const;
    // true opens the port numbered ComPortNo (nothing if already open). On
    // failure OnFatalError runs with code 1 and, unless it cleared
    // raiseException, PortError ends the calling handler.
    void setActive(bool on);

    // The device name, "COM" + number, and where it lives on this system.
    QString deviceName() const;
    QString devicePath() const;
    // The port as texts name it: its name, then its device where that is not
    // the name itself (on Windows the name is the device): "COM2 (/dev/ttyS1)",
    // or with the name quoted, ""COM2" (/dev/ttyS1)".
    QString portText(bool quoteName) const;
    void setPortMap(const PortMap &map) { m_portMap = map; }
    const PortMap &portMap() const { return m_portMap; }
    // A mapping the operator made in this run (the port dialog); these are
    // the ones the settings file gets, the rest being the file's own.
    void addPortMapping(int n, const QString &path)
    {
        m_portMap.insert(n, path);
        m_addedMappings.insert(n, path);
    }
    const PortMap &addedPortMappings() const { return m_addedMappings; }

    // Sends do nothing while the port is closed.
    void SendByte(char b);
    void SendString(const QByteArray &s);
    void SendBlock(const char *data, int count);
    void PurgeIn();
    // Holds the line in the break condition for ms milliseconds, timed by
    // the event loop. False when the port is closed or its device has no
    // break; a second call while one is held starts the time anew.
    bool holdBreak(int ms);
    bool breakHeld() const { return m_breakEnd.isActive(); }

    void setOnAfterReceive(ReceiveHandler h) { m_onReceive = std::move(h); }
    void setOnFatalError(FatalErrorHandler h) { m_onFatal = std::move(h); }
    // Where errors raised while received bytes are handled are shown; the box
    // is opened after the receive event has returned, never inside it.
    void setDialogs(Dialogs *d) { m_dialogs = d; }

    SerialDevice &device() { return *m_device; }

signals:
    void activeChanged(bool open);
    // The driver refused some of the line values set or opened with; the
    // text names the port, what was refused and what is in force instead.
    void lineRefused(const QString &text);

private:
    // Takes over what the open device has in force and tells what it refused.
    void takeLineInForce(const LineSettings &asked);
    void onReadyRead();
    void onLost(const QString &reason);
    void reportReceiveError(const QString &text);
    void endBreak();

    std::unique_ptr<SerialDevice> m_device;
    quint16 m_portNo = 2;
    LineSettings m_line;
    PortMap m_portMap;
    PortMap m_addedMappings;
    ReceiveHandler m_onReceive;
    FatalErrorHandler m_onFatal;
    Dialogs *m_dialogs = nullptr;
    QTimer m_breakEnd;
};
