// The places a program is uploaded from: the open dialog, a dropped file,
// the clipboard; their captions, their messages and what they refuse.
#include "rig.h"
#include "testfiles.h"
#include "loader/uploader.h"
#include "loader/uploadsources.h"
#include "ui/commandedit.h"
#include "controller/promptscanner.h"
#include "ui/screen.h"
#include "ui/statusbar.h"
#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QWindow>
#include <unistd.h>

using Lines = QList<QByteArray>;

namespace {
// The two captions the window must carry again once an upload has ended, whether it succeeded,
// broke off or was refused.
const QString kExpectTerminalCaption = QStringLiteral("Windows - Терминал");
const QString kExpectCommandCaption = QStringLiteral("Командная строка");
const QString kDone = QStringLiteral("Загрузка успешно окончена");
// Three lines of file, two of program. The comment line is dropped and each CR LF goes out as a
// bare CR, which gives kSent.
const QByteArray kProgram = "10 a=1\r\n; set up\r\n20 b=2\r\n";
// The stop byte stands in a literal of its own because a hex escape takes in every hex digit after
// it: "\x0310" would be read as one escape, not as 0x03 followed by "10".
const QByteArray kSent = "\x03" "10 a=1\r20 b=2\r";

// The captions as they stand when the controller gets the first program byte.
struct Captions
{
    // The order matters: watchCaptions() fills the struct by position, the screen caption first
    // and the command caption second.
    QString label2, label1;
};
// Captions change while an upload runs and are back in place when it ends, so they have to be read
// from inside the byte handler. The handler set here must also play the controller, since the
// upload goes on only when its bytes are answered. The pointer is kept by the handler, so what it
// points to must live until the last byte has arrived.
void watchCaptions(Rig &rig, Captions *seen)
{
    rig.fake().onByte = [&rig, seen](char b) {
        // The stop byte comes before the program and is passed over. An empty label2 doubles as
        // the mark that nothing has been taken yet, so later bytes leave the first reading alone.
        if (b != '\x03' && seen->label2.isEmpty())
            *seen = {rig.ui().screenCaption->text(), rig.ui().commandCaption->text()};
        // The stop byte gets a prompt, a CR gets an empty line and a prompt, and any other byte
        // gets its own echo.
        if (b == '\x03')
            rig.fake().deliver("\r\n>");
        else if (b == '\r')
            rig.fake().deliver("\r\n\r\n>");
        else
            rig.fake().deliver(QByteArray(1, b));
    };
}

// Puts the window into the viewer by hand, widgets and tab alike, so that a drop has something to
// switch back from. Without this, the checks for a visible screen and tab 0 would hold before the
// drop as well.
void startInViewer(Rig &rig)
{
    rig.ui().screen->hide();
    rig.ui().viewer->show();
    rig.w().views().selectTab(1);
}
} // namespace

// Each test builds its own Rig, sets up the answers of the open dialog or the clipboard, starts an
// upload and then compares three records: the bytes the fake controller got, the status text and
// the message boxes. The answers must be queued before the trigger, because the dialog takes them
// while the upload is being started. Where captions during the upload matter, watchCaptions() has
// to be installed before the start too. A refusal is recognised by an empty sent record, which
// means that not even the stop byte went out.
class TestUploadSources : public QObject
{
    Q_OBJECT
private slots:
    void openDialog_data();
    void openDialog();
    void openDialogCancelled();
    void openDialogFailure();
    void fileText_data();
    void fileText();
    void binaryFileRefused_data();
    void binaryFileRefused();
    void richTextFileRefused();
    void unreadableFile_data();
    void unreadableFile();
    void drop_data();
    void drop();
    void dropOfTwoTakesTheFirst();
    void dropFailure();
    void dropEventReachesTheSource();
    void clipboard_data();
    void clipboard();
    void clipboardWithoutText();
    void clipboardFailure();
    void secondUploadRefused_data();
    void secondUploadRefused();
};

// Three ways to the same upload. The test body expects the same result from each, so a row needs
// no expected values.
void TestUploadSources::openDialog_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("menu item") << "menu";
    QTest::newRow("speed button") << "button";
    QTest::newRow("F4") << "F4";
}

