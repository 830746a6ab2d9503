// "Загрузить" in the viewer: the bytes the controller receives, the
// captions, what is refused and how a failure ends.
#include "viewersteps.h"
#include "loader/uploadsources.h"
#include "ui/commandedit.h"
#include "ui/screen.h"
#include "viewer/viewer.h"
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QToolButton>

using namespace viewertest;

namespace {
// The screen caption that has to be back once an upload is over; the tests below check it after
// completed uploads and after a failed one.
const QString kExpectTerminal = QStringLiteral("Windows - Терминал");
const QString kExpectCommand = QStringLiteral("Командная строка");
const QString kDone = QStringLiteral("Загрузка успешно окончена");

// The captions as they stand when the controller gets the first program byte.
struct Captions
{
    QString label2, label1;
};
// Takes over the fake's onByte hook, so the hook must pass each byte on to react() itself. It
// keeps the seen pointer, which must therefore stay valid for as long as bytes can arrive.
void watchCaptions(Rig &rig, Captions *seen)
{
    rig.fake().onByte = [&rig, seen](char b) {
        // The 0x03 goes out ahead of the program and is skipped. An empty label2 doubles as the
        // "nothing recorded yet" mark, so the captions are those at the first program byte and
        // later bytes do not overwrite them.
        if (b != '\x03' && seen->label2.isEmpty())
            *seen = {rig.ui().screenCaption->text(), rig.ui().commandCaption->text()};
        rig.fake().react(b);
    };
}
} // namespace

// QTest runs a test once for each row its _data() slot adds. Each run builds its own Rig, so sent
// bytes, scripted answers and captions do not carry over from row to row.
class TestViewerUpload : public QObject
{
    Q_OBJECT
private slots:
    void programBytesRoundTrip_data();
    void programBytesRoundTrip();
    void emptyViewerUploadsNothing();
    void uploadCaptionNamesTheViewersOwnFile_data();
    void uploadCaptionNamesTheViewersOwnFile();
    void textRefused_data();
    void textRefused();
    void failedUploadReturnsToTheTerminal();
    void helpPageNotUploadedWhenDeclined();
    void clipboardTextNamedAsSuch();
    void secondUploadRefused();
};

void TestViewerUpload::programBytesRoundTrip_data()
{
    // One row follows a program through three forms: the bytes on disk, the text the viewer shows,
    // and the bytes the controller must receive.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("sent");

    // "Привет" and a box ("╔═╗") in 866.
    const QByteArray line1 = "10 PRINT \"\x8F\xE0\xA8\xA2\xA5\xE2 \xC9\xCD\xBB\"";
    const QByteArray line2 = "20 REM \xB3\xC4\xDA\xBF\xC0\xD9";
    const QString text1 = QStringLiteral("10 PRINT \"Привет ╔═╗\"");
    const QString text2 = QStringLiteral("20 REM │─┌┐└┘");
    // The form expected on the line: one 0x03, then the lines in 866, each closed by a lone CR.
    // The UTF-8 rows below share this value although their files have no line end after the last
    // line, so the upload has to add that CR.
    const QByteArray sent = "\x03" + line1 + "\r" + line2 + "\r";
    QTest::newRow("866 Cyrillic and box drawing") << line1 + "\r\n" + line2 + "\r\n"
                                                  << text1 + "\n" + text2 + "\n" << sent;

    QByteArray high = "30 REM ";
    // The counter is an int because an 8-bit one would wrap from 0xFF to 0 and the loop would not
    // end. The 128 bytes added include 0xFF, the no-break space of 866.
    for (int b = 0x80; b <= 0xFF; ++b)
        high += char(b);
    QTest::newRow("every byte above 0x7F, the no-break space too")
        << high << codepage::oem866ToUnicode(high) << "\x03" + high + "\r";
    QTest::newRow("UTF-8 with byte-order mark") << "\xEF\xBB\xBF" + (text1 + "\n" + text2).toUtf8()
                                                << text1 + "\n" + text2 << sent;
    // With no byte-order mark the encoding has to be recognised from the bytes alone; the result
    // must still equal that of the 866 file in the first row.
    QTest::newRow("UTF-8") << (text1 + "\r\n" + text2).toUtf8() << text1 + "\n" + text2 << sent;
    // \'cf\'f0\'e8 are "При" in 1251 and must go out as 8F E0 A8 in 866; \par ends a line and the
    // bold mark vanishes. The expected literal is split after \x03 because a hex escape swallows
    // all hex digits that follow, so "\x0310" would not mean 0x03 and "10".
    QTest::newRow("Rich Text program as its plain text")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1251 {\\b 10 PRINT \"\\'cf\\'f0\\'e8\"}\\par 20 END\\par}")
        << QStringLiteral("10 PRINT \"При\"\n20 END\n")
        << QByteArray("\x03" "10 PRINT \"\x8F\xE0\xA8\"\r20 END\r");
    // The viewer still shows the 0x1A as a last line, but the upload sends neither the byte nor an
    // extra CR for it.
    QTest::newRow("end mark of an old editor dropped") << QByteArray("10 A=1\r\n\x1A")
        << QStringLiteral("10 A=1\n\x1A") << QByteArray("\x03" "10 A=1\r");
    QTest::newRow("lone CR and LF, tab kept") << QByteArray("10 A=1\t\r20 B=2\n30 C=3")
        << QStringLiteral("10 A=1\t\n20 B=2\n30 C=3") << QByteArray("\x03" "10 A=1\t\r20 B=2\r30 C=3\r");
}

