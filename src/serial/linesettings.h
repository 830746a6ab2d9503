#pragma once
#include <QList>
#include <QString>
#include <QtGlobal>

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
    // The modem control lines the terminal raises. Many boards reset on a
    // drop of DTR or RTS; with hardware flow control the driver, not this
    // value, moves RTS.
    bool dtr = true;
    bool rts = true;

    bool operator==(const LineSettings &) const = default;
};

// The data bits and stop bits a real port can be set to on this system:
// QSerialPort (the port elsewhere) knows no 4 data bits, and Unix lines have
// no 1.5 stop bits (QSerialPort would run one and say 1.5).
struct LineChoices
{
    QList<quint8> byteSizes;
    QList<StopBits> stopBits;

    static LineChoices ofThisSystem();
};

// How the operator sees a value: "1.5", "Нечет", "Аппаратное".
QString stopBitsName(StopBits s);
QString parityName(Parity p);
QString flowName(StreamProtocol f);

// The line as operators write it: "19200 8N1 RTS/CTS", "9600 7E2 XON/XOFF",
// "115200 8N1" without flow control.
QString lineText(const LineSettings &s);

// Every value of `asked` that the line did not take, with the one in force
// instead, e.g. "стоповые биты 1.5 (действуют 1)"; empty when it took all.
QString refusedLineValues(const LineSettings &asked, const LineSettings &inForce);