void TestUploadSources::openDialog()
{
    QFETCH(QString, how);
    Rig rig;
    const QString path = writeFile(rig.path("prog.bas"), kProgram);
    rig.dialogs.openAnswers << path;
    Captions seen;
    watchCaptions(rig, &seen);
    if (how == "menu")
        rig.trigger(QStringLiteral("pmLoadFile"));
    else if (how == "button")
        rig.ui().uploadButton->click();
    else
        rig.key(Qt::Key_F4);
    // The sent bytes and the restored captions are final only when the upload is over, so the wait
    // has to come before the checks.
    QVERIFY(rig.waitIdle());

    QCOMPARE(rig.dialogs.openRequests.size(), 1);
    QCOMPARE(rig.dialogs.openRequests[0].Title, QStringLiteral("Открытие файла для загрузки"));
    // These two were recorded at the first program byte. The captions checked at the end are read
    // from the window itself, after the upload.
    QCOMPARE(seen.label2, QStringLiteral("Загрузка файла: ") + path);
    QCOMPARE(seen.label1, QStringLiteral("Процесс загрузки"));
    QCOMPARE(rig.fake().sent, kSent);
    QCOMPARE(rig.status(), kDone);
    QVERIFY(rig.dialogs.messages.isEmpty());
    QCOMPARE(rig.ui().screenCaption->text(), kExpectTerminalCaption);
    QCOMPARE(rig.ui().commandCaption->text(), kExpectCommandCaption);
}

// With no answer queued the dialog counts as cancelled: it is asked for once and nothing follows.
void TestUploadSources::openDialogCancelled()
{
    Rig rig;
    // A text the program would not set itself. Code that changed the caption and then restored the
    // usual one would pass a check against the usual caption, but not this one.
    rig.ui().screenCaption->setText("as it was");
    rig.trigger(QStringLiteral("pmLoadFile"));
    QCOMPARE(rig.dialogs.openRequests.size(), 1);
    QVERIFY(rig.fake().sent.isEmpty());
    QCOMPARE(rig.ui().screenCaption->text(), QStringLiteral("as it was"));
    QVERIFY(rig.dialogs.messages.isEmpty());
}

// The silent controller breaks the upload off at its start, so both program lines of kProgram are
// reported as left. The comment line is not counted, or the number would be 3. The box says
// "закончена" here, while a failed drop or clipboard upload says "прервана".
void TestUploadSources::openDialogFailure()
{
    Rig rig;
    rig.fake().answer = false;
    rig.dialogs.openAnswers << writeFile(rig.path("prog.bas"), kProgram);
    rig.trigger(QStringLiteral("pmLoadFile"));
    QCOMPARE(rig.dialogs.messages, QStringList{"Загрузка закончена досрочно"});
    QCOMPARE(rig.status(), QStringLiteral("Контроллер не ответил. Осталось строк: 2 - их загрузит \"Продолжить загрузку\""));
    QCOMPARE(rig.ui().screenCaption->text(), kExpectTerminalCaption);
    QCOMPARE(rig.ui().commandCaption->text(), kExpectCommandCaption);
}

void TestUploadSources::fileText_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("sent");

    // With no line to send, the stop byte is not sent either, yet the upload still counts as a
    // success in fileText().
    QTest::newRow("empty file") << QByteArray() << QByteArray();
    QTest::newRow("comments only") << QByteArray("; one\r\n;two\r\n\r\n") << QByteArray();
    QTest::newRow("CR only") << QByteArray("10 a=1\r20 b=2\r") << kSent;
    QTest::newRow("LF only") << QByteArray("10 a=1\n20 b=2\n") << kSent;
    QTest::newRow("last line without end") << QByteArray("10 a=1\r\n20 b=2") << kSent;
    // LF CR here is not one line end: it leaves an empty line between the two, and the doubled CR
    // LF leaves another. Empty lines are dropped, so three lines go out. The last one has no end
    // in the file and still gets its CR.
    QTest::newRow("mixed ends") << QByteArray("10 a=1\n\r20 b=2\r\n\r\n30 c=3")
                                << QByteArray("\x03" "10 a=1\r20 b=2\r30 c=3\r");
    // Marks after the last line are cut off without complaint. The same byte with text after it
    // makes the file a binary one, see "Ctrl+Z inside" below.
    QTest::newRow("Ctrl+Z marks at the end") << QByteArray("10 a=1\r\n20 b=2\r\n\x1A\x1A") << kSent;
    // Tab is a control byte that is let through, and it stays even at the end of a line, where
    // trimming white space would lose it.
    QTest::newRow("tab kept") << QByteArray("10 a=1\t\r\n") << QByteArray("\x03" "10 a=1\t\r");
    // 0x8F cannot begin a UTF-8 sequence, so this text is not UTF-8 and its bytes go out
    // unchanged.
    QTest::newRow("cyrillic as stored") << QByteArray("10 print \"\x8F\x90\"\r\n")
                                        << QByteArray("\x03" "10 print \"\x8F\x90\"\r");
}