void TestViewerUpload::programBytesRoundTrip()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, shown);
    QFETCH(QByteArray, sent);
    Rig rig;
    rig.dialogs.openAnswers << writeFile(rig.path("prog.bas"), file);
    trigger(rig, "pmVievFile");
    // toPlainText() gives no-break spaces back as ordinary ones, so the expected text is changed
    // the same way. The byte check below still wants 0xFF, which means the upload cannot rely on
    // toPlainText() for that character.
    QCOMPARE(rig.ui().viewer->toPlainText(), QString(shown).replace(QChar::Nbsp, u' '));
    trigger(rig, "pmViev_LoadFile");
    QCOMPARE(rig.fake().sent, sent);
    QCOMPARE(rig.status(), kDone);
    QVERIFY(rig.dialogs.messages.isEmpty());
    // A completed upload ends on the terminal: the screen, its tab, and the
    // speed buttons the viewer had switched off.
    QVERIFY(rig.ui().screen->isVisible());
    QCOMPARE(rig.ui().tabs->currentIndex(), 0);
    for (QToolButton *b : {rig.ui().runButton, rig.ui().contButton, rig.ui().uploadButton})
        QVERIFY(b->isEnabled());
}

void TestViewerUpload::emptyViewerUploadsNothing()
{
    Rig rig;
    rig.dialogs.openAnswers << writeFile(rig.path("empty.bas"), QByteArray());
    trigger(rig, "pmVievFile");
    QVERIFY(rig.ui().viewer->isVisible());
    trigger(rig, "pmViev_LoadFile");
    // Not even the leading 0x03 may go out for an empty text, yet the run counts as completed: the
    // status is the usual one and the terminal caption returns.
    QVERIFY(rig.fake().sent.isEmpty());
    QCOMPARE(rig.status(), kDone);
    QVERIFY(rig.dialogs.messages.isEmpty());
    QCOMPARE(rig.ui().screenCaption->text(), kExpectTerminal);
}

void TestViewerUpload::uploadCaptionNamesTheViewersOwnFile_data()
{
    // Words separated by blanks and carried out in order; "upload" is handled in the test itself,
    // the others by step().
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("file"); // named in the caption; empty: the help page
    QTest::newRow("file chosen for viewing") << "view" << "prog.bas";
    // The file chosen last for an upload is not what the viewer holds.
    QTest::newRow("file chosen for upload, help text in the viewer") << "upload tab4 esc view" << "";
    QTest::newRow("help text in the viewer") << "tab4 esc view" << "";
    QTest::newRow("F1, then the viewer") << "F1 esc view" << "";
}

