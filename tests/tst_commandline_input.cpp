// What the operator puts into the command line reaches the controller as
// meant or not at all: a line past 80 characters or with a control byte is
// refused whole, several pasted lines become an upload only when the
// operator agrees, Ctrl+C stops when nothing is selected, and the button
// that erases the program asks first.
#include "rig.h"
#include "ui/commandedit.h"
#include "ui/screen.h"
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

// Each test drives the real widgets with key presses, mouse events or the clipboard, and then
// checks three places: the text in the command line, the status, and the bytes that reached the
// fake controller. Questions to the operator are answered from a queue in rig.dialogs, which has
// to be filled before the action that asks.
class TestCommandLineInput : public QObject
{
    Q_OBJECT
private slots:
    void overlongEditsAreRefusedWhole_data();
    void overlongEditsAreRefusedWhole();
    void controlCharactersAreRefused();
    void pastedLinesAreUploadedWhenAgreed_data();
    void pastedLinesAreUploadedWhenAgreed();
    void ctrlCStopsWhenNothingIsSelected_data();
    void ctrlCStopsWhenNothingIsSelected();
    void eraseAskedFirst_data();
    void eraseAskedFirst();
    void clickedLineCanBeUndone();
    void upAndDownWalkTheHistory();
    void historyIsKeptAcrossStarts();
};

namespace {
const QString kTooLongStatus = QStringLiteral("Строка длиннее 80 символов");

// Goes through the system clipboard and Ctrl+V, the operator's own path, so the widget's checks on
// pasted text take part. The clipboard is shared by the whole process: a test that compares its
// contents has to set them first.
void paste(Rig &rig, const QString &text)
{
    QApplication::clipboard()->setText(text);
    QTest::keyClick(rig.ui().commandLine, Qt::Key_V, Qt::ControlModifier);
}
} // namespace

void TestCommandLineInput::overlongEditsAreRefusedWhole_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("after");
    // "PRINT 1" has 7 characters, and 73 zeros fill it up to exactly 80.
    const QString eighty = QStringLiteral("PRINT 1") + QString(73, QLatin1Char('0'));
    // Grows to 86 characters: 7 for "print 1", 8 terms of 2 characters (+2 to +9) and 21 terms of
    // 3 (+10 to +30).
    QString sum = QStringLiteral("print 1");
    for (int i = 2; i <= 30; ++i)
        sum += QStringLiteral("+%1").arg(i);
    QTest::newRow("the 81st key") << eighty << "1" << QString() << eighty;
    QTest::newRow("a paste past the limit") << QString() << QString() << sum << QString();
    // 6 characters are there and 75 come in, which makes 81. The limit applies to the resulting
    // line, not to the paste alone, and no part of the paste is kept.
    QTest::newRow("a paste into typed text") << "PRINT " << QString() << QString(75, QLatin1Char('9')) << "PRINT ";
    // The upper limit is allowed. The paste is in lower case and the expected text is not, so
    // pasted letters are raised to capitals as typed ones are.
    QTest::newRow("exactly 80 goes in") << QString() << QString() << eighty.toLower() << eighty;
}

void TestCommandLineInput::overlongEditsAreRefusedWhole()
{
    QFETCH(QString, before);
    QFETCH(QString, typed);
    QFETCH(QString, pasted);
    QFETCH(QString, after);
    Rig rig;
    rig.ui().commandLine->setText(before);
    // Without this the new text might land inside the old one, and the rows expect it at the end.
    rig.ui().commandLine->putCaretAtEnd();
    // A row fills either "typed" or "pasted"; an empty "typed" selects the paste.
    if (!typed.isEmpty())
        QTest::keyClicks(rig.ui().commandLine, typed);
    else
        paste(rig, pasted);
    QCOMPARE(rig.ui().commandLine->currentText(), after);
    // A line that has not grown marks a refusal: 80 against 80, 0 against 0, 6 against 6. Only the
    // last row grows, from 0 to 80, and its status is not checked.
    if (after.size() <= before.size())
        QTRY_COMPARE(rig.status(), kTooLongStatus);
    // Nothing cut ever goes out: Enter sends what is shown.
    rig.key(Qt::Key_Return);
    // For the refused paste into an empty line this is a lone CR.
    QCOMPARE(rig.fake().sent, after.toLatin1() + '\r');
}

void TestCommandLineInput::controlCharactersAreRefused()
{
    Rig rig;
    rig.ui().commandLine->setText(QStringLiteral("PRINT "));
    rig.ui().commandLine->putCaretAtEnd();
    // The tab sits between printable characters: "1" and "+2" must be turned away with it, since a
    // line without its tab would not be what was pasted.
    paste(rig, QStringLiteral("1\t+2"));
    QCOMPARE(rig.ui().commandLine->currentText(), QStringLiteral("PRINT "));
    QTRY_COMPARE(rig.status(), QStringLiteral("Управляющие символы в командной строке не передаются"));
    QVERIFY(rig.fake().sent.isEmpty());
}