void TestUploadSources::fileText()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, sent);
    Rig rig;
    rig.dialogs.openAnswers << writeFile(rig.path("prog.bas"), file);
    rig.trigger(QStringLiteral("pmLoadFile"));
    QCOMPARE(rig.fake().sent, sent);
    QCOMPARE(rig.status(), kDone);
    QVERIFY(rig.dialogs.messages.isEmpty());
}

// The complaint names the line, counted from 1, and the first byte that is not accepted.
void TestUploadSources::binaryFileRefused_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("complaint"); // line and byte named in the box

    // The length is given because a QByteArray made from a plain literal would end at the zero
    // byte. Two lines of 8 bytes, one of 9 and a last one of 6 make 31, and the zero is in the
    // third.
    QTest::newRow("zero byte") << QByteArray("10 a=1\r\n20 b=2\r\n30 c\0=3\r\n40 d=4", 31)
                               << "в строке 3 байт 0x00";
    // The complaint is about 0x02, not 0x7F: the first four bytes pass. "\x7F" is split off
    // because the E after it is a hex digit and would join the escape.
    QTest::newRow("binary header") << QByteArray("\x7F" "ELF\x02\x01\x01\0\0", 9) << "в строке 1 байт 0x02";
    QTest::newRow("escape byte") << QByteArray("10 a=1\n\n20 \x1B[2J\n") << "в строке 3 байт 0x1b";
    QTest::newRow("Ctrl+Z inside") << QByteArray("10 a=1\r\x1A\r20 b=2") << "в строке 2 байт 0x1a";
}

// The whole file has to be checked before the first byte is sent. In the zero byte row two good
// lines come before the bad one, and still nothing may reach the controller.
void TestUploadSources::binaryFileRefused()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, complaint);
    Rig rig;
    const QString path = writeFile(rig.path("prog.bas"), file);
    rig.dialogs.openAnswers << path;
    rig.trigger(QStringLiteral("pmLoadFile"));
    QVERIFY(rig.fake().sent.isEmpty());
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QVERIFY2(rig.dialogs.messages[0].contains(path) && rig.dialogs.messages[0].contains(complaint),
             qPrintable(rig.dialogs.messages[0]));
    QCOMPARE(rig.ui().screenCaption->text(), kExpectTerminalCaption);
    QVERIFY(!rig.session().busy());
}

void TestUploadSources::unreadableFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << "missing";
    QTest::newRow("folder") << "folder";
    QTest::newRow("no permission") << "locked";
}

// "missing" needs no setting up: the path is simply never created. The other two kinds put
// something there that cannot be opened for reading.
void TestUploadSources::unreadableFile()
{
    QFETCH(QString, kind);
    if (kind == "locked" && geteuid() == 0)
        QSKIP("permissions do not stop the superuser");
    Rig rig;
    QString path = rig.path("prog.bas");
    if (kind == "folder")
        QDir().mkpath(path);
    if (kind == "locked") {
        writeFile(path, kProgram);
        // Write permission alone is left, so that opening the file for reading fails.
        QFile::setPermissions(path, QFileDevice::WriteOwner);
    }
    // The probe makes sure that the path is really unreadable, and its error string supplies the
    // system's wording to look for in the box. That way the test does not depend on the language
    // or the phrasing of the system.
    QFile probe(path);
    QVERIFY(!probe.open(QIODevice::ReadOnly));
    // A folder is named as one; otherwise the system's words.
    const QString reason = kind == "folder" ? QStringLiteral("это папка") : probe.errorString();

    QString label2AtMessage;
    // Runs while the box is up. The caption must still name the file then and go back to the usual
    // one only afterwards, which a check after the trigger alone could not tell.
    rig.dialogs.whileMessage = [&](const QString &) { label2AtMessage = rig.ui().screenCaption->text(); };
    rig.dialogs.openAnswers << path;
    rig.trigger(QStringLiteral("pmLoadFile"));

    QCOMPARE(rig.dialogs.messages.size(), 1);
    QVERIFY2(rig.dialogs.messages[0].contains(path) && rig.dialogs.messages[0].contains(reason),
             qPrintable(rig.dialogs.messages[0]));
    QCOMPARE(label2AtMessage, QStringLiteral("Загрузка файла: ") + path);
    QVERIFY(rig.fake().sent.isEmpty());
    QCOMPARE(rig.ui().screenCaption->text(), kExpectTerminalCaption);
    QCOMPARE(rig.ui().commandCaption->text(), kExpectCommandCaption);
}