void TestViewerUpload::uploadCaptionNamesTheViewersOwnFile()
{
    QFETCH(QString, steps);
    QFETCH(QString, file);
    Rig rig;
    writeFile(rig.path("prog.bas"), kProgramFile);
    writeFile(rig.path("other.bas"), "10 A=1\r\n");
    writeFile(rig.ctx().paths.hlp, "10 REM HELP\r\n");
    // The upload row picks other.bas so that a caption built from the file chosen last would show
    // the wrong name and fail. In the help rows that start with tab4 or F1, prog.bas is queued
    // too, but must not become the viewer's file.
    rig.dialogs.openAnswers << rig.path(steps.startsWith("upload") ? "other.bas" : "prog.bas");
    for (const QString &s : steps.split(' ')) {
        if (s == "upload")
            trigger(rig, "pmLoadFile");
        else
            step(rig, s);
    }
    Captions seen;
    // Installed only after the steps: the "upload" step sends a program of its own, whose first
    // byte would otherwise fill seen with the captions of the wrong upload.
    watchCaptions(rig, &seen);
    // The help page goes only when the operator says so.
    if (file.isEmpty())
        rig.dialogs.questionAnswers << true;
    trigger(rig, "pmViev_LoadFile");
    if (file.isEmpty()) {
        QCOMPARE(rig.dialogs.questions, QStringList{kUploadHelpQuestion});
        QCOMPARE(seen.label2, QStringLiteral("Загрузка страницы справки"));
    } else {
        QVERIFY(rig.dialogs.questions.isEmpty());
        QCOMPARE(seen.label2, QStringLiteral("Загрузка файла: ") + rig.path(file));
    }
    QCOMPARE(seen.label1, QStringLiteral("Процесс загрузки"));
    QCOMPARE(rig.status(), kDone);
    QCOMPARE(rig.ui().screenCaption->text(), kExpectTerminal);
    QCOMPARE(rig.ui().commandCaption->text(), kExpectCommand);
}

void TestViewerUpload::textRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // Line and column count from 1: in the second line, 20 PRINT "5 €", the quote is character 10,
    // the 5 is 11, the blank 12 and the euro sign 13.
    QTest::newRow("a character outside 866") << QStringLiteral("10 PRINT 1\n20 PRINT \"5 €\"")
        << codepage::unmappableMessage({U'€', 2, 13});
    // arg() puts a real zero character in place of %1, in the third line, hence the 3 in the
    // message.
    QTest::newRow("a zero byte") << QStringLiteral("10 PRINT 1\n20 A=1\n30 B%1=2").arg(QChar(0))
        << QStringLiteral("Текст не похож на программу: в строке 3 байт 0x00.\nНичего не отправлено.");
}

void TestViewerUpload::textRefused()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    Rig rig;
    const QString prog = writeFile(rig.path("prog.bas"), kProgramFile);
    rig.dialogs.openAnswers << prog;
    trigger(rig, "pmVievFile");
    rig.ui().viewer->setPlainText(text); // as if typed
    trigger(rig, "pmViev_LoadFile");
    QCOMPARE(rig.dialogs.messages, QStringList{message});
    // The first line of each text is fine by itself, so an empty sent shows that the whole text is
    // checked before the first byte goes out.
    QVERIFY(rig.fake().sent.isEmpty());
    // Nothing started: the viewer and its caption stay.
    QVERIFY(rig.ui().viewer->isVisible());
    QCOMPARE(rig.ui().screenCaption->text(), QStringLiteral("Просмотр файла ") + prog);
    QVERIFY(!rig.session().busy());
}

