#pragma once
// The one interface through which the program reaches a serial line, so
// tests can put an in-process fake controller where the real port would be.
#include "linesettings.h"
#include <QByteArray>
#include <QObject>
#include <QString>

class SerialDevice : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // On failure returns false with the system's description in *error.
    virtual bool open(const QString &location, const LineSettings &settings, QString *error) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Applies line settings to an open device without closing it. A value
    // the driver refuses leaves the line as it was; lineSettings() tells.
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

signals:
    void readyRead();
    // The device went away while open (an unplugged adapter, a closed peer).
    void lost(const QString &reason);
};
