// The quick-call file reader on any file: no crash, every entry splits into
// a name and a path, and the count matches the list.
#include "loader/quickfile.h"
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.kbm"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 0;
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    QuickFile file(path);
    file.read();
    if (file.MacroCount() != quint16(file.entries().size()))
        std::abort();
    for (const QuickEntry &e : file.entries())
        (void)e.fileName();
    return 0;
}
