/*
 * Table-driven checks of how an entry of the variable list is turned into a request and the
 * controller's reply into the entry's new text. QtTest runs a test slot once for each row its
 * "_data" slot adds, and QFETCH must use the names and types of the columns declared there. The
 * first two tables follow one path: the name is cut from the entry, the request is built, the
 * value is taken out of the reply and decorated. The others cover the format box's text and the
 * path and content of the list file. Replies are filled in by hand, so no port is opened.
 */
#include "browser/varformat.h"
#include "text/codepage.h"

#include <QTest>

using namespace varformat;
using Lines = QList<QByteArray>;

Q_DECLARE_METATYPE(VarFormat)

class TestVarFormat : public QObject
{
    Q_OBJECT

private slots:
    // From an entry of the list to the request sent and, given the answer
    // line, to the entry's new text.
    void requestAndDecoration_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<VarFormat>("format");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("shown");
        const auto Dec = VarFormat::Dec, Hex = VarFormat::Hex, Bin = VarFormat::Bin;
        QTest::newRow("Dec") << QByteArray("ab") << Dec << QByteArray("print ab") << QByteArray("25") << QByteArray("ab= 25");
        // The answer to "phb" is hexadecimal already and is only wrapped: 1F gets "0" before it
        // and "h" after it.
        QTest::newRow("Hex") << QByteArray("ab") << Hex << QByteArray("phb ab") << QByteArray("1F") << QByteArray("ab= 01Fh");
        // Binary has no request of its own: the value is asked for in decimal and converted
        // afterwards, 5 becoming 101.
        QTest::newRow("Bin") << QByteArray("ab") << Bin << QByteArray("print ab") << QByteArray("5") << QByteArray("ab= 101b");
        QTest::newRow("Bin zero") << QByteArray("ab") << Bin << QByteArray("print ab") << QByteArray("0") << QByteArray("ab= 0b");
        // The sign stays in front of the magnitude's digits, 6 being 110; two's complement is not
        // used.
        QTest::newRow("Bin negative keeps '-'") << QByteArray("ab") << Bin << QByteArray("print ab") << QByteArray("-6") << QByteArray("ab= -110b");
        QTest::newRow("Bin leading zeros") << QByteArray("ab") << Bin << QByteArray("print ab") << QByteArray("007") << QByteArray("ab= 111b");
        // The magnitude is 2^31, a one and 31 zeros. It does not fit a signed 32-bit integer, so
        // negating the value in that width would overflow.
        QTest::newRow("Bin largest 32-bit negative") << QByteArray("ab") << Bin << QByteArray("print ab")
            << QByteArray("-2147483648") << QByteArray("ab= -10000000000000000000000000000000b");
        // This is 2^64, one more than an unsigned 64-bit integer holds. The decimal digits stay
        // unconverted, yet the "b" is still added.
        QTest::newRow("Bin past 64 bits as it came") << QByteArray("ab") << Bin << QByteArray("print ab")
            << QByteArray("18446744073709551616") << QByteArray("ab= 18446744073709551616b");
        QTest::newRow("Bin non-number as it came") << QByteArray("ab") << Bin << QByteArray("print ab")
            << QByteArray("Syntax error") << QByteArray("ab= Syntax errorb");
        // The blank alone prevents the conversion, or 5 would show as 101. Of the two blanks
        // expected, one belongs to "= " and one to the answer.
        QTest::newRow("Bin number with a blank as it came") << QByteArray("ab") << Bin << QByteArray("print ab")
            << QByteArray(" 5") << QByteArray("ab=  5b");
        QTest::newRow("Bin minus alone as it came") << QByteArray("ab") << Bin << QByteArray("print ab") << QByteArray("-") << QByteArray("ab= -b");
        QTest::newRow("Dec error line as it came") << QByteArray("ab") << Dec << QByteArray("print ab")
            << QByteArray("Syntax error") << QByteArray("ab= Syntax error");
        // An entry that already shows a value must give the bare name, or the old value would be
        // sent along in the request.
        QTest::newRow("name cut at the first '='") << QByteArray("x= 12") << Dec << QByteArray("print x") << QByteArray("13") << QByteArray("x= 13");
        QTest::newRow("earlier Hex text replaced") << QByteArray("x= 0FFh") << Hex << QByteArray("phb x") << QByteArray("FE") << QByteArray("x= 0FEh");
        // With '=' in the first place the name is empty, and the request keeps its trailing blank.
        QTest::newRow("entry starting with '='") << QByteArray("=5") << Dec << QByteArray("print ") << QByteArray("7") << QByteArray("= 7");
        QTest::newRow("empty entry") << QByteArray() << Dec << QByteArray("print ") << QByteArray() << QByteArray("= ");
        QTest::newRow("empty Hex answer") << QByteArray("ab") << Hex << QByteArray("phb ab") << QByteArray() << QByteArray("ab= 0h");
    }

    void requestAndDecoration()
    {
        QFETCH(QByteArray, entry);
        QFETCH(VarFormat, format);
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, shown);
        const QByteArray name = varName(entry);
        // Qualified because the local variable that QFETCH declares hides the function of the same
        // name.
        QCOMPARE(varformat::request(name, format), request);
        QCOMPARE(decorate(name, format, answer), shown);
    }

    // Whether the reply to a request holds a value, and what the entry
    // becomes either way.
    void answerLine_data()
    {
        using End = ControllerSession::End;
        QTest::addColumn<QByteArray>("answer"); // after the request's echo
        QTest::addColumn<End>("end");
        QTest::addColumn<VarFormat>("format");
        QTest::addColumn<QByteArray>("shown");
        // The full shape of a reply: the end of the echoed line, the value on its own line, an
        // empty line, then the prompt.
        QTest::newRow("value") << QByteArray("\r\n25\r\n\r\n>") << End::Answered << VarFormat::Dec << QByteArray("ab= 25");
        QTest::newRow("Hex") << QByteArray("\r\n1F\r\n\r\n>") << End::Answered << VarFormat::Hex << QByteArray("ab= 01Fh");
        QTest::newRow("controller error line is the answer")
            << QByteArray("\r\nSyntax error\r\n\r\n>") << End::Answered << VarFormat::Dec << QByteArray("ab= Syntax error");
        // "?" marks an entry for which no value was obtained, whatever the cause.
        QTest::newRow("no answer") << QByteArray() << End::NoAnswer << VarFormat::Dec << QByteArray("ab= ?");
        // The echo was not the request: what answered may be another's.
        QTest::newRow("echo wrong") << QByteArray("\r\n25\r\n\r\n>") << End::EchoWrong << VarFormat::Dec << QByteArray("ab= ?");
        QTest::newRow("port lost") << QByteArray() << End::PortLost << VarFormat::Dec << QByteArray("ab= ?");
        QTest::newRow("no prompt yet") << QByteArray("\r\n25\r\n") << End::NoAnswer << VarFormat::Dec << QByteArray("ab= ?");
        // The empty line before the prompt is required: without it even an exchange that ended as
        // Answered gives no value.
        QTest::newRow("prompt right after the value")
            << QByteArray("\r\n25\r\n>") << End::Answered << VarFormat::Dec << QByteArray("ab= ?");
        QTest::newRow("prompt alone") << QByteArray("\r\n>") << End::Answered << VarFormat::Dec << QByteArray("ab= ?");
        // With no CR LF in front, 25 would still be part of the echoed line, so it is not taken as
        // the value.
        QTest::newRow("echo's line not ended") << QByteArray("25\r\n\r\n>") << End::Answered << VarFormat::Dec << QByteArray("ab= ?");
    }

    void answerLine()
    {
        QFETCH(QByteArray, answer);
        QFETCH(ControllerSession::End, end);
        QFETCH(VarFormat, format);
        QFETCH(QByteArray, shown);
        ControllerSession::LineReply reply;
        reply.end = end;
        reply.answer = answer;
        QCOMPARE(entryAfter("ab", format, reply), shown);
    }

    // The value comes in the controller's code page and is shown in the
    // window's.
    void valueInTheControllerCodePage()
    {
        // Only the framing is cut off here; the two bytes come back exactly as received, not yet
        // converted.
        QCOMPARE(valueIn("\r\n\x8F\xE0\r\n\r\n>"), std::optional<QByteArray>("\x8F\xE0"));
    }

    void formatBoxText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("format"); // -1: the entry keeps its format
        QTest::newRow("Dec") << QStringLiteral("Dec") << 0;
        QTest::newRow("Hex") << QStringLiteral("Hex") << 1;
        QTest::newRow("Bin") << QStringLiteral("Bin") << 2;
        QTest::newRow("letter case ignored") << QStringLiteral("hEX") << 1;
        QTest::newRow("empty") << QString() << -1;
        QTest::newRow("other text") << QStringLiteral("Oct") << -1;
        // Letter case is the one thing forgiven: the text is neither trimmed nor completed.
        QTest::newRow("with a blank") << QStringLiteral("Hex ") << -1;
        QTest::newRow("part of a name") << QStringLiteral("He") << -1;
    }

    void formatBoxText()
    {
        QFETCH(QString, text);
        QFETCH(int, format);
        const auto chosen = formatOfText(text);
        // An absent format is mapped to -1 so that one int column covers both outcomes; the other
        // figures also pin the enum's values.
        QCOMPARE(chosen ? int(*chosen) : -1, format);
        // The box lists the items in the order of the formats' values.
        if (chosen)
            QCOMPARE(formatItems().value(format).compare(text, Qt::CaseInsensitive), 0);
    }

    void listFilePath_data()
    {
        QTest::addColumn<QString>("dirBas");
        QTest::addColumn<QString>("path");
        QTest::newRow("folder") << QStringLiteral("/home/op/bas") << QStringLiteral("/home/op/bas/VarList.var");
        QTest::newRow("folder ending in '/'") << QStringLiteral("/home/op/bas/") << QStringLiteral("/home/op/bas/VarList.var");
        // A closing backslash counts as a separator too, so no second one is added.
        QTest::newRow("folder ending in '\\'") << QStringLiteral("C:\\bas\\") << QStringLiteral("C:\\bas\\VarList.var");
        QTest::newRow("root") << QStringLiteral("/") << QStringLiteral("/VarList.var");
    }

    void listFilePath()
    {
        QFETCH(QString, dirBas);
        QFETCH(QString, path);
        QCOMPARE(varListPath(dirBas), path);
    }

    void listFileNames_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<Lines>("names");
        QTest::newRow("CR LF") << QByteArray("x\r\nab\r\n") << Lines{"x", "ab"};
        QTest::newRow("last line without end") << QByteArray("x\r\nab") << Lines{"x", "ab"};
        QTest::newRow("LF and lone CR") << QByteArray("x\nab\rcd") << Lines{"x", "ab", "cd"};
        QTest::newRow("empty line kept") << QByteArray("x\r\n\r\nab\r\n") << Lines{"x", "", "ab"};
        // Only CR LF in that order is a single end. Here LF ends "x" and the lone CR ends an empty
        // line.
        QTest::newRow("LF CR is two ends") << QByteArray("x\n\rab") << Lines{"x", "", "ab"};
        QTest::newRow("nothing trimmed") << QByteArray(" x \t\r\nab=1") << Lines{" x \t", "ab=1"};
        // An end closes a line and opens none after it, so this gives one empty name, while an
        // empty file gives no names.
        QTest::newRow("a line end alone") << QByteArray("\r\n") << Lines{""};
        QTest::newRow("empty file") << QByteArray() << Lines{};
        QTest::newRow("window code page as stored") << QByteArray("\xe0\xe1\r\n") << Lines{"\xe0\xe1"};
    }

    void listFileNames()
    {
        QFETCH(QByteArray, file);
        QFETCH(Lines, names);
        QCOMPARE(varListNames(file), names);
    }
};

QTEST_GUILESS_MAIN(TestVarFormat)
#include "tst_varformat.moc"
