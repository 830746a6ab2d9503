/*
 * Carries a serial line's parameters as one value, compared field by field.
 */
#pragma once
#include <QtGlobal>

// The order matters: QtSerialDevice::apply uses these values as indexes into its parity table.
enum class Parity { None, Odd, Even, Mark, Space };
enum class StopBits { One, OnePointFive, Two };
// Hardware is RTS/CTS with DTR on; Software is XON/XOFF.
enum class StreamProtocol { None, Hardware, Software };

struct LineSettings
{
    qint32 baudRate = 19200;
    quint8 byteSize = 8; // 4 .. 8
    Parity parity = Parity::None;
    StopBits stopBits = StopBits::One;
    StreamProtocol flow = StreamProtocol::Hardware;

    bool operator==(const LineSettings &) const = default;
};
