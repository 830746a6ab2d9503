// The receive path fed one recorded session in any grouping of its bytes:
// the screen ends up with the same lines, byte for byte, as when every
// recorded block arrives whole. The fuzzer's input only decides where the
// blocks are cut.
#include "serial/comm.h"
#include "serial/serialdevice.h"
#include "ui/receivepath.h"
#include "ui/screen.h"
#include "controller/session.h"
#include "controller/statusline.h"
#include <QApplication>
#include <cstdint>
#include <cstdlib>

namespace {
class NoDevice : public SerialDevice
{
public:
    DeviceOpening open(const QString &, const LineSettings &) override { return DeviceOpening::opened(); }
    void close() override {}
    bool isOpen() const override { return true; }
    void apply(const LineSettings &) override {}
    void write(const QByteArray &) override {}
    QByteArray readAll() override { return {}; }
    void discardInput() override {}
    LineSettings lineSettings() const override { return {}; }
    bool setBreak(bool) override { return false; }
};

class NoStatus : public StatusLine
{
public:
    void setStatus(const QString &) override {}
    QString status() const override { return {}; }
};

// As the controller sent it: each block ends where the controller waited
// for the operator.
const QList<QByteArray> kRecorded = {
    "print 1+2\r\n3\r\n\r\n>",
    "10 print \"\x87\xA0\xE0\xEF\xA4\"\r\n\r\n>",
    "list\r\n10 print \"\x87\xA0\xE0\xEF\xA4\"\r\n20 for i=1 to 3\r\n30 print i\r\n40 next i\r\n\r\n>",
    "run\r\n\x87\xA0\xE0\xEF\xA4\r\n1\r\n2\r\n3\r\n\r\n>",
    "FOO\r\nUnknown command: FOO\r\n\r\n>",
    "\r\n>",
    "20 input x\r\n\r\n>",
    "run\r\n?",
    "5\r\n\r\n>",
    "print \"a\tb\"\r\nabc",
    // Lines longer than the screen keeps unfinished, one of them ending
    // right at a cut.
    "\r\n" + QByteArray(2500, 'x') + "\r\n" + QByteArray(2 * ReceivePath::kLongestLine, 'y') + "\r\n>",
    QByteArray(ReceivePath::kLongestLine - 1, 'z') + "\r\r\n" + QByteArray(3000, 'w'),
};

QStringList feed(const QList<QByteArray> &blocks)
{
    NoStatus status;
    SerialLink comm(std::make_unique<NoDevice>());
    ControllerSession session(comm);
    Screen screen;
    ReceivePath path(session, screen);
    path.setCapacity(1000);
    PromptScanner prompts;
    int promptCount = 0;
    for (const QByteArray &b : blocks) {
        path.bytesReceived(b, true);
        promptCount += prompts.feed(b) ? 1 : 0;
    }
    // The unfinished line shows as the reply timer would show it.
    path.replyQuiet();
    QStringList out = screen.lines();
    out << QString::number(promptCount);
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_receivepath";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    (void)app;
    static const QStringList whole = feed(kRecorded);

    QList<QByteArray> cut;
    size_t at = 0;
    for (const QByteArray &block : kRecorded) {
        qsizetype pos = 0;
        while (pos < block.size()) {
            const qsizetype len = size ? 1 + data[at++ % size] % 16 : block.size();
            cut << block.mid(pos, len);
            pos += len;
        }
    }
    if (feed(cut) != whole)
        std::abort();
    return 0;
}
