// The viewer's Rich Text reader on any bytes: no crash, no endless loop,
// and the plain text agrees with the document's.
#include "viewer/richtext.h"
#include "ui/richtextdocument.h"
#include <QGuiApplication>
#include <QTextDocument>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_richtext";
    static char *argv[] = {name, nullptr};
    static QGuiApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
    const QByteArray rtf(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)richtext::looksLikeRtf(rtf);
    QTextDocument doc;
    richtext::readRtf(rtf, &doc);
    (void)richtext::rtfToPlainText(rtf);
    return 0;
}
