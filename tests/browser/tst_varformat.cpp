#include "browser/varformat.h"
#include "platform/codepage.h"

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
        QTest::newRow("Hex") << QByteArray("ab") << Hex << QByteArray("phb ab") << QByteArray("1F") << QByteArray("ab= 01Fh");
        QTest::newRow("Bin") << QByteArray("ab") << Bin << QByteArray("print ab") << QByteArray("5") << QByteArray("ab= 101b");
        QTest::newRow("Bin zero") << QByteArray("ab") << Bin << QByteArray("print ab") << QByteArray("0") << QByteArray("ab= 0b");
        QTest::newRow("Bin negative keeps '-'") << QByteArray("ab") << Bin << QByteArray("print ab") << QByteArray("-6") << QByteArray("ab= -110b");
        QTest::newRow("Bin leading zeros") << QByteArray("ab") << Bin << QByteArray("print ab") << QByteArray("007") << QByteArray("ab= 111b");
        QTest::newRow("Bin largest 32-bit negative") << QByteArray("ab") << Bin << QByteArray("print ab")
            << QByteArray("-2147483648") << QByteArray("ab= -10000000000000000000000000000000b");
        QTest::newRow("Bin past 64 bits as it came") << QByteArray("ab") << Bin << QByteArray("print ab")
            << QByteArray("18446744073709551616") << QByteArray("ab= 18446744073709551616b");
        QTest::newRow("Bin non-number as it came") << QByteArray("ab") << Bin << QByteArray("print ab")
            << QByteArray("Syntax error") << QByteArray("ab= Syntax errorb");
        QTest::newRow("Bin number with a blank as it came") << QByteArray("ab") << Bin << QByteArray("print ab")
            << QByteArray(" 5") << QByteArray("ab=  5b");
        QTest::newRow("Bin minus alone as it came") << QByteArray("ab") << Bin << QByteArray("print ab") << QByteArray("-") << QByteArray("ab= -b");
        QTest::newRow("Dec error line as it came") << QByteArray("ab") << Dec << QByteArray("print ab")
            << QByteArray("Syntax error") << QByteArray("ab= Syntax error");
        QTest::newRow("name cut at the first '='") << QByteArray("x= 12") << Dec << QByteArray("print x") << QByteArray("13") << QByteArray("x= 13");
        QTest::newRow("earlier Hex text replaced") << QByteArray("x= 0FFh") << Hex << QByteArray("phb x") << QByteArray("FE") << QByteArray("x= 0FEh");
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
        QCOMPARE(varformat::request(name, format), request);
        QCOMPARE(decorate(name, format, answer), shown);
    }

    // Whether the screen after a request holds this request's answer, and
    // what the entry becomes either way.
    void answerLine_data()
    {
        QTest::addColumn<Lines>("screen");
        QTest::addColumn<VarFormat>("format");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QByteArray>("shown");
        QTest::newRow("echo on a line of its own")
            << Lines{"", ">", "print ab", "25", "", ">"} << VarFormat::Dec << true << QByteArray("ab= 25");
        QTest::newRow("echo after the last prompt")
            << Lines{">print ab", "25", "", ">"} << VarFormat::Dec << true << QByteArray("ab= 25");
        QTest::newRow("Hex")
            << Lines{"phb ab", "1F", "", ">"} << VarFormat::Hex << true << QByteArray("ab= 01Fh");
        QTest::newRow("controller error line is the answer")
            << Lines{"print ab", "Syntax error", "", ">"} << VarFormat::Dec << true << QByteArray("ab= Syntax error");
        QTest::newRow("send failed")
            << Lines{"print ab", "25", "", ">"} << VarFormat::Dec << false << QByteArray("ab= ?");
        QTest::newRow("line above is another request's")
            << Lines{"print cd", "25", "", ">"} << VarFormat::Dec << true << QByteArray("ab= ?");
        QTest::newRow("request inside, not at the end")
            << Lines{"print ab+1", "26", "", ">"} << VarFormat::Dec << true << QByteArray("ab= ?");
        QTest::newRow("Dec request for a Hex entry")
            << Lines{"print ab", "25", "", ">"} << VarFormat::Hex << true << QByteArray("ab= ?");
        QTest::newRow("no prompt yet: stale line")
            << Lines{"print ab", "25", "", ">", "print ab"} << VarFormat::Dec << true << QByteArray("ab= ?");
        QTest::newRow("three lines") << Lines{"25", "", ">"} << VarFormat::Dec << true << QByteArray("ab= ?");
        QTest::newRow("two lines") << Lines{"", ">"} << VarFormat::Dec << true << QByteArray("ab= ?");
        QTest::newRow("empty screen") << Lines{} << VarFormat::Dec << true << QByteArray("ab= ?");
    }

    void answerLine()
    {
        QFETCH(Lines, screen);
        QFETCH(VarFormat, format);
        QFETCH(bool, sent);
        QFETCH(QByteArray, shown);
        QCOMPARE(entryAfter("ab", format, sent, screen), shown);
    }

    // A name outside ASCII is sent as typed and shows on the screen as the
    // controller's code page reads those bytes.
    void echoComparedAsTheScreenShowsIt()
    {
        const QByteArray name = codepage::unicodeToAnsi(QStringLiteral("я"));
        const QByteArray sent = request(name, VarFormat::Dec);
        const Lines screen{codepage::oemToAnsi(sent), "3", "", ">"};
        QVERIFY(screen[0] != sent);
        QCOMPARE(answerOf(screen, sent), std::optional<QByteArray>("3"));
        QCOMPARE(answerOf(Lines{sent, "3", "", ">"}, sent), std::nullopt);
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
        QTest::newRow("with a blank") << QStringLiteral("Hex ") << -1;
        QTest::newRow("part of a name") << QStringLiteral("He") << -1;
    }

    void formatBoxText()
    {
        QFETCH(QString, text);
        QFETCH(int, format);
        const auto chosen = formatOfText(text);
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
        QTest::newRow("LF CR is two ends") << QByteArray("x\n\rab") << Lines{"x", "", "ab"};
        QTest::newRow("nothing trimmed") << QByteArray(" x \t\r\nab=1") << Lines{" x \t", "ab=1"};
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
