// Program text preparation: splitting, the binary check and comment
// stripping never crash, lines never hold line ends, and what is sent is
// never longer than what was read.
#include "loader/programtext.h"
#include "loader/uploader.h"
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)programtext::findBadByte(text);
    QList<QByteArray> lines = programtext::splitLines(programtext::withoutEndMarks(text));
    qsizetype total = 0;
    for (const QByteArray &l : lines) {
        if (l.contains('\r') || l.contains('\n') || l.contains('\0'))
            std::abort();
        total += l.size();
    }
    Uploader::prepareLines(lines);
    qsizetype kept = 0;
    for (const QByteArray &l : lines) {
        if (l.isEmpty())
            std::abort();
        kept += l.size();
    }
    if (kept > total)
        std::abort();
    (void)Uploader::answerText(text);
    return 0;
}
