// The F10 parser: any text either gives bytes or names a bad part, and the
// bytes it gives, written back in hex, parse to the same bytes.
#include "terminal/commandline.h"
#include <QStringList>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QString bad;
    const auto bytes = CommandLine::parseRawBytes(text, &bad);
    if (!bytes)
        return 0;
    QStringList parts;
    for (char c : *bytes)
        parts << QString::number(uchar(c), 16);
    const auto again = CommandLine::parseRawBytes(parts.join(QLatin1Char('/')), nullptr);
    if (!again || *again != *bytes)
        std::abort();
    return 0;
}
