// The hand-over message as the running copy reads it from a stranger: any
// bytes are a whole message, not yet one, or refused; never a crash, never
// more names than the bytes could hold; and a message a start really sends
// reads back as the names it named.
#include "system/handover.h"
#include <QBuffer>
#include <QDataStream>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QStringList files;
        const HandoverMessage m = readHandoverMessage(buffer, &files);
        if (m == HandoverMessage::Complete && qint64(files.size()) * 4 > bytes.size())
            std::abort();
        if (m == HandoverMessage::Incomplete && buffer.pos() != 0)
            std::abort(); // nothing taken from a message not yet whole
    }
    // The input as names, in a message as a start sends it.
    QStringList names;
    for (const QByteArray &part : bytes.split('\0'))
        names << QString::fromUtf8(part);
    QByteArray message;
    {
        QDataStream out(&message, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out << quint32(0x4F535448) << quint32(1) << names;
    }
    QBuffer buffer;
    buffer.setData(message);
    buffer.open(QIODevice::ReadOnly);
    QStringList files;
    if (readHandoverMessage(buffer, &files) != HandoverMessage::Complete || files != names)
        std::abort();
    return 0;
}
