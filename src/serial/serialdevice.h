#pragma once
// The one interface through which the program reaches a serial line, so
// tests can put an in-process fake controller where the real port would be.
#include "linesettings.h"
#include <QByteArray>
#include <QObject>
#include <QString>

// How an opening went. A device behind a network server cannot know at
// once: its opening is Pending and settles later with opened() or
// openFailed(); until then the device is not open.
struct DeviceOpening
{
    enum State { Opened, Failed, Pending };
    State state = Failed;
    QString error; // the system's or the server's words, for Failed

    static DeviceOpening opened() { return {Opened, {}}; }
    static DeviceOpening failed(const QString &why) { return {Failed, why}; }
    static DeviceOpening pending() { return {Pending, {}}; }
};

class SerialDevice : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Never waits: what cannot be known at once is Pending. A second call
    // while open answers Opened; while pending, Pending.
    virtual DeviceOpening open(const QString &location, const LineSettings &settings) = 0;
    // Also abandons a pending opening, which then settles no more.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual bool isOpening() const { return false; }
    // Applies line settings to an open device without closing it. A value
    // the driver refuses leaves the line as it was; lineSettings() tells,
    // at once or, for a device that learns it later, after lineSettled().
    virtual void apply(const LineSettings &settings) = 0;
    // What the open device has in force, whatever was asked of it. The
    // modem control lines (dtr, rts) are the ones last asked for: not every
    // device can read them back.
    virtual LineSettings lineSettings() const = 0;
    // Holds the line in the break condition (on) or ends it (off); false
    // when the device cannot. The caller times the break, never the device.
    virtual bool setBreak(bool on) = 0;
    // Queues the bytes and starts writing them; never waits for the line.
    virtual void write(const QByteArray &bytes) = 0;
    virtual QByteArray readAll() = 0;
    virtual void discardInput() = 0;
    // What the device holds on the link's behalf: bytes received and not
    // yet read, bytes not yet sent, a command of the line's protocol not yet
    // whole. Whatever the peer does, this stays bounded.
    virtual qint64 heldBytes() const { return 0; }

signals:
    void readyRead();
    // A pending opening settled.
    void opened();
    void openFailed(const QString &reason);
    // The device went away while open (an unplugged adapter, a closed peer).
    void lost(const QString &reason);
    // What is in force became known after the fact (a network server's
    // answers to the line asked of it).
    void lineSettled();
};