void TestCommandLineInput::pastedLinesAreUploadedWhenAgreed_data()
{
    QTest::addColumn<bool>("agreed");
    QTest::newRow("Да: uploaded in lock-step") << true;
    QTest::newRow("Нет: the command line as it was") << false;
}

void TestCommandLineInput::pastedLinesAreUploadedWhenAgreed()
{
    QFETCH(bool, agreed);
    Rig rig;
    // Queued first, because the paste itself leads to the question.
    rig.dialogs.questionAnswers << agreed;
    // Mixes LF and CR LF and ends with a line break. Both count as one line end and the last opens
    // no fourth line, so the question says 3.
    paste(rig, QStringLiteral("10 print 1\n20 print 2\r\n30 print 3\n"));
    QTRY_COMPARE(rig.dialogs.questions, QStringList{QStringLiteral("Загрузить 3 строк в контроллер?")});
    QVERIFY(rig.waitIdle());
    // Empty after either answer: the pasted lines go to the upload or nowhere, and none of them
    // stays behind in the edit.
    QCOMPARE(rig.ui().commandLine->currentText(), QString());
    if (agreed) {
        // As an upload from the clipboard: the stop byte, then line by line.
        QTRY_VERIFY(rig.fake().sent.endsWith("10 print 1\r20 print 2\r30 print 3\r"));
        // Only CR may end a line on the wire. The lines also keep their lower case, unlike text
        // that passes through the command line.
        QVERIFY(!rig.fake().sent.contains('\n'));
        QTRY_COMPARE(rig.status(), QStringLiteral("Загрузка успешно окончена"));
    } else {
        QVERIFY(rig.fake().sent.isEmpty());
    }
}

void TestCommandLineInput::ctrlCStopsWhenNothingIsSelected_data()
{
    QTest::addColumn<QString>("selected");
    QTest::newRow("nothing selected: the stop byte") << QString();
    QTest::newRow("a selection in the command line: copied") << "LIST";
    // "screen" only tells the test what to select; the text expected on the clipboard is the line
    // shown there.
    QTest::newRow("a selection on the screen: copied") << "screen";
}

void TestCommandLineInput::ctrlCStopsWhenNothingIsSelected()
{
    QFETCH(QString, selected);
    Rig rig;
    rig.ui().screen->addLines({"10 PRINT 1"});
    // A known text, so that the stop case can show that the clipboard was not overwritten.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    rig.ui().commandLine->setText(QStringLiteral("LIST"));
    if (selected == QLatin1String("LIST"))
        rig.ui().commandLine->lineEdit()->selectAll();
    else if (selected == QLatin1String("screen"))
        rig.ui().screen->selectAll();
    // The focus is in the command line even when the selection is on the screen, so its Ctrl+C has
    // to consult the screen's selection before it decides to send a stop.
    rig.ui().commandLine->setFocus();
    QTest::keyClick(rig.ui().commandLine, Qt::Key_C, Qt::ControlModifier);
    if (selected.isEmpty()) {
        QCOMPARE(rig.fake().sent, QByteArray("\x03"));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
    } else {
        QVERIFY(rig.fake().sent.isEmpty());
        QCOMPARE(QApplication::clipboard()->text(), selected == QLatin1String("LIST") ? "LIST" : "10 PRINT 1");
    }
    // The typed line stays.
    QCOMPARE(rig.ui().commandLine->currentText(), QStringLiteral("LIST"));
}

void TestCommandLineInput::eraseAskedFirst_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("the button, Нет") << "button" << false << QByteArray();
    QTest::newRow("the button, Да") << "button" << true << QByteArray("new\r");
    // The queued "no" is not used, as no question comes. The capitals also tell the two ways
    // apart: the button sends "new", the typed line "NEW".
    QTest::newRow("typed: not asked") << "typed" << false << QByteArray("NEW\r");
}

void TestCommandLineInput::eraseAskedFirst()
{
    QFETCH(QString, how);
    QFETCH(bool, answer);
    QFETCH(QByteArray, sent);
    Rig rig;
    rig.dialogs.questionAnswers << answer;
    if (how == QLatin1String("button"))
        rig.w().findChild<QToolButton *>(QStringLiteral("spNew"))->click();
    else
        rig.enter(QStringLiteral("new"));
    QVERIFY(rig.waitIdle());
    QCOMPARE(rig.fake().sent, sent);
    // Checked along with the bytes, since a question put for the typed command would otherwise go
    // unnoticed.
    QCOMPARE(rig.dialogs.questions, how == QLatin1String("button")
                                        ? QStringList{QStringLiteral("Стереть программу в контроллере?")}
                                        : QStringList());
}

