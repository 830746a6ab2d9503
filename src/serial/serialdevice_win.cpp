#include "serialdevice_win.h"
#include <utility>

namespace {
// Overlapped operations signal a manual-reset event: it must be put back by
// hand once a completion is taken, or the notifier would fire again and again.
HANDLE newEvent()
{
    return CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

QString systemText(DWORD code)
{
    wchar_t *text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                       | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    QString s = n ? QString::fromWCharArray(text, int(n)).trimmed() : QStringLiteral("error %1").arg(code);
    LocalFree(text);
    return s;
}

// Failures by which a driver says that its device is no longer there.
bool meansGone(DWORD code)
{
    switch (code) {
    case ERROR_ACCESS_DENIED:
    case ERROR_BAD_COMMAND:
    case ERROR_DEVICE_REMOVED:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_HANDLE:
    case ERROR_OPERATION_ABORTED:
        return true;
    default:
        return false;
    }
}

void setFields(DCB &dcb, const LineSettings &s, bool dtr, bool rts)
{
    static const BYTE parities[] = {NOPARITY, ODDPARITY, EVENPARITY, MARKPARITY, SPACEPARITY};
    dcb.BaudRate = DWORD(s.baudRate);
    dcb.ByteSize = s.byteSize;
    dcb.Parity = parities[int(s.parity)];
    dcb.fParity = s.parity != Parity::None;
    switch (s.stopBits) {
    case StopBits::One: dcb.StopBits = ONESTOPBIT; break;
    case StopBits::OnePointFive: dcb.StopBits = ONE5STOPBITS; break;
    case StopBits::Two: dcb.StopBits = TWOSTOPBITS; break;
    }
    // Every byte as it is: no NUL stripping, no error character, and a
    // parity or framing error does not stop the port until it is cleared.
    dcb.fBinary = TRUE;
    dcb.fNull = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fAbortOnError = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fTXContinueOnXoff = TRUE;
    dcb.fDtrControl = dtr ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
    dcb.fOutxCtsFlow = s.flow == StreamProtocol::Hardware;
    dcb.fRtsControl = s.flow == StreamProtocol::Hardware ? RTS_CONTROL_HANDSHAKE
                      : rts                             ? RTS_CONTROL_ENABLE
                                                        : RTS_CONTROL_DISABLE;
    dcb.fOutX = dcb.fInX = s.flow == StreamProtocol::Software;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
}
} // namespace

WinSerialDevice::WinSerialDevice(QObject *parent) : SerialDevice(parent)
{
    m_eventOv.hEvent = newEvent();
    m_readOv.hEvent = newEvent();
    m_writeOv.hEvent = newEvent();
    m_eventDone.setHandle(m_eventOv.hEvent);
    m_readDone.setHandle(m_readOv.hEvent);
    m_writeDone.setHandle(m_writeOv.hEvent);
    connect(&m_eventDone, &QWinEventNotifier::activated, this, &WinSerialDevice::onByteReceived);
    connect(&m_readDone, &QWinEventNotifier::activated, this, &WinSerialDevice::onReadDone);
    connect(&m_writeDone, &QWinEventNotifier::activated, this, &WinSerialDevice::onWriteDone);
}

WinSerialDevice::~WinSerialDevice()
{
    close();
    m_eventDone.setEnabled(false);
    m_readDone.setEnabled(false);
    m_writeDone.setEnabled(false);
    CloseHandle(m_eventOv.hEvent);
    CloseHandle(m_readOv.hEvent);
    CloseHandle(m_writeOv.hEvent);
}

DeviceOpening WinSerialDevice::open(const QString &location, const LineSettings &settings)
{
    if (isOpen())
        return DeviceOpening::opened();
    // COM10 and above open only by their name in the device namespace.
    QString name = location;
    if (!name.startsWith(QLatin1String("\\\\.\\")))
        name.prepend(QLatin1String("\\\\.\\"));
    m_handle = CreateFileW(reinterpret_cast<const wchar_t *>(name.utf16()), GENERIC_READ | GENERIC_WRITE, 0,
                           nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (m_handle == INVALID_HANDLE_VALUE)
        return DeviceOpening::failed(systemText(GetLastError()));
    // A read takes what has come and returns at once; the wait for a byte is
    // the "byte received" event. The echo of a typed byte ends the wait at
    // once. (The timeouts that make a read itself wait for its first byte
    // would do the same on Windows, but Wine's serial driver never completes
    // such a read, and the tests run under Wine.)
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    SetCommTimeouts(m_handle, &timeouts);
    SetCommMask(m_handle, EV_RXCHAR);
    PurgeComm(m_handle, PURGE_RXCLEAR | PURGE_TXCLEAR);
    apply(settings);
    m_eventDone.setEnabled(true);
    m_readDone.setEnabled(true);
    m_writeDone.setEnabled(true);
    startWait();
    // The first wait on the line may have failed and closed it again.
    if (!isOpen())
        return DeviceOpening::failed(systemText(GetLastError()));
    return DeviceOpening::opened();
}

void WinSerialDevice::close()
{
    if (m_handle == INVALID_HANDLE_VALUE)
        return;
    // The driver may still write into the buffers of a cancelled operation
    // until it reports the cancel: wait for that before they are reused.
    CancelIo(m_handle);
    DWORD n = 0;
    if (m_waiting)
        GetOverlappedResult(m_handle, &m_eventOv, &n, TRUE);
    if (m_reading)
        GetOverlappedResult(m_handle, &m_readOv, &n, TRUE);
    if (!m_writing.isEmpty())
        GetOverlappedResult(m_handle, &m_writeOv, &n, TRUE);
    m_waiting = false;
    m_waitFailure = 0;
    m_reading = false;
    m_writing.clear();
    m_queued.clear();
    m_rx.clear();
    CloseHandle(m_handle);
    m_handle = INVALID_HANDLE_VALUE;
    ResetEvent(m_eventOv.hEvent);
    ResetEvent(m_readOv.hEvent);
    ResetEvent(m_writeOv.hEvent);
    m_eventDone.setEnabled(false);
    m_readDone.setEnabled(false);
    m_writeDone.setEnabled(false);
}

bool WinSerialDevice::isOpen() const
{
    return m_handle != INVALID_HANDLE_VALUE;
}

void WinSerialDevice::apply(const LineSettings &s)
{
    m_dtr = s.dtr;
    m_rts = s.rts;
    if (!isOpen())
        return;
    DCB now{};
    now.DCBlength = sizeof now;
    if (!GetCommState(m_handle, &now))
        return;
    DCB wanted = now;
    setFields(wanted, s, s.dtr, s.rts);
    if (SetCommState(m_handle, &wanted))
        return;
    // The driver refused something: one value at a time, so that the one it
    // cannot take does not hold back the rest; lineSettings() reads back
    // what holds.
    const LineSettings before = lineSettings();
    const auto tryOne = [&](auto change) {
        LineSettings one = before;
        change(one);
        DCB trial = now;
        setFields(trial, one, s.dtr, s.rts);
        SetCommState(m_handle, &trial);
        GetCommState(m_handle, &now);
    };
    tryOne([&](LineSettings &l) { l.baudRate = s.baudRate; });
    tryOne([&](LineSettings &l) { l.byteSize = s.byteSize; });
    tryOne([&](LineSettings &l) { l.parity = s.parity; });
    tryOne([&](LineSettings &l) { l.stopBits = s.stopBits; });
    tryOne([&](LineSettings &l) { l.flow = s.flow; });
    // A port without modem lines (an emulated one) refuses DTR and RTS; the
    // line works on without them.
    EscapeCommFunction(m_handle, s.dtr ? SETDTR : CLRDTR);
    if (s.flow != StreamProtocol::Hardware)
        EscapeCommFunction(m_handle, s.rts ? SETRTS : CLRRTS);
}

LineSettings WinSerialDevice::lineSettings() const
{
    LineSettings s;
    s.dtr = m_dtr;
    s.rts = m_rts;
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!isOpen() || !GetCommState(m_handle, &dcb))
        return s;
    s.baudRate = qint32(dcb.BaudRate);
    s.byteSize = dcb.ByteSize;
    switch (dcb.Parity) {
    case ODDPARITY: s.parity = Parity::Odd; break;
    case EVENPARITY: s.parity = Parity::Even; break;
    case MARKPARITY: s.parity = Parity::Mark; break;
    case SPACEPARITY: s.parity = Parity::Space; break;
    default: s.parity = Parity::None; break;
    }
    switch (dcb.StopBits) {
    case ONE5STOPBITS: s.stopBits = StopBits::OnePointFive; break;
    case TWOSTOPBITS: s.stopBits = StopBits::Two; break;
    default: s.stopBits = StopBits::One; break;
    }
    if (dcb.fOutxCtsFlow)
        s.flow = StreamProtocol::Hardware;
    else if (dcb.fOutX || dcb.fInX)
        s.flow = StreamProtocol::Software;
    else
        s.flow = StreamProtocol::None;
    return s;
}

bool WinSerialDevice::setBreak(bool on)
{
    if (!isOpen())
        return false;
    return on ? SetCommBreak(m_handle) : ClearCommBreak(m_handle);
}

void WinSerialDevice::write(const QByteArray &bytes)
{
    if (!isOpen() || bytes.isEmpty())
        return;
    m_queued += bytes;
    // A lock-step sender writes a byte right after the echo of the last one:
    // that write is done by now, even if its notice has not come through yet.
    if (!m_writing.isEmpty() && HasOverlappedIoCompleted(&m_writeOv))
        onWriteDone();
    else if (m_writing.isEmpty())
        startWrite();
}

void WinSerialDevice::startWrite()
{
    if (!isOpen() || m_queued.isEmpty())
        return;
    m_writing = std::exchange(m_queued, {});
    if (!WriteFile(m_handle, m_writing.constData(), DWORD(m_writing.size()), nullptr, &m_writeOv)
        && GetLastError() != ERROR_IO_PENDING)
        fail(Failed::Writing, GetLastError());
}

void WinSerialDevice::onWriteDone()
{
    if (!isOpen() || m_writing.isEmpty())
        return;
    DWORD n = 0;
    if (!GetOverlappedResult(m_handle, &m_writeOv, &n, FALSE)) {
        const DWORD code = GetLastError();
        if (code == ERROR_IO_INCOMPLETE)
            return;
        m_writing.clear();
        fail(Failed::Writing, code);
        return;
    }
    ResetEvent(m_writeOv.hEvent);
    // What the driver did not take goes first in the next write.
    m_queued.prepend(m_writing.mid(qsizetype(n)));
    m_writing.clear();
    startWrite();
}

void WinSerialDevice::startWait()
{
    if (!isOpen() || m_waiting || m_reading)
        return;
    m_waiting = true;
    if (!WaitCommEvent(m_handle, &m_eventMask, &m_eventOv) && GetLastError() != ERROR_IO_PENDING) {
        m_waiting = false;
        fail(Failed::Reading, GetLastError());
    }
}

void WinSerialDevice::onByteReceived()
{
    if (!isOpen() || !m_waiting)
        return;
    DWORD n = 0;
    m_waitFailure = 0;
    if (!GetOverlappedResult(m_handle, &m_eventOv, &n, FALSE)) {
        const DWORD code = GetLastError();
        if (code == ERROR_IO_INCOMPLETE)
            return;
        // Wine aborts every wait on a port without modem lines, and its read
        // then waits for the byte instead. The read decides: a port that
        // neither waits nor has a byte is gone.
        m_waitFailure = code;
    }
    m_waiting = false;
    ResetEvent(m_eventOv.hEvent);
    // Whatever the event said, the read finds what is there: nothing after
    // a stray event, and then the wait starts again.
    startRead();
}

void WinSerialDevice::startRead()
{
    if (!isOpen() || m_reading)
        return;
    m_reading = true;
    if (!ReadFile(m_handle, m_readBuffer, sizeof m_readBuffer, nullptr, &m_readOv)
        && GetLastError() != ERROR_IO_PENDING) {
        m_reading = false;
        fail(Failed::Reading, GetLastError());
    }
}

bool WinSerialDevice::collectRead()
{
    if (!isOpen() || !m_reading)
        return false;
    DWORD n = 0;
    if (!GetOverlappedResult(m_handle, &m_readOv, &n, FALSE)) {
        const DWORD code = GetLastError();
        if (code == ERROR_IO_INCOMPLETE)
            return false;
        m_reading = false;
        fail(Failed::Reading, code);
        return false;
    }
    m_reading = false;
    ResetEvent(m_readOv.hEvent);
    if (n == 0 && m_waitFailure) {
        fail(Failed::Reading, m_waitFailure);
        return false;
    }
    if (n > 0)
        m_waitFailure = 0; // the port is there, whatever the wait said
    m_rx.append(m_readBuffer, qsizetype(n));
    // A full buffer may have left more behind; otherwise the next wait is
    // under way before anyone hears of this read, so that a reader who
    // waits inside its handler is woken by the next byte.
    if (n == sizeof m_readBuffer)
        startRead();
    else
        startWait();
    return n > 0;
}

void WinSerialDevice::onReadDone()
{
    if (collectRead())
        emit readyRead();
}

QByteArray WinSerialDevice::readAll()
{
    return std::exchange(m_rx, {});
}

void WinSerialDevice::discardInput()
{
    if (!isOpen())
        return;
    collectRead();
    PurgeComm(m_handle, PURGE_RXCLEAR);
    m_rx.clear();
}

void WinSerialDevice::fail(Failed what, DWORD code)
{
    if (!isOpen())
        return;
    // Said by the kind of the failure, as on the other systems; the
    // system's own text follows for the operator who knows its codes.
    const QString kind = meansGone(code)             ? QStringLiteral("Устройство пропало: отключено или закрыто")
                         : what == Failed::Reading ? QStringLiteral("Устройство перестало отвечать на чтение")
                                                   : QStringLiteral("Устройство не принимает запись");
    const QString reason = kind + QStringLiteral(" (%1)").arg(systemText(code));
    close();
    emit lost(reason);
}