void TestViewerUpload::failedUploadReturnsToTheTerminal()
{
    Rig rig;
    // Set before the upload starts, so the fake gives no answer. Unlike a refused text, this
    // upload did begin, and so it ends on the terminal and not in the viewer.
    rig.fake().answer = false;
    rig.dialogs.openAnswers << writeFile(rig.path("prog.bas"), kProgramFile);
    trigger(rig, "pmVievFile");
    trigger(rig, "pmViev_LoadFile");
    QCOMPARE(rig.dialogs.messages, QStringList{kUploadInterrupted});
    QVERIFY2(rig.status().startsWith(QStringLiteral("Контроллер не ответил")), qPrintable(rig.status())); // then the lines left to resume
    QVERIFY(rig.ui().screen->isVisible());
    QVERIFY(!rig.ui().viewer->isVisible());
    QCOMPARE(rig.ui().tabs->currentIndex(), 0);
    QCOMPARE(rig.ui().screenCaption->text(), kExpectTerminal);
    QVERIFY(rig.ui().commandLine->isEnabled());
}

void TestViewerUpload::helpPageNotUploadedWhenDeclined()
{
    Rig rig;
    writeFile(rig.ctx().paths.hlp, "10 REM HELP\r\n");
    step(rig, "F1");
    step(rig, "esc");
    step(rig, "view");
    trigger(rig, "pmViev_LoadFile"); // the scripted answer is "no"
    QCOMPARE(rig.dialogs.questions, QStringList{kUploadHelpQuestion});
    QVERIFY(rig.fake().sent.isEmpty());
    QVERIFY(rig.ui().viewer->isVisible());
    // Declining leaves the operator where they were, in the viewer on tab 1.
    QCOMPARE(rig.ui().tabs->currentIndex(), 1);
}

// The viewer shows what an upload from the clipboard took; uploaded again
// from the viewer it is named as the clipboard's, not as a file shown before.
void TestViewerUpload::clipboardTextNamedAsSuch()
{
    Rig rig;
    rig.dialogs.openAnswers << writeFile(rig.path("prog.bas"), kProgramFile);
    // Gives the viewer a file name first; a name left over from here would show up in the caption
    // checked at the end.
    trigger(rig, "pmVievFile");
    step(rig, "tab0");
    QGuiApplication::clipboard()->setText(QStringLiteral("10 A=2\n"));
    trigger(rig, "N7");
    QCOMPARE(rig.status(), kDone);
    step(rig, "view");
    QCOMPARE(rig.ui().viewer->toPlainText(), QStringLiteral("10 A=2\n"));
    // Declared after N7 has run, since N7 is itself an upload and only the second one is to be
    // watched.
    Captions seen;
    watchCaptions(rig, &seen);
    trigger(rig, "pmViev_LoadFile");
    QCOMPARE(seen.label2, QStringLiteral("Загрузка из буфера обмена"));
    QVERIFY(rig.dialogs.questions.isEmpty());
}

void TestViewerUpload::secondUploadRefused()
{
    Rig rig;
    rig.dialogs.openAnswers << writeFile(rig.path("prog.bas"), kProgramFile);
    trigger(rig, "pmVievFile");
    QString refusal;
    // The second request is made from inside the first upload, at the first '2' that arrives. The
    // refusal.isEmpty() test keeps later '2' bytes from asking again.
    rig.fake().onByte = [&](char b) {
        // The viewer's menu stays usable during the upload.
        if (b == '2' && refusal.isEmpty()) {
            trigger(rig, "pmViev_LoadFile");
            // Copied at once, because the first upload goes on and ends by writing its own text to
            // the same status.
            refusal = rig.status();
        }
        rig.fake().react(b);
    };
    trigger(rig, "pmViev_LoadFile");
    QCOMPARE(refusal, kUploadBusyText);
    // One 0x03 and each line once: the refused request added no bytes and did not disturb the
    // running upload.
    QCOMPARE(rig.fake().sent, "\x03" + kProgramFile.left(kProgramFile.indexOf('\r')) + "\r20 END\r");
    QCOMPARE(rig.status(), kDone);
    QVERIFY(rig.dialogs.messages.isEmpty());
}

QTEST_MAIN(TestViewerUpload)
#include "tst_viewer_upload.moc"