// The extension is compared without regard to case and must be the last one in the name. Refused
// rows carry the exact status text, which names the file without its folder.
void TestUploadSources::drop_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<bool>("uploads");
    QTest::addColumn<QString>("refusal"); // the status text when nothing went

    QTest::newRow("lower case") << "prog.bas" << false << true << "";
    QTest::newRow("capital extension") << "PROG.BAS" << false << true << "";
    // 120 + 1 + 120 + 1 + 44 = 286 characters after the rig's folder, though no single name is
    // longer than 120. A path cut to a fixed length of 255 or so would show in the caption and
    // fail to open.
    QTest::newRow("long path arrives whole") << QString(120, 'd') + "/" + QString(120, 'e') + "/" + QString(40, 'f') + ".bas"
                                             << false << true << "";
    QTest::newRow("further extension") << "prog.bas.txt" << false << false
        << "Файл prog.bas.txt не загружен: загружаются только программы *.bas";
    QTest::newRow("short extension") << "prog.ba" << false << false
        << "Файл prog.ba не загружен: загружаются только программы *.bas";
    // The name alone would pass, so a folder has to be told from a file by looking at the disk.
    QTest::newRow("folder named like a program") << "dir.bas" << true << false
        << "dir.bas не загружен: это папка, а не файл программы";
    // drop() knows this name and creates nothing for it.
    QTest::newRow("no such file") << "gone.bas" << false << false << "Файл gone.bas не загружен: его нет";
}

// A refused drop is reported in the status bar and not in a box. Either way the window returns to
// the terminal view, so the last checks apply to every row.
void TestUploadSources::drop()
{
    QFETCH(QString, name);
    QFETCH(bool, folder);
    QFETCH(bool, uploads);
    QFETCH(QString, refusal);
    Rig rig;
    const QString path = rig.path(name);
    if (folder)
        QDir().mkpath(path);
    else if (name != "gone.bas")
        writeFile(path, kProgram);
    startInViewer(rig);
    Captions seen;
    watchCaptions(rig, &seen);

    rig.drop({path});

    QCOMPARE(rig.fake().sent, uploads ? kSent : QByteArray());
    // On a refusal no byte arrives and the recorded captions stay empty, so the status text is
    // compared instead.
    if (uploads)
        QCOMPARE(seen.label2, QStringLiteral("Загрузка файла: ") + path);
    else
        QCOMPARE(rig.status(), refusal);
    QVERIFY(rig.dialogs.messages.isEmpty());
    QVERIFY(rig.ui().screen->isVisible());
    QVERIFY(rig.ui().viewer->isHidden());
    QCOMPARE(rig.ui().tabs->currentIndex(), 0);
    QCOMPARE(rig.ui().screenCaption->text(), kExpectTerminalCaption);
}

// The order of the dropped list decides, and the second file is neither sent nor queued after the
// first.
void TestUploadSources::dropOfTwoTakesTheFirst()
{
    Rig rig;
    const QString a = writeFile(rig.path("a.bas"), "10 a=1\r\n");
    const QString b = writeFile(rig.path("b.bas"), "20 b=2\r\n");
    rig.drop({a, b});
    QCOMPARE(rig.fake().sent, QByteArray("\x03" "10 a=1\r"));
}

