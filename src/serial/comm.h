#pragma once
// The serial link: one port with its line parameters, opening and closing,
// writes, and what came in as signals. Everything runs on the window
// thread; nothing here waits, and no error leaves it as an exception.
#include "errors.h"
#include "linesettings.h"
#include "portnames.h"
#include <QObject>
#include <QTimer>
#include <memory>

class SerialDevice;

// What SerialLink::open() did. Pending: a network server has not answered
// yet; the link then emits openChanged(true) or openFailed() when it does.
struct OpenResult
{
    enum State { Opened, Failed, Pending };
    State state = Failed;
    PortError error; // for Failed

    bool opened() const { return state == Opened; }
    bool failed() const { return state == Failed; }
    bool pending() const { return state == Pending; }
};

class SerialLink : public QObject
{
    Q_OBJECT
public:
    explicit SerialLink(std::unique_ptr<SerialDevice> device, QObject *parent = nullptr);
    ~SerialLink() override;

    quint16 portNumber() const { return m_portNo; }
    // While open or opening: closes, renumbers and opens the new number,
    // which tells how that went by its signals, a failure by openFailed.
    void setPortNumber(quint16 n);

    // While the port is open, what the driver has in force, which may fall
    // short of what was set (lineRefused tells); while it is closed, what
    // the next opening will ask for.
    const LineSettings &lineSettings() const { return m_line; }
    void setLineSettings(const LineSettings &s);

    // Not while an opening is pending: nothing goes out before it settles.
    bool isOpen() const;
    bool isOpening() const { return m_pending; }
    // Opens the port numbered portNumber(); an open port answers Opened at
    // once. Every failure, now or when a pending opening settles, is also
    // emitted as openFailed.
    OpenResult open();
    void close();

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

    // Does nothing while the port is closed.
    void write(const QByteArray &bytes);
    void discardInput();
    // Holds the line in the break condition for ms milliseconds, timed by
    // the event loop. False when the port is closed or its device has no
    // break; a second call while one is held starts the time anew.
    bool holdBreak(int ms);
    bool breakHeld() const { return m_breakEnd.isActive(); }

    SerialDevice &device() { return *m_device; }

signals:
    // Every byte waiting at the moment, in one call.
    void received(QByteArrayView bytes);
    // A receiver raised an error; its text. The port stays open.
    void receiveFailed(const QString &text);
    void openChanged(bool open);
    void openFailed(const PortError &error);
    // The open port went away; openChanged(false) came just before.
    void lost(const PortError &error);
    // The driver refused some of the line values set or opened with; the
    // text names the port, what was refused and what is in force instead.
    void lineRefused(const QString &text);

private:
    // Takes over what the open device has in force and tells what it refused.
    void takeLineInForce();
    void onReadyRead();
    void onLost(const QString &reason);
    void onDeviceOpened();
    void onDeviceOpenFailed(const QString &reason);
    PortError error(PortError::Kind kind, const QString &reason) const;
    void endBreak();

    std::unique_ptr<SerialDevice> m_device;
    quint16 m_portNo = 2;
    LineSettings m_line;
    LineSettings m_asked; // what the last opening or change asked for
    bool m_pending = false;
    // Counts the openings: a settling that comes after a newer opening or a
    // close belongs to none.
    quint64 m_opening = 0;
    PortMap m_portMap;
    PortMap m_addedMappings;
    QTimer m_breakEnd;
};
