#pragma once
// Conversion between the controller's code page (OEM, 866) and the window's
// code page (ANSI, 1251). Every conversion is one byte for one byte, so the
// length never changes; a character without a counterpart becomes its nearest
// look-alike (box drawing to + - |, and so on), as the system conversion does.
#include <QByteArray>
#include <QString>

namespace codepage {

QByteArray oemToAnsi(const QByteArray &oem);
QByteArray ansiToOem(const QByteArray &ansi);

// Widgets hold QString; these cross that boundary. A character that 1251
// cannot hold becomes '?'.
QString ansiToUnicode(const QByteArray &ansi);
QByteArray unicodeToAnsi(const QString &text);

} // namespace codepage

// The converter component of the main window.
class TDOSWin
{
public:
    QByteArray OemToAnsi(const QByteArray &s) const { return codepage::oemToAnsi(s); }
    QByteArray AnsiToOem(const QByteArray &s) const { return codepage::ansiToOem(s); }
};
