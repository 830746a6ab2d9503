/*
 * Puts line settings into words for the operator and gives the data and stop bits offered on the
 * system it is built for. The name functions each turn one value into a label; refusedLineValues
 * compares two whole settings and uses those labels for parity, stop bits and flow. Nothing here
 * keeps state or touches a port.
 */
#include "linesettings.h"
#include <QStringList>

LineChoices LineChoices::ofThisSystem()
{
#ifdef Q_OS_WIN
    // The system's own port settings take 4 data bits and 1.5 stop bits;
    // a driver that cannot run them says so when they are set.
    return {{4, 5, 6, 7, 8}, {StopBits::One, StopBits::OnePointFive, StopBits::Two}};
#else
    return {{5, 6, 7, 8}, {StopBits::One, StopBits::Two}};
#endif
}

QString stopBitsName(StopBits s)
{
    // One leaves the switch for the return below, so a value outside the enum also reads as "1".
    switch (s) {
    case StopBits::OnePointFive: return QStringLiteral("1.5");
    case StopBits::Two: return QStringLiteral("2");
    case StopBits::One: break;
    }
    return QStringLiteral("1");
}

QString parityName(Parity p)
{
    switch (p) {
    case Parity::Odd: return QStringLiteral("Нечет");
    case Parity::Even: return QStringLiteral("Чет");
    case Parity::Mark: return QStringLiteral("Маркер");
    case Parity::Space: return QStringLiteral("Пробел");
    case Parity::None: break;
    }
    return QStringLiteral("Нет");
}

QString flowName(StreamProtocol f)
{
    switch (f) {
    case StreamProtocol::Hardware: return QStringLiteral("Аппаратное");
    case StreamProtocol::Software: return QStringLiteral("Xon / Xoff");
    case StreamProtocol::None: break;
    }
    return QStringLiteral("Нет");
}

QString lineText(const LineSettings &s)
{
    // Indexed by the Parity value itself, so the letters must keep the enum's order: Even is 2 and
    // gives 'E'. A parity added without its letter would read past the array.
    static const char parityLetters[] = {'N', 'O', 'E', 'M', 'S'};
    QString text = QStringLiteral("%1 %2%3%4")
                       .arg(s.baudRate)
                       .arg(s.byteSize)
                       .arg(QLatin1Char(parityLetters[int(s.parity)]))
                       .arg(stopBitsName(s.stopBits));
    switch (s.flow) {
    case StreamProtocol::Hardware: text += QStringLiteral(" RTS/CTS"); break;
    case StreamProtocol::Software: text += QStringLiteral(" XON/XOFF"); break;
    case StreamProtocol::None: break;
    }
    return text;
}

QString refusedLineValues(const LineSettings &asked, const LineSettings &inForce)
{
    // DTR and RTS are not compared, so a difference in them alone leaves the text empty.
    QStringList out;
    auto note = [&out](const char *what, const char *acts, const QString &a, const QString &f) {
        out << QStringLiteral("%1 %2 (%3 %4)").arg(QString::fromUtf8(what), a, QString::fromUtf8(acts), f);
    };
    // Asked 115200 with 9600 in force adds "скорость 115200 (действует 9600)".
    if (asked.baudRate != inForce.baudRate)
        note("скорость", "действует", QString::number(asked.baudRate), QString::number(inForce.baudRate));
    if (asked.byteSize != inForce.byteSize)
        note("биты данных", "действуют", QString::number(asked.byteSize), QString::number(inForce.byteSize));
    if (asked.parity != inForce.parity)
        note("четность", "действует", parityName(asked.parity), parityName(inForce.parity));
    if (asked.stopBits != inForce.stopBits)
        note("стоповые биты", "действуют", stopBitsName(asked.stopBits), stopBitsName(inForce.stopBits));
    if (asked.flow != inForce.flow)
        note("управление потоком", "действует", flowName(asked.flow), flowName(inForce.flow));
    return out.join(QStringLiteral(", "));
}
