// Our line-parameter dialog: what it shows for the settings it gets, what it
// gives back, and how the real dialog seam confirms and cancels it.
#include "modal.h"
#include "ui/lineparamsdialog.h"
#include "ui/widgetdialogs.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// Checks the line-parameter dialog by building it from a port name, a LineSettings value and the
// choices to offer, then reading or changing its boxes and comparing what settings() returns. Most
// tests use the dialog without showing it; the last runs it modally through WidgetDialogs, where
// the code that answers must be in place before the blocking call. The one-line text form of the
// settings is checked on its own. LineSettings travels through test tables, so it is registered as
// a metatype here, ahead of its first use in a column.
Q_DECLARE_METATYPE(LineSettings)

namespace {

// Takes the five values the tables vary. DTR and RTS are not among them and keep what LineSettings
// gives by itself.
LineSettings line(qint32 baud, quint8 bits, Parity p, StopBits s, StreamProtocol f)
{
    return LineSettings{baud, bits, p, s, f};
}

// Every value the serial component can hold, as a port that takes them all.
const LineChoices kAll{{4, 5, 6, 7, 8}, {StopBits::One, StopBits::OnePointFive, StopBits::Two}};

} // namespace

// Each test builds its own dialog, so no box state passes from one to another.
class TestPortLineParams : public QObject
{
    Q_OBJECT
private slots:
    void showsAndGivesBack_data();
    void showsAndGivesBack();
    void operatorChanges();
    void offersWhatThisSystemTakes();
    void rateMustBeAPositiveNumber_data();
    void rateMustBeAPositiveNumber();
    void confirmAndCancelThroughTheSeam_data();
    void confirmAndCancelThroughTheSeam();
    void controlLines_data();
    void controlLines();
    void lineAsOperatorsWriteIt_data();
    void lineAsOperatorsWriteIt();
};

// The two rows with unequal values matter most: they would show the boxes being swapped, which
// equal values would hide.
void TestPortLineParams::controlLines_data()
{
    QTest::addColumn<bool>("dtr");
    QTest::addColumn<bool>("rts");
    QTest::newRow("both raised") << true << true;
    QTest::newRow("DTR dropped") << false << true;
    QTest::newRow("RTS dropped") << true << false;
    QTest::newRow("both dropped") << false << false;
}

void TestPortLineParams::controlLines()
{
    QFETCH(bool, dtr);
    QFETCH(bool, rts);
    LineSettings s;
    s.dtr = dtr;
    s.rts = rts;
    LineParamsDialog dlg(QStringLiteral("COM2"), s, nullptr, kAll);
    QCOMPARE(dlg.chkDtr->isChecked(), dtr);
    QCOMPARE(dlg.chkRts->isChecked(), rts);
    // Checked while the RTS box is still disabled: its state is given back all the same, so a
    // dropped RTS is not lost under hardware flow control.
    QCOMPARE(dlg.settings(), s);
    // Hardware flow control drives RTS itself: the box is not the operator's.
    QVERIFY(dlg.chkDtr->isEnabled());
    QVERIFY(!dlg.chkRts->isEnabled());
    // The default flow control is the hardware one. Switching it off must free the RTS box at
    // once, without reopening the dialog.
    dlg.edtFlow->setCurrentText(QStringLiteral("Нет"));
    QVERIFY(dlg.chkRts->isEnabled());

    dlg.chkDtr->setChecked(!dtr);
    dlg.chkRts->setChecked(!rts);
    // Starts from the given settings, so the comparison also proves that rate, bits, parity and
    // stop bits were left alone.
    LineSettings changed = s;
    changed.flow = StreamProtocol::None;
    changed.dtr = !dtr;
    changed.rts = !rts;
    QCOMPARE(dlg.settings(), changed);
}

// The text is the rate, then data bits, parity letter and stop bits run together, then the flow
// control. Even parity with 7 bits and two stop bits at 9600 gives "9600 7E2 XON/XOFF"; without
// flow control nothing follows, not even a space.
void TestPortLineParams::lineAsOperatorsWriteIt_data()
{
    QTest::addColumn<LineSettings>("settings");
    QTest::addColumn<QString>("text");
    QTest::newRow("design values") << LineSettings{} << "19200 8N1 RTS/CTS";
    QTest::newRow("even, two, xon") << line(9600, 7, Parity::Even, StopBits::Two, StreamProtocol::Software)
                                    << "9600 7E2 XON/XOFF";
    QTest::newRow("no flow control") << line(115200, 8, Parity::None, StopBits::One, StreamProtocol::None)
                                     << "115200 8N1";
    QTest::newRow("odd, 1.5") << line(110, 5, Parity::Odd, StopBits::OnePointFive, StreamProtocol::None)
                              << "110 5O1.5";
    QTest::newRow("mark and space") << line(300, 6, Parity::Mark, StopBits::One, StreamProtocol::None)
                                    << "300 6M1";
}

