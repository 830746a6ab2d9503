// The Telnet COM-PORT codec against whatever a server sends: the first byte
// cuts the rest into reads of its size, and whatever comes, what the codec
// keeps of a subnegotiation stays under its cap, each option is answered at
// most once each way, data never grows past what came, and bytes that are
// plain data come through whole.
#include "serial/telnetcomport.h"
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype chunk = 1 + data[0] % 64;
    const QByteArray wire(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    TelnetComPort telnet;
    telnet.asked(LineSettings{});
    QByteArray got;
    qsizetype replies = 0;
    for (qsizetype at = 0; at < wire.size(); at += chunk) {
        telnet.feed(wire.mid(at, chunk), got);
        if (telnet.subnegotiationKept() > TelnetComPort::MaxSubnegotiation)
            std::abort();
        replies += telnet.takeReplies().size();
    }
    // WONT or DONT, three bytes, once per option and verb.
    if (replies > 2 * 256 * 3 || got.size() > wire.size())
        std::abort();
    // Without IAC the wire is all data.
    if (!wire.contains(char(0xFF)) && got != wire)
        std::abort();
    // Data escaped for the wire reads back as itself.
    TelnetComPort back;
    QByteArray same;
    back.feed(TelnetComPort::escape(wire), same);
    if (same != wire)
        std::abort();
    return 0;
}