void TestCommandLineInput::clickedLineCanBeUndone()
{
    Rig rig;
    rig.ui().screen->addLines({"10 PRINT A", "20 GOTO 10"});
    QTest::keyClicks(rig.ui().commandLine, QStringLiteral("print a+"));
    QWidget *view = rig.ui().screen->viewport();
    // Positions are worked out from the row height: row / 2 is the middle of the first line and
    // row + row / 2 the middle of the second, whatever the font.
    const int row = rig.ui().screen->rowHeight();
    // A drag across the lines selects them and puts nothing in the line.
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(2, row / 2));
    QTest::mouseMove(view, QPoint(60, row + row / 2));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(60, row + row / 2));
    QVERIFY(rig.ui().screen->hasSelection());
    QCOMPARE(rig.ui().commandLine->currentText(), QStringLiteral("PRINT A+"));
    // A click takes the line; Ctrl+Z brings back what was typed.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(2, row + row / 2));
    // The click replaces the whole line; it does not insert at the caret after "A+".
    QCOMPARE(rig.ui().commandLine->currentText(), QStringLiteral("20 GOTO 10"));
    // One undo must bring back the full text. QLineEdit::setText would wipe the undo history, so
    // the clicked line has to go in as an edit, with removal and insertion undone together.
    QTest::keyClick(rig.ui().commandLine, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(rig.ui().commandLine->currentText(), QStringLiteral("PRINT A+"));
    QVERIFY(rig.fake().sent.isEmpty());
}

void TestCommandLineInput::upAndDownWalkTheHistory()
{
    Rig rig;
    for (const char *command : {"print 1", "print 2", "print 3"})
        rig.enter(QString::fromLatin1(command));
    // The unfinished draft, which the walk has to keep aside while it shows older commands.
    QTest::keyClicks(rig.ui().commandLine, QStringLiteral("pri"));
    const auto step = [&](int key) {
        QTest::keyClick(rig.ui().commandLine, Qt::Key(key));
        return rig.ui().commandLine->currentText();
    };
    // Up goes back in time, Down forward, and past the newest to what was
    // being typed; the ends hold.
    QCOMPARE(step(Qt::Key_Up), QStringLiteral("PRINT 3"));
    QCOMPARE(step(Qt::Key_Up), QStringLiteral("PRINT 2"));
    QCOMPARE(step(Qt::Key_Up), QStringLiteral("PRINT 1"));
    QCOMPARE(step(Qt::Key_Up), QStringLiteral("PRINT 1"));
    QCOMPARE(step(Qt::Key_Down), QStringLiteral("PRINT 2"));
    QCOMPARE(step(Qt::Key_Down), QStringLiteral("PRINT 3"));
    QCOMPARE(step(Qt::Key_Down), QStringLiteral("PRI"));
    QCOMPARE(step(Qt::Key_Down), QStringLiteral("PRI"));
    // Enter on a recalled command sends it and starts from the newest again.
    step(Qt::Key_Up);
    // From the draft, the first Up gives PRINT 3 and this one PRINT 2, which Enter then sends.
    step(Qt::Key_Up);
    rig.key(Qt::Key_Return);
    QVERIFY(rig.fake().sent.endsWith("PRINT 2\r"));
    // The sent command has moved to the top, so the order is now 2, 3, 1 and the first Up finds
    // PRINT 2 again.
    QCOMPARE(step(Qt::Key_Up), QStringLiteral("PRINT 2"));
}

void TestCommandLineInput::historyIsKeptAcrossStarts()
{
    // The stored form is one command per line, newest first, each ended by LF.
    const QByteArray stored = QStringLiteral("PRINT \"ПРИВЕТ\"\nLIST\n").toUtf8();
    Rig::Options o;
    // The hook puts the file in the folder before the window starts. The QFile closes, and so
    // flushes, when the lambda ends.
    o.beforeStart = [&](const QString &folder) {
        QFile f(folder + QStringLiteral("/ostrelk.history"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(stored);
    };
    Rig rig(o);
    QCOMPARE(rig.ui().commandLine->history(), (QStringList{QStringLiteral("PRINT \"ПРИВЕТ\""), "LIST"}));
    QTest::keyClick(rig.ui().commandLine, Qt::Key_Up);
    QCOMPARE(rig.ui().commandLine->currentText(), QStringLiteral("PRINT \"ПРИВЕТ\""));
    // Removes the recalled command, so that it does not get mixed up with the next one.
    rig.ui().commandLine->clearText();
    rig.enter(QStringLiteral("run"));
    // The file is read only after the close, so the test does not depend on whether it is written
    // at Enter or on closing.
    rig.w().close();
    QFile back(rig.path(QStringLiteral("ostrelk.history")));
    QVERIFY(back.open(QIODevice::ReadOnly));
    // UTF-8, whatever the controller's code page: what was typed comes back.
    QCOMPARE(back.readAll(), "RUN\n" + stored);
}

QTEST_MAIN(TestCommandLineInput)
#include "tst_commandline_input.moc"
