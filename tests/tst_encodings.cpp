// Cyrillic reaches the controller in its code page, 866, from a file in
// 866, from a UTF-8 file with or without its byte-order mark, and from the
// clipboard; a character 866 cannot hold stops the upload before a byte
// goes out.
#include "rig.h"
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QTest>

// Each row is one source text with the exact bytes the fake port must get, or none and a
// complaint. The sources slot runs once per row and drives the same menu actions for accepted and
// refused text.
class TestEncodings : public QObject
{
    Q_OBJECT
private slots:
    void sources_data();
    void sources();
};

void TestEncodings::sources_data()
{
    QTest::addColumn<QString>("source"); // "file" or "clipboard"
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QByteArray>("sent");     // empty: refused
    QTest::addColumn<QString>("complaint");   // part of the box, when refused

    // The literal is split after \x03 because a hex escape would take the following 1 and 0 as its
    // own digits. CR LF in the file becomes a lone CR on the line.
    const QByteArray oem = "\x03" "10 print \"\x87\xA0\xE0\xEF\xA4\"\r";
    const QByteArray utf8 = QStringLiteral("10 print \"Заряд\"\r\n").toUtf8();
    QTest::newRow("866 file as stored") << "file" << QByteArray("10 print \"\x87\xA0\xE0\xEF\xA4\"\r\n")
                                        << QString() << oem << QString();
    // E2 A0 AA is "так" in 866 but also one valid UTF-8 character, so validity alone must not
    // decide the encoding: the bytes have to go out unchanged.
    QTest::newRow("866 file that reads as UTF-8") << "file" << QByteArray("10 print \"\xE2\xA0\xAA\"\r\n")
                                                  << QString() << QByteArray("\x03" "10 print \"\xE2\xA0\xAA\"\r")
                                                  << QString();
    QTest::newRow("UTF-8 file") << "file" << utf8 << QString() << oem << QString();
    QTest::newRow("UTF-8 file with its mark") << "file" << QByteArray("\xEF\xBB\xBF") + utf8 << QString() << oem
                                              << QString();
    QTest::newRow("UTF-8 file with a euro") << "file" << QStringLiteral("10 a=1\r\n20 print \"Цена 5€\"\r\n").toUtf8()
                                            << QString() << QByteArray() << QStringLiteral("€");
    // The text has no line end, yet the expected bytes close with CR.
    QTest::newRow("clipboard") << "clipboard" << QByteArray() << QStringLiteral("10 print \"Заряд\"") << oem
                               << QString();
    QTest::newRow("clipboard with a star") << "clipboard" << QByteArray() << QStringLiteral("10 a=1\n20 print \"★\"")
                                           << QByteArray() << QStringLiteral("★");
}

void TestEncodings::sources()
{
    QFETCH(QString, source);
    QFETCH(QByteArray, file);
    QFETCH(QString, clipboard);
    QFETCH(QByteArray, sent);
    QFETCH(QString, complaint);

    // A new rig for each row, so bytes and boxes of an earlier row are not counted.
    Rig rig;
    if (source == QLatin1String("file")) {
        const QString path = rig.path(QStringLiteral("prog.bas"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
        f.close();
        rig.dialogs.openAnswers << path;
        rig.trigger(QStringLiteral("pmLoadFile"));
    } else {
        QGuiApplication::clipboard()->setText(clipboard);
        rig.trigger(QStringLiteral("N7"));
    }
    QVERIFY(rig.settle());
    QCOMPARE(rig.fake().sent, sent);
    if (complaint.isEmpty()) {
        QVERIFY(rig.dialogs.messages.isEmpty());
    } else {
        // The count comes first: a mismatch returns here, before messages[0] is read. Both refused
        // rows have their bad character on the second line, hence "Строка 2".
        QCOMPARE(rig.dialogs.messages.size(), 1);
        QVERIFY2(rig.dialogs.messages[0].contains(complaint) && rig.dialogs.messages[0].contains(QStringLiteral("Строка 2")),
                 qPrintable(rig.dialogs.messages[0]));
    }
}

QTEST_MAIN(TestEncodings)
#include "tst_encodings.moc"