void TestPortLineParams::lineAsOperatorsWriteIt()
{
    QFETCH(LineSettings, settings);
    QFETCH(QString, text);
    QCOMPARE(lineText(settings), text);
}

void TestPortLineParams::showsAndGivesBack_data()
{
    QTest::addColumn<LineSettings>("settings");
    QTest::addColumn<QStringList>("texts"); // rate, data bits, parity, stop bits, flow
    QTest::addColumn<bool>("allChoices");   // offered everything, else what this system takes

    QTest::newRow("design values") << LineSettings{}
                                   << QStringList{"19200", "8", "Нет", "1", "Аппаратное"} << true;
    QTest::newRow("odd, 1.5, software")
        << line(9600, 5, Parity::Odd, StopBits::OnePointFive, StreamProtocol::Software)
        << QStringList{"9600", "5", "Нечет", "1.5", "Xon / Xoff"} << true;
    QTest::newRow("mark, 2, none") << line(115200, 7, Parity::Mark, StopBits::Two, StreamProtocol::None)
                                   << QStringList{"115200", "7", "Маркер", "2", "Нет"} << true;
    QTest::newRow("even, four bits") << line(300, 4, Parity::Even, StopBits::One, StreamProtocol::None)
                                     << QStringList{"300", "4", "Чет", "1", "Нет"} << true;
    QTest::newRow("space") << line(110, 6, Parity::Space, StopBits::One, StreamProtocol::Hardware)
                           << QStringList{"110", "6", "Пробел", "1", "Аппаратное"} << true;
    // The rate box is editable, so a rate missing from its list is still shown as text, unlike the
    // other boxes.
    QTest::newRow("rate not in the list") << line(250000, 8, Parity::None, StopBits::One, StreamProtocol::Hardware)
                                          << QStringList{"250000", "8", "Нет", "1", "Аппаратное"} << true;
    // A value the list does not offer shows as no choice and is kept.
    QTest::newRow("byte size out of range") << line(19200, 9, Parity::None, StopBits::One, StreamProtocol::Hardware)
                                            << QStringList{"19200", "", "Нет", "1", "Аппаратное"} << true;
    // The expected text depends on the system the test runs on: "1.5" where it is offered,
    // otherwise a blank box. The settings must come back with 1.5 stop bits in both cases.
    const QString oneAndHalf =
        LineChoices::ofThisSystem().stopBits.contains(StopBits::OnePointFive) ? "1.5" : "";
    QTest::newRow("1.5 where offered") << line(9600, 5, Parity::Odd, StopBits::OnePointFive, StreamProtocol::Software)
                                       << QStringList{"9600", "5", "Нечет", oneAndHalf, "Xon / Xoff"} << false;
    // The same for 4 data bits: blank where they are not offered, but still 4 in what is given
    // back.
    const QString four = LineChoices::ofThisSystem().byteSizes.contains(4) ? "4" : "";
    QTest::newRow("four bits where offered") << line(300, 4, Parity::Even, StopBits::One, StreamProtocol::None)
                                             << QStringList{"300", four, "Чет", "1", "Нет"} << false;
}

void TestPortLineParams::showsAndGivesBack()
{
    QFETCH(LineSettings, settings);
    QFETCH(QStringList, texts);
    QFETCH(bool, allChoices);

    LineParamsDialog dlg(QStringLiteral("COM7"), settings, nullptr,
                         allChoices ? kAll : LineChoices::ofThisSystem());
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Свойства: COM7"));
    const QStringList shown{dlg.edtBaudRate->currentText(), dlg.edtByteSize->currentText(),
                            dlg.edtParity->currentText(), dlg.edtStopBits->currentText(),
                            dlg.edtFlow->currentText()};
    // Compared as one list, so a failure names the first box that differs.
    QCOMPARE(shown, texts);
    QVERIFY(dlg.edtBaudRate->isEditable());
    // A blank box does not block OK; the value behind it is kept.
    QVERIFY(dlg.btnOk->isEnabled());
    // An untouched dialog must return exactly what it was given. With byte size 9 the box shows
    // nothing and the result is still 9.
    QCOMPARE(dlg.settings(), settings);
}

