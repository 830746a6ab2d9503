/*
 * Feeds short rich text samples to readRtf(), which fills a QTextDocument, and to
 * rtfToPlainText(), which returns a string. describe() flattens the document into one line that
 * shows its formatting, so an expected result fits in a table row. plainOf() reduces the same
 * document to bare text, which must equal what rtfToPlainText() gives; this holds the two readings
 * together on good, broken and random input. Further tests cover recognising the format, programs
 * stored as rich text, and what a load does to a document already in use.
 */
#include "viewer/richtext.h"
#include "ui/richtextdocument.h"

#include <QRandomGenerator>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

using namespace richtext;

namespace {

// The document as one line of text: paragraphs joined by "¶", a line break
// as "⏎", a formatted run as "[flags:text]", a paragraph that is not left
// aligned opened by "<c>", "<r>" or "<j>".
QString describe(const QTextDocument &document)
{
    QStringList blocks;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QString out;
        const Qt::Alignment align = block.blockFormat().alignment();
        if (align & Qt::AlignHCenter)
            out += QStringLiteral("<c>");
        else if (align & Qt::AlignRight)
            out += QStringLiteral("<r>");
        else if (align & Qt::AlignJustify)
            out += QStringLiteral("<j>");
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            // Qt keeps neighbouring text of equal format in one fragment, so each bracketed run is
            // a real change of format.
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat f = fragment.charFormat();
            QStringList flags;
            if (f.fontWeight() >= QFont::Bold)
                flags << QStringLiteral("b");
            if (f.fontItalic())
                flags << QStringLiteral("i");
            if (f.fontUnderline())
                flags << QStringLiteral("u");
            // Asks whether a size was set, not what it is: text without one follows the document's
            // font and gets no "pt" mark.
            if (f.hasProperty(QTextFormat::FontPointSize))
                flags << QString::number(f.fontPointSize()) + QStringLiteral("pt");
            QString text = fragment.text();
            // QTextDocument keeps a line break inside a paragraph as U+2028.
            text.replace(QChar(0x2028), QStringLiteral("⏎"));
            // Both values go in with a single arg() call, so a "%1" in the text itself would not
            // be replaced. Bold text "a" at 20 points gives "[b 20pt:a]".
            out += flags.isEmpty() ? text : QStringLiteral("[%1:%2]").arg(flags.join(u' '), text);
        }
        blocks << out;
    }
    return blocks.join(QStringLiteral("¶"));
}

// What the plain-text reading must give for the same file.
QString plainOf(const QTextDocument &document)
{
    // Built block by block because QTextDocument::toPlainText() turns no-break spaces into
    // ordinary ones, and the row for "\~" needs U+00A0 kept. Paragraph ends and line breaks both
    // become a newline here.
    QStringList blocks;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        blocks << block.text().replace(QChar(0x2028), u'\n');
    return blocks.join(u'\n');
}

QString shown(const QByteArray &rtf)
{
    QTextDocument document;
    readRtf(rtf, &document);
    return describe(document);
}

} // namespace