// A failed upload leaves the window in the terminal view as well, where the status with the lines
// left can be seen.
void TestUploadSources::dropFailure()
{
    Rig rig;
    rig.fake().answer = false;
    startInViewer(rig);
    rig.drop({writeFile(rig.path("prog.bas"), kProgram)});
    QCOMPARE(rig.dialogs.messages, QStringList{"Загрузка прервана досрочно"});
    QCOMPARE(rig.status(), QStringLiteral("Контроллер не ответил. Осталось строк: 2 - их загрузит \"Продолжить загрузку\""));
    QVERIFY(rig.ui().viewer->isHidden());
    QCOMPARE(rig.ui().tabs->currentIndex(), 0);
}

void TestUploadSources::dropEventReachesTheSource()
{
    Rig rig;
    const QString path = writeFile(rig.path("prog.bas"), kProgram);
    // The events below hold only a pointer to this object, so it has to outlive both of them.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    // As the platform delivers a drag from the shell: to the window, which
    // finds the widget that takes drops.
    QWindow *window = rig.w().windowHandle();
    // A widget has no window handle until its native window has been created.
    QVERIFY(window);
    const QPointF at(20, 20);
    // The enter event has to come first and be accepted: Qt passes the drop on to the widget that
    // took the drag.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
    QVERIFY(rig.waitIdle());
    QCOMPARE(rig.fake().sent, kSent);
}

void TestUploadSources::clipboard_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("lastChosen"); // openDialog's file name
    QTest::addColumn<QByteArray>("sent");

    QTest::newRow("right after start") << "10 a=1\n20 b=2\n" << QString() << kSent;
    QTest::newRow("after a file was chosen") << "10 a=1\r\n20 b=2" << "/progs/last.bas" << kSent;
    // Five Cyrillic letters become five bytes of code page 866, 87 A0 E0 EF A4. As UTF-8 they
    // would be ten.
    QTest::newRow("cyrillic in the controller's code page")
        << QStringLiteral("10 print \"Заряд\"") << QString()
        << QByteArray("\x03" "10 print \"\x87\xA0\xE0\xEF\xA4\"\r");
}

void TestUploadSources::clipboard()
{
    QFETCH(QString, text);
    QFETCH(QString, lastChosen);
    QFETCH(QByteArray, sent);
    Rig rig;
    // Set directly, as if a file had been picked earlier. The caption must not be made from this
    // name.
    rig.ctx().openDialog.FileName = lastChosen;
    QGuiApplication::clipboard()->setText(text);
    Captions seen;
    watchCaptions(rig, &seen);

    rig.trigger(QStringLiteral("N7"));

    QCOMPARE(rig.fake().sent, sent);
    // The caption names the clipboard, whatever file was chosen last.
    QCOMPARE(seen.label2, QStringLiteral("Загрузка из буфера обмена"));
    QCOMPARE(seen.label1, QStringLiteral("Процесс загрузки"));
    // The uploaded text is also put into the viewer. A text document gives its lines back with LF
    // alone, so the CR LF of the second row has to be changed before comparing.
    QCOMPARE(rig.ui().viewer->toPlainText(), QString(text).replace("\r\n", "\n"));
    QCOMPARE(rig.status(), kDone);
    QVERIFY(rig.dialogs.messages.isEmpty());
    QCOMPARE(rig.ui().screenCaption->text(), kExpectTerminalCaption);
}

// The clipboard is checked before the viewer is touched: its old text survives a refusal.
void TestUploadSources::clipboardWithoutText()
{
    Rig rig;
    rig.ui().viewer->setPlainText("kept");
    // Made on the heap because the clipboard takes ownership of it.
    auto *data = new QMimeData;
    data->setData("application/octet-stream", "\x01\x02");
    QGuiApplication::clipboard()->setMimeData(data);
    rig.trigger(QStringLiteral("N7"));
    QCOMPARE(rig.dialogs.messages, QStringList{"В буфере нет подходящего текста"});
    QCOMPARE(rig.ui().viewer->toPlainText(), QStringLiteral("kept"));
    QVERIFY(rig.fake().sent.isEmpty());
}

void TestUploadSources::clipboardFailure()
{
    Rig rig;
    rig.fake().answer = false;
    QGuiApplication::clipboard()->setText("10 a=1");
    rig.trigger(QStringLiteral("N7"));
    QCOMPARE(rig.dialogs.messages, QStringList{"Загрузка прервана досрочно"});
    QCOMPARE(rig.ui().screenCaption->text(), kExpectTerminalCaption);
}

