// Files that are no program: a FIFO, a device, /dev/zero, a folder, a file
// far larger than any program. Named to the viewer, to the upload or handed
// over by the hundred thousand, each is refused at once with a box that
// names it and says why, nothing is read from it and nothing is sent.
#include "rig.h"
#include "testfiles.h"
#include "app/startfiles.h"
#include "loader/programtext.h"
#include "viewer/viewer.h"
#include "ui/vieweredit.h"
#include <QTest>
#include <sys/stat.h>

namespace {
const QByteArray kProgram = "10 print 1\r\n20 end\r\n";

// The file of this kind in the rig's folder; its path.
QString specialFile(Rig &rig, const QString &kind)
{
    if (kind == QLatin1String("fifo")) {
        const QString path = rig.path(QStringLiteral("prog.bas"));
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
    }
    if (kind == QLatin1String("large")) {
        const QString path = rig.path(QStringLiteral("large.bas"));
        QFile f(path);
        // Sparse: 50 MB that take no disk.
        return f.open(QIODevice::WriteOnly) && f.resize(50 << 20) ? path : QString();
    }
    if (kind == QLatin1String("folder")) {
        const QString path = rig.path(QStringLiteral("folder.bas"));
        return QDir().mkpath(path) ? path : QString();
    }
    return kind; // a device by its own name
}
} // namespace

class TestHostileFiles : public QObject
{
    Q_OBJECT
private slots:
    void refusedWithABoxThatSaysWhy_data();
    void refusedWithABoxThatSaysWhy();
    void manyUnreadableFilesGiveOneBox();
    void aProgramAtTheLimitIsRead();
};

void TestHostileFiles::refusedWithABoxThatSaysWhy_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("how"); // "viewer", "upload" or "handed over"
    QTest::addColumn<QString>("why");
    const QList<std::pair<QString, QString>> kinds = {
        {QStringLiteral("fifo"), QStringLiteral("именованный канал")},
        {QStringLiteral("/dev/zero"), QStringLiteral("устройство")},
        {QStringLiteral("/dev/null"), QStringLiteral("устройство")},
        {QStringLiteral("/dev/tty"), QStringLiteral("устройство")},
        {QStringLiteral("folder"), QStringLiteral("папка")},
        {QStringLiteral("large"), QStringLiteral("50 МБ")},
    };
    for (const auto &[kind, why] : kinds)
        for (const QString how : {QStringLiteral("viewer"), QStringLiteral("upload"), QStringLiteral("handed over")})
            QTest::addRow("%s, %s", qPrintable(kind), qPrintable(how)) << kind << how << why;
}

void TestHostileFiles::refusedWithABoxThatSaysWhy()
{
    QFETCH(QString, kind);
    QFETCH(QString, how);
    QFETCH(QString, why);
    Rig rig;
    const QString path = specialFile(rig, kind);
    QVERIFY(!path.isEmpty());
    if (!QFileInfo::exists(path))
        QSKIP("no such device here");
    const QString good = writeFile(rig.path(QStringLiteral("good.bas")), kProgram);
    QVERIFY(rig.w().viewer().showFile(good));
    const QString shown = rig.ui().viewer->toPlainText();

    if (how == QLatin1String("viewer")) {
        QVERIFY(!rig.w().viewer().showFile(path));
    } else if (how == QLatin1String("upload")) {
        rig.dialogs.openAnswers << path;
        rig.trigger(QStringLiteral("pmLoadFile"));
    } else {
        showProgramFiles(rig.w(), {path});
    }
    QCOMPARE(rig.dialogs.messages.size(), 1);
    const QString box = rig.dialogs.messages[0];
    QVERIFY2(box.startsWith(QStringLiteral("Не удалось прочитать файл %1:\n").arg(path)), qPrintable(box));
    QVERIFY2(box.contains(why), qPrintable(box));
    QCOMPARE(rig.ui().viewer->toPlainText(), shown);
    QVERIFY(rig.fake().sent.isEmpty());
}

void TestHostileFiles::manyUnreadableFilesGiveOneBox()
{
    Rig rig;
    const QString good = writeFile(rig.path(QStringLiteral("good.bas")), kProgram);
    const QString fifo = specialFile(rig, QStringLiteral("fifo"));
    // What a second start handed over: a quarter of a million empty names,
    // a FIFO and a program among them.
    QStringList files(250'000, QString());
    files[1000] = good;
    files[2] = fifo;
    showProgramFiles(rig.w(), files);
    QCOMPARE(rig.dialogs.messages.size(), 1);
    const QStringList lines = rig.dialogs.messages[0].split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 7);
    QCOMPARE(lines[0], kUnreadableFiles.arg(249'999).arg(QString()).trimmed());
    QVERIFY2(lines[3].startsWith(fifo + QStringLiteral(": ")), qPrintable(lines[3]));
    QCOMPARE(lines[6], kMoreUnreadable.arg(249'999 - 5));
    // The one program among them is what the viewer shows.
    QVERIFY(rig.ui().viewer->toPlainText().contains(QStringLiteral("10 print 1")));
    QVERIFY(rig.fake().sent.isEmpty());

    // A few: each is named, and no count of the rest.
    showProgramFiles(rig.w(), {rig.path(QStringLiteral("a.bas")), good, rig.path(QStringLiteral("b.bas"))});
    QCOMPARE(rig.dialogs.messages.size(), 2);
    const QStringList few = rig.dialogs.messages[1].split(QLatin1Char('\n'));
    QCOMPARE(few.size(), 3);
    QVERIFY(few[1].startsWith(rig.path(QStringLiteral("a.bas")) + QStringLiteral(": ")));
    QVERIFY(few[2].startsWith(rig.path(QStringLiteral("b.bas")) + QStringLiteral(": ")));
}

void TestHostileFiles::aProgramAtTheLimitIsRead()
{
    Rig rig;
    // Lines up to the limit exactly; one byte more is refused.
    QByteArray text;
    while (text.size() + kProgram.size() <= programtext::MaxFileBytes)
        text += kProgram;
    text += QByteArray(programtext::MaxFileBytes - text.size(), ' ');
    const QString atLimit = writeFile(rig.path(QStringLiteral("limit.bas")), text);
    QByteArray read;
    QString error;
    QVERIFY2(programtext::readFile(atLimit, &read, &error), qPrintable(error));
    QCOMPARE(read.size(), programtext::MaxFileBytes);
    const QString over = writeFile(rig.path(QStringLiteral("over.bas")), text + ' ');
    QVERIFY(!programtext::readFile(over, &read, &error));
    QVERIFY(read.isEmpty());
    QVERIFY2(error.contains(QStringLiteral("4 МБ")), qPrintable(error));
}

QTEST_MAIN(TestHostileFiles)
#include "tst_hostilefiles.moc"