class TestRichText : public QObject
{
    Q_OBJECT

private slots:
    void looksLikeRtf_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("rtf");
        QTest::newRow("rich text") << QByteArray("{\\rtf1\\ansi x}") << true;
        // Five bytes are enough, but they must be the very first ones: a blank before them already
        // makes it another format.
        QTest::newRow("the bare opening") << QByteArray("{\\rtf") << true;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("cut short") << QByteArray("{\\rt") << false;
        QTest::newRow("blank before it") << QByteArray(" {\\rtf1}") << false;
        QTest::newRow("program") << QByteArray("10 PRINT \"{\\rtf\"") << false;
    }

    void looksLikeRtf()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, rtf);
        QCOMPARE(richtext::looksLikeRtf(bytes), rtf);
    }

    void formatting_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("shown");
        auto row = [](const char *name, const QByteArray &rtf, const QString &shown) {
            QTest::newRow(name) << rtf << shown;
        };
        row("plain text", "{\\rtf1\\ansi Hello}", "Hello");
        // The first blank after "\b0" ends the control word and is dropped; the second is text,
        // hence " c".
        row("bold run", "{\\rtf1 a \\b bold\\b0  c}", "a [b:bold] c");
        row("italic on and off", "{\\rtf1 \\i it\\i0 x\\i1 y\\i0}", "[i:it]x[i:y]");
        row("underline on and off", "{\\rtf1 \\ul u\\ulnone x\\ul y\\ul0 z\\uldb w}",
            "[u:u]x[u:y]z[u:w]");
        row("\\plain resets the run", "{\\rtf1 \\b\\i\\ul\\fs40 a\\plain b}", "[b i u 20pt:a]b");
        // 21 half points are 10.5 points, 48 are 24.
        row("font size in half points", "{\\rtf1 \\fs21 a\\fs48 b}", "[10.5pt:a][24pt:b]");
        // A closing brace brings back what held before its group: after "c" italic and 15pt go but
        // bold stays for "d", then bold goes for "e".
        row("nested groups restore", "{\\rtf1 a{\\b b{\\i\\fs30 c}d}e}", "a[b:b][b i 15pt:c][b:d]e");
        row("\\par, \\line, \\tab", "{\\rtf1 a\\tab b\\line c\\par d}", "a\tb⏎c¶d");
        row("\\par at the end", "{\\rtf1 a\\par}", "a¶");
        row("raw line ends are not text", "{\\rtf1 a\r\nb\nc\r}", "abc");
        // CR LF after the backslash counts as one line end, so "b" is followed by one new
        // paragraph, not two.
        row("backslash and line end is \\par", "{\\rtf1 a\\\nb\\\r\nc}", "a¶b¶c");
        row("escaped braces and backslash", "{\\rtf1 \\{a\\}\\\\}", "{a}\\");
        row("\\'hh in 1251 when no page is named", "{\\rtf1\\ansi \\'e0\\'c0\\'b8}", "аАё");
        row("\\'hh in the named 1251", "{\\rtf1\\ansi\\ansicpg1251 \\'e0}", "а");
        // In page 866 the byte E0 is "р", while the 1251 rows read the same byte as "а".
        row("\\'hh in 866", "{\\rtf1\\ansi\\ansicpg866 \\'e0\\'80\\'c9\\'cd}", "рА╔═");
        row("any other page read as 1251", "{\\rtf1\\ansi\\ansicpg1252 \\'e0}", "а");
        row("raw bytes in the page", "{\\rtf1\\ansicpg1251 \xcf\xf0\xe8}", "При");
        row("\\u with its fallback skipped", "{\\rtf1 \\u1071?x}", "Яx");
        // The fallback is the one character "\'df". The blank after it is text, since "\'hh" has a
        // fixed length and needs no blank to end it.
        row("\\u with a \\'hh fallback", "{\\rtf1 \\u1071\\'df x}", "Я x");
        row("\\uc2", "{\\rtf1\\uc2 \\u1071??x}", "Яx");
        row("\\uc0", "{\\rtf1\\uc0 \\u1071 x}", "Яx");
        // Inside the group two characters are skipped; after it the count is one again, so only
        // one "?" goes and "x" stays.
        row("\\uc ends with its group", "{\\rtf1 {\\uc2 \\u1071??}\\u1071?x}", "ЯЯx");
        // The fallback still owed when the group closes is dropped, otherwise "x" would be lost.
        row("a brace ends the fallback", "{\\rtf1 {\\b\\u1071}x}", "[b:Я]x");
        // Values are signed 16-bit: -10179 + 65536 is D83D and -8704 + 65536 is DE00, the two
        // halves of U+1F600. The halves must join even with a fallback character between them.
        row("negative \\u, a surrogate pair", "{\\rtf1 \\u-10179?\\u-8704?}", "\U0001F600");
        // "x" follows instead of the second half, so the lone first half turns into U+FFFD and "x"
        // is kept.
        row("broken surrogate pair", "{\\rtf1 \\u-10179?x}", "\uFFFDx");
        row("font and colour tables not shown",
            "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fnil\\fcharset204 Courier New;}"
            "{\\f1\\fswiss Arial;}}{\\colortbl ;\\red255\\green0\\blue0;}\\f0\\cf1 Text}",
            "Text");
        row("stylesheet, information, picture",
            "{\\rtf1{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}{\\author A}}"
            "{\\pict\\wmetafile8\\picw10 0102ff}x}",
            "x");
        row("\\* destinations", "{\\rtf1 a{\\*\\generator Msftedit 5.41;}b{\\*\\whatever c}d}", "abd");
        row("unknown control words", "{\\rtf1 a\\foo b\\bar12 c\\baz-3 d\\viewkind4\\lang1049 e}",
            "abcde");
        row("field: the result, not the instruction",
            "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}}", "link");
        // The four bytes after the blank are "}{\}". They must be skipped by count: read as
        // markup, they would close the group and open another.
        row("\\bin data skipped", "{\\rtf1 a\\bin4 }{\\}b}", "ab");
        row("table cells and rows", "{\\rtf1 a\\cell b\\cell\\row c}", "a\tb\t¶c");
        row("typographic symbols", "{\\rtf1 \\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote"
                                   "\\rdblquote\\~}",
            "—–•‘’“”\u00A0");
        // Alignment passes on to the next paragraph until "\pard" resets it, so "left" has no
        // mark.
        row("paragraph alignment", "{\\rtf1\\qc Title\\par\\pard left\\par\\qr r}",
            "<c>Title¶left¶<r>r");
        // describe() shows only fragments, so the size of the empty paragraph is not visible here;
        // emptyParagraphHeight() checks it.
        row("empty paragraph keeps its size", "{\\rtf1\\fs40 a\\par\\par b}",
            "[20pt:a]¶¶[20pt:b]");
    }

    void formatting()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, shown);
        QTextDocument document;
        readRtf(rtf, &document);
        QCOMPARE(describe(document), shown);
        QCOMPARE(rtfToPlainText(rtf), plainOf(document));
    }

    // An empty paragraph of a size holds that size, so it is as tall as the
    // text around it.
    void emptyParagraphHeight()
    {
        QTextDocument document;
        readRtf("{\\rtf1\\fs40 a\\par\\par b}", &document);
        // Blocks count from 0, so 1 is the empty paragraph; "\fs40" is 20 points.
        QCOMPARE(document.findBlockByNumber(1).charFormat().fontPointSize(), 20.0);
    }

    // Whatever arrives, the reader ends and shows what it could read.
    void brokenInput_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("shown");
        auto row = [](const char *name, const QByteArray &rtf, const QString &shown) {
            QTest::newRow(name) << rtf << shown;
        };
        row("cut inside a control word", "{\\rtf1 abc\\b", "abc");
        row("cut inside \\'hh", "{\\rtf1 a\\'e", "a");
        // Only "\'" is dropped; the two characters that are not hex digits stay as text.
        row("\\' without hex digits", "{\\rtf1 a\\'zzb}", "azzb");
        row("backslash at the end", "{\\rtf1 a\\", "a");
        row("groups never closed", "{\\rtf1 {\\b a{\\i b", "[b:a][b i:b]");
        row("more closing braces", "{\\rtf1 a}}}b}", "ab");
        row("closing before opening", "}}{\\rtf1 a}", "a");
        row("stray destination in the document's own group", "{\\rtf1\\fonttbl a}", "a");
        row("huge font size", "{\\rtf1 \\fs99999999999999999999 a}", "a");
        // A value out of range gives no character, but its fallback "x" is still skipped.
        row("huge \\u", "{\\rtf1 \\u99999999999999999 xy}", "y");
        // The huge count eats "abc" and stops at the brace, so "d" survives.
        row("huge \\uc", "{\\rtf1\\uc99999999 \\u1071 abc}d", "Яd");
        row("huge \\bin", "{\\rtf1 a\\bin999999999 xyz}", "a");
        row("negative \\bin", "{\\rtf1 a\\bin-5 b}", "ab");
        // The length is given because the sample holds a zero byte, at which a plain literal would
        // end. The literal is split after "\x1b" because "c" would otherwise count as a further
        // hex digit.
        row("\\u0 and control bytes", QByteArray("{\\rtf1 a\\u0 \0b\x01\x1b" "c\\u7 ?d}", 24), "abcd");
        row("endless control word", "{\\rtf1 a\\" + QByteArray(100000, 'x') + " b}", "ab");
        row("endless number", "{\\rtf1 a\\fs" + QByteArray(100000, '9') + " b}", "ab");
        row("deep nesting",
            "{\\rtf1 " + QByteArray(100000, '{') + "x" + QByteArray(100000, '}') + "y}", "xy");
        // All 5000 groups set bold; "y" comes out plain only if each closing brace restores its
        // own level.
        row("deep nesting restores formatting", "{\\rtf1 " + QByteArray("{\\b ").repeated(5000) + "x"
                                                    + QByteArray(5000, '}') + "y}",
            "[b:x]y");
        row("not rich text at all", "hello", "hello");
        row("empty", "", "");
    }

    void brokenInput()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, shown);
        QTextDocument document;
        readRtf(rtf, &document);
        QCOMPARE(describe(document), shown);
        QCOMPARE(rtfToPlainText(rtf), plainOf(document));
    }

    // Random mixtures of the tokens that steer the reader end without harm.
    void randomTokens()
    {
        static const char *const tokens[] = {
            "{", "}", "\\", "\\b", "\\b0", "\\i", "\\ul", "\\plain", "\\fs", "\\fs24 ",
            "\\'", "\\'e0", "\\'f", "\\u", "\\u-", "\\u1071", "\\uc", "\\uc3 ", "\\*",
            "\\fonttbl", "\\bin", "\\bin2 ", "\\par", "\\line", "\\tab", "\\qc", "\\pard",
            "\\ansicpg866", "\\{", "\\}", "\\\\", " ", "x", "\xe0", "9", "-", "\r\n", "\\\n",
        };
        // A fixed seed gives the same samples on each run, so a failure can be repeated.
        QRandomGenerator random(17);
        for (int round = 0; round < 2000; ++round) {
            QByteArray rtf("{\\rtf1 ");
            const int length = random.bounded(60);
            for (int i = 0; i < length; ++i)
                rtf += tokens[random.bounded(int(std::size(tokens)))];
            QTextDocument document;
            readRtf(rtf, &document);
            // There is no expected text for a random sample; the two readings must agree, and both
            // must return.
            QCOMPARE(rtfToPlainText(rtf), plainOf(document));
        }
    }

    // A program file that is rich text is shown as the program.
    void programAsPlainText_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("text");
        // The raw line ends in the sample add nothing; the newlines come from "\par", and the last
        // one gives the text its closing newline.
        QTest::newRow("WordPad")
            << QByteArray("{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049{\\fonttbl{\\f0\\fnil"
                          "\\fcharset204 Courier New;}}\r\n{\\*\\generator Msftedit 5.41.21.2510;}"
                          "\\viewkind4\\uc1\\pard\\f0\\fs20 10 PRINT \"\\'cf\\'f0\\'e8\\'e2\\'e5"
                          "\\'f2\"\\par\r\n20 GOTO 10\\par\r\n}\r\n")
            << QStringLiteral("10 PRINT \"Привет\"\n20 GOTO 10\n");
        QTest::newRow("Unicode letters, line breaks and tabs")
            << QByteArray("{\\rtf1 10 REM \\u1071?\\tab x\\line 20 END}")
            << QStringLiteral("10 REM Я\tx\n20 END");
        QTest::newRow("bold does not show") << QByteArray("{\\rtf1 {\\b 10} END}")
                                            << QStringLiteral("10 END");
    }

    void programAsPlainText()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, text);
        QCOMPARE(rtfToPlainText(rtf), text);
    }

    // A load replaces the text, keeps the document's font for unsized text,
    // and cannot be undone.
    void loadReplacesTheDocument()
    {
        QTextDocument document;
        QFont font(QStringLiteral("Monospace"));
        font.setPointSize(9);
        document.setDefaultFont(font);
        document.setPlainText(QStringLiteral("old"));
        // setPlainText() clears the undo history, so this edit is needed to have something to undo
        // before the load.
        QTextCursor(&document).insertText(QStringLiteral("edit "));
        QVERIFY(document.isUndoAvailable());

        readRtf("{\\rtf1 new\\par{\\b bold}}", &document);
        QCOMPARE(document.toPlainText(), QStringLiteral("new\nbold"));
        QVERIFY(!document.isUndoAvailable());
        // The history must be empty, yet later edits must still be undoable.
        QVERIFY(document.isUndoRedoEnabled());
        QCOMPARE(document.defaultFont(), font);
        const QTextCharFormat first = document.begin().begin().fragment().charFormat();
        // Without a size of its own the text follows the default font set above.
        QVERIFY(!first.hasProperty(QTextFormat::FontPointSize));
    }
};

QTEST_MAIN(TestRichText)
#include "tst_richtext.moc"
