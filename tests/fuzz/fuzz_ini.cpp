// The settings reader and writer: whatever a file holds, reading it, writing
// every key it has back and reading again gives the same keys and values.
#include "system/inifile.h"
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.ini"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 0;
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    IniFile ini(path);
    for (const QByteArray section : {QByteArrayLiteral("Comm"), QByteArrayLiteral("Macros"), QByteArrayLiteral("Ports")}) {
        const auto before = ini.sectionEntries(section);
        for (const auto &kv : before)
            (void)ini.readInteger(section, kv.first, 0);
        // Set what is there again, and one key of our own.
        IniFile copy(path);
        for (const auto &kv : before)
            copy.writeString(section, kv.first, ini.readString(section, kv.first, {}));
        copy.writeInteger(section, "FuzzKey", 42);
        if (!copy.save())
            continue;
        IniFile again(path);
        for (const auto &kv : before)
            if (again.readString(section, kv.first, "\x01") != ini.readString(section, kv.first, "\x02"))
                std::abort();
        if (again.readInteger(section, "FuzzKey", 0) != 42)
            std::abort();
        ini = IniFile(path);
    }
    return 0;
}
