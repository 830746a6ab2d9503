#pragma once
// The real line on Windows, straight over the Win32 communications API.
// Reads and writes are overlapped; their completion events wake the Qt
// event loop through QWinEventNotifier, so the window thread never blocks
// on the port and a silent line costs nothing while it waits. Receiving is
// a cycle: wait for the "byte received" event, then read what is there.
#include "serialdevice.h"
#include <QWinEventNotifier>
#include <qt_windows.h>

class WinSerialDevice : public SerialDevice
{
    Q_OBJECT
public:
    explicit WinSerialDevice(QObject *parent = nullptr);
    ~WinSerialDevice() override;

    DeviceOpening open(const QString &location, const LineSettings &settings) override;
    void close() override;
    bool isOpen() const override;
    void apply(const LineSettings &settings) override;
    LineSettings lineSettings() const override;
    bool setBreak(bool on) override;
    void write(const QByteArray &bytes) override;
    QByteArray readAll() override;
    void discardInput() override;

private:
    void startWait();
    void onByteReceived();
    void startRead();
    bool collectRead();
    void onReadDone();
    void startWrite();
    void onWriteDone();
    enum class Failed { Reading, Writing };
    void fail(Failed what, DWORD code);

    HANDLE m_handle = INVALID_HANDLE_VALUE;
    OVERLAPPED m_eventOv{};
    OVERLAPPED m_readOv{};
    OVERLAPPED m_writeOv{};
    QWinEventNotifier m_eventDone;
    QWinEventNotifier m_readDone;
    QWinEventNotifier m_writeDone;
    DWORD m_eventMask = 0;
    char m_readBuffer[4096];
    bool m_waiting = false; // for a byte to come
    DWORD m_waitFailure = 0; // how the last wait ended, when it failed
    bool m_reading = false;
    QByteArray m_writing; // the bytes of the write under way
    QByteArray m_queued;  // written after it
    QByteArray m_rx;
    bool m_dtr = true;
    bool m_rts = true;
};