// A program saved by a word processor: its markup would go out line by
// line. The box says what it is and where its text can be uploaded from.
void TestUploadSources::richTextFileRefused()
{
    Rig rig;
    // Every byte here is printable, so the check for control bytes would let the file pass. It has
    // to be recognised by its markup.
    const QString path = writeFile(rig.path("prog.bas"), "{\\rtf1\\ansi {\\b 10 a=1}\\par 20 b=2\\par}");
    rig.dialogs.openAnswers << path;
    rig.trigger(QStringLiteral("pmLoadFile"));
    QVERIFY(rig.fake().sent.isEmpty());
    QCOMPARE(rig.dialogs.messages.size(), 1);
    const QString box = rig.dialogs.messages[0];
    QVERIFY2(box.contains(path) && box.contains("Rich Text") && box.contains(QStringLiteral("\"Просмотр\"")),
             qPrintable(box));
    QVERIFY(!rig.session().busy());
    // A refused file leaves no lines behind, so there is nothing to resume.
    QVERIFY(!rig.w().menuItem("pmResume")->isEnabled());
}

void TestUploadSources::secondUploadRefused_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("speed button") << "button";
    QTest::newRow("dropped file") << "drop";
    QTest::newRow("clipboard") << "clipboard";
    // The command line that owns F4 is off during an upload; the key still
    // gets the button's answer.
    QTest::newRow("F4") << "F4";
}

// The second request is made from inside the first upload and must change nothing: no second
// dialog, the caption of the first file, the viewer's text as it was, and exactly the bytes of the
// first program on the line.
void TestUploadSources::secondUploadRefused()
{
    QFETCH(QString, how);
    Rig rig;
    const QString first = writeFile(rig.path("first.bas"), kProgram);
    const QString second = writeFile(rig.path("second.bas"), "30 c=3\r\n");
    QGuiApplication::clipboard()->setText("30 c=3");
    rig.ui().viewer->setPlainText("viewer text");
    // The second answer is meant to stay unused. If a dialog did open again, it would get a valid
    // file, and the count of requests and the sent bytes would show it.
    rig.dialogs.openAnswers << first << second;

    struct Seen
    {
        bool asked = false;
        QString status, label2;
        // Both start as the opposite of what is expected, so the checks fail if the lambda never
        // ran.
        bool edtEnabled = true, viewerKept = false;
    } seen;
    rig.fake().onByte = [&](char b) {
        // The first "=" is the fifth byte of "10 a=1", so the upload is well under way. The flag
        // keeps the "=" of "20 b=2" from asking again.
        if (b == '=' && !seen.asked) {
            // The operator asks again while the first line is typed.
            seen.asked = true;
            // A zero timer puts the request off until the event loop runs again, so it does not
            // happen inside the byte handler, before this byte has its echo.
            QTimer::singleShot(0, this, [&] {
                if (how == "button")
                    rig.ui().uploadButton->click();
                else if (how == "drop")
                    rig.drop({second});
                else if (how == "F4")
                    QTest::keyClick(rig.ui().screen, Qt::Key_F4);
                else
                    rig.w().uploadSources().uploadFromClipboard(); // its menu item is off by now
                // Read at once, while the first upload is still running. At its end the status
                // becomes kDone and the caption is restored.
                seen.status = rig.status();
                seen.label2 = rig.ui().screenCaption->text();
                seen.edtEnabled = rig.ui().commandLine->isEnabled();
                seen.viewerKept = rig.ui().viewer->toPlainText() == "viewer text";
            });
        }
        if (b == '\x03')
            rig.fake().deliver("\r\n>");
        else if (b == '\r')
            rig.fake().deliver("\r\n\r\n>");
        else
            rig.fake().deliver(QByteArray(1, b));
    };
    rig.trigger(QStringLiteral("pmLoadFile"));

    QVERIFY(seen.asked);
    QCOMPARE(seen.status, kUploadBusyText);
    QCOMPARE(seen.label2, QStringLiteral("Загрузка файла: ") + first);
    QVERIFY(!seen.edtEnabled);
    QVERIFY(seen.viewerKept);
    QCOMPARE(rig.dialogs.openRequests.size(), 1);
    QCOMPARE(rig.fake().sent, kSent);
    QCOMPARE(rig.status(), kDone);
    QVERIFY(rig.dialogs.messages.isEmpty());
}

QTEST_MAIN(TestUploadSources)
#include "tst_upload_sources.moc"