void TestPortLineParams::operatorChanges()
{
    LineParamsDialog dlg(QStringLiteral("COM2"), LineSettings{}, nullptr, kAll);
    // The full set of choices is passed in, so these counts hold on every system.
    QCOMPARE(dlg.edtByteSize->count(), 5);
    QCOMPARE(dlg.edtParity->count(), 5);
    QCOMPARE(dlg.edtStopBits->count(), 3);
    QCOMPARE(dlg.edtFlow->count(), 3);
    QVERIFY(dlg.edtBaudRate->findText("921600") >= 0);

    // In the editable rate box this replaces the text. In the other boxes it selects the entry
    // with that text and does nothing if there is none, so a misspelt entry would surface in the
    // final comparison.
    dlg.edtBaudRate->setCurrentText(QStringLiteral("76800"));
    dlg.edtByteSize->setCurrentText(QStringLiteral("6"));
    dlg.edtParity->setCurrentText(QStringLiteral("Чет"));
    dlg.edtStopBits->setCurrentText(QStringLiteral("2"));
    dlg.edtFlow->setCurrentText(QStringLiteral("Нет"));
    QCOMPARE(dlg.settings(), line(76800, 6, Parity::Even, StopBits::Two, StreamProtocol::None));
}

void TestPortLineParams::offersWhatThisSystemTakes()
{
    auto texts = [](const QComboBox *box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    };
    // No choices are passed, so the dialog falls back on those of the system it runs on.
    LineParamsDialog dlg(QStringLiteral("COM2"), LineSettings{});
    // QSerialPort cannot say 4 data bits; Unix drivers refuse 1.5 stop bits.
    // Windows's own port settings have both.
#ifdef Q_OS_WIN
    QCOMPARE(texts(dlg.edtByteSize), (QStringList{"4", "5", "6", "7", "8"}));
    QCOMPARE(texts(dlg.edtStopBits), (QStringList{"1", "1.5", "2"}));
#else
    QCOMPARE(texts(dlg.edtByteSize), (QStringList{"5", "6", "7", "8"}));
    QCOMPARE(texts(dlg.edtStopBits), (QStringList{"1", "2"}));
#endif
    // Parity and flow control do not depend on the system, so they are checked outside the
    // conditional part.
    QCOMPARE(texts(dlg.edtParity), (QStringList{"Нет", "Нечет", "Чет", "Маркер", "Пробел"}));
    QCOMPARE(texts(dlg.edtFlow), (QStringList{"Нет", "Аппаратное", "Xon / Xoff"}));
}

void TestPortLineParams::rateMustBeAPositiveNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("empty") << "" << false;
    QTest::newRow("zero") << "0" << false;
    QTest::newRow("not a number") << "fast" << false;
    // More than a 32-bit integer holds (2147483647 at most), so it must be refused, not wrapped
    // round to some other rate.
    QTest::newRow("too large") << "99999999999" << false;
    QTest::newRow("odd rate") << "31250" << true;
}

void TestPortLineParams::rateMustBeAPositiveNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);

    LineParamsDialog dlg(QStringLiteral("COM2"), LineSettings{});
    dlg.edtBaudRate->setCurrentText(text);
    QCOMPARE(dlg.btnOk->isEnabled(), accepted);
    // A refused text never reaches the settings: they keep the rate the dialog was given, here the
    // default 19200. For "31250" the typed number comes back.
    QCOMPARE(dlg.settings().baudRate, accepted ? text.toInt() : 19200);
}

void TestPortLineParams::confirmAndCancelThroughTheSeam_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("confirmed") << true;
    QTest::newRow("cancelled") << false;
}

void TestPortLineParams::confirmAndCancelThroughTheSeam()
{
    QFETCH(bool, confirm);

    WidgetDialogs dialogs;
    LineSettings s;
    const LineSettings before = s;
    QString title;
    // Arranged before the dialog is asked for, because editLineSettings does not return until the
    // dialog is answered.
    whenModal([&](QWidget *w) {
        auto *dlg = qobject_cast<LineParamsDialog *>(w);
        if (!dlg) {
            // Some other modal window would keep the call below waiting, so it is closed. The
            // title then stays empty and the test fails on it instead of hanging.
            w->close();
            return;
        }
        title = dlg->windowTitle();
        // The edits are made in both rows, so the cancelled one proves that changes are dropped
        // and not just that nothing was changed.
        dlg->edtBaudRate->setCurrentText(QStringLiteral("57600"));
        dlg->edtParity->setCurrentText(QStringLiteral("Нечет"));
        (confirm ? dlg->btnOk : dlg->btnCancel)->click();
    });
    // The settings are passed in and updated in place; the return value tells whether the dialog
    // was confirmed.
    QCOMPARE(dialogs.editLineSettings(QStringLiteral("COM3"), s), confirm);
    QCOMPARE(title, QStringLiteral("Свойства: COM3"));
    // After cancelling, the settings must equal the copy taken beforehand; after confirming, only
    // the rate and the parity may differ.
    LineSettings expected = before;
    if (confirm) {
        expected.baudRate = 57600;
        expected.parity = Parity::Odd;
    }
    QCOMPARE(s, expected);
}

// As widgets are built here, main has to come with a QApplication; the moc output below belongs to
// the class declared above.
QTEST_MAIN(TestPortLineParams)
#include "tst_portlineparams.moc"
