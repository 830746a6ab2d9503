// The session log: what it records of a short session against the fake
// controller, how it shows, and how a failing file ends it while the
// terminal goes on.
#include "rig.h"
#include "loader/uploader.h"
#include "ui/commandedit.h"
#include "controller/session.h"
#include "terminal/sessionlog.h"
#include "ui/statusbar.h"
#include "system/filewrite.h"
#include <QAction>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <csignal>
#include <sys/resource.h>

using Lines = QList<QByteArray>;

namespace {
// One parsed line of the log. The text may be empty: a received empty line is logged as "<- " and
// still makes an entry.
struct Entry
{
    QDateTime at;
    QString mark;
    QString text;
};

// Every line of a log: the time, the direction mark, the text. A line of
// another shape fails the test that reads it.
QList<Entry> readLog(const QString &path, QString *bad)
{
    // In the expected list of shortSession, "->" marks what was sent, "<-" what came in, "=>" a
    // program line of an upload and "==" the log's own notes. The space after the mark is required
    // even when no text follows it.
    static const QRegularExpression shape(
        QStringLiteral("^(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}) (->|<-|=>|==) (.*)$"));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *bad = f.errorString();
        return {};
    }
    const QByteArray all = f.readAll();
    // An empty file is caught here too. Reading goes on after this fault, so the caller has to
    // look at bad, not at whether the list is empty.
    if (!all.endsWith('\n'))
        *bad = QStringLiteral("the last line has no end");
    QList<Entry> out;
    for (const QByteArray &line : all.split('\n')) {
        // The split gives an empty piece after the final line end, which is no entry.
        if (line.isEmpty())
            continue;
        const auto m = shape.match(QString::fromUtf8(line));
        if (!m.hasMatch()) {
            *bad = QStringLiteral("not a log line: ") + QString::fromUtf8(line);
            return out;
        }
        // The pattern checks digits only, so a month 13 would pass it and give an invalid time
        // here; shortSession therefore tests isValid().
        out.append({QDateTime::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                    m.captured(2), m.captured(3)});
    }
    return out;
}

// Finds the label by its object name and gives null when there is none, so shortSession checks the
// pointer before its first use.
QLabel *logLabel(Rig &rig)
{
    return rig.w().findChild<QLabel *>(QStringLiteral("stBarLog"));
}

void sendRaw(Rig &rig, const QString &hex)
{
    rig.ui().commandLine->setText(hex);
    rig.key(Qt::Key_F10);
}
} // namespace

// The slots that open a log each build a Rig of their own, so no log or queued answer passes from
// one test to the next. textOfControllerBytes needs no window and calls SessionLog::text directly.
class TestSessionLog : public QObject
{
    Q_OBJECT
private slots:
    void shortSession();
    void textOfControllerBytes_data();
    void textOfControllerBytes();
    void writeFailureEndsTheLog_data();
    void writeFailureEndsTheLog();
    void plantedLinkUnderTheDefaultName();
    void existingFileReplacedWholeOrKept_data();
    void existingFileReplacedWholeOrKept();
};

void TestSessionLog::shortSession()
{
    Rig rig;
    rig.w().receivePath().setCapacity(50);
    rig.settings().programFolder = rig.path(QStringLiteral("programs"));
    QAction *item = rig.w().menuItem(QStringLiteral("pmLog"));
    QVERIFY(item && item->isEnabled() && !item->isChecked());
    QVERIFY(logLabel(rig) && logLabel(rig)->isHidden());

    // Widened by a millisecond, as ended is at the other side, so that a stamp at the very edge
    // still lies in the range.
    const QDateTime begun = QDateTime::currentDateTime().addMSecs(-1);
    const QString path = rig.path(QStringLiteral("session.log"));
    // The answer has to be queued before the trigger, because the dialog is asked while the menu
    // item is being handled.
    rig.dialogs.saveAnswers << path;
    item->trigger();
    QCOMPARE(rig.dialogs.saveRequests.size(), 1);
    const SaveDialog &asked = rig.dialogs.saveRequests.first();
    QCOMPARE(asked.InitialDir, rig.settings().programFolder);
    QVERIFY2(QRegularExpression(QStringLiteral("^ostrelk-\\d{8}-\\d{6}\\.log$")).match(asked.FileName).hasMatch(),
             qPrintable(asked.FileName));
    QVERIFY(item->isChecked());
    QVERIFY(logLabel(rig)->isVisible());
    QCOMPARE(logLabel(rig)->text(), QStringLiteral("Журнал: session.log"));
    QCOMPARE(rig.status(), QStringLiteral("Журнал сеанса пишется в файл %1").arg(path));

    // A command and its answer; a line with a bell and Cyrillic in 866.
    rig.fake().replies["PRINT 6*7"] = {"42"};
    // Typed in small letters, the command goes out in capitals, which is why the reply is keyed by
    // "PRINT 6*7" and the log shows it so.
    rig.enter(QStringLiteral("print 6*7"));
    // Each step settles before the next begins: the log is compared in order, and an answer still
    // on its way could change places with the next command.
    QVERIFY(rig.settle());
    // The literal is split after \x07 because a hex escape takes in every hex digit that follows,
    // and the letter c is one.
    rig.fake().deliver("ab\x07" "c \x8F\xE0\xA8\xA2\xA5\xE2\r\n");
    QVERIFY(rig.settle());
    // The stop byte and raw bytes go out as bytes.
    rig.key(Qt::Key_F8);
    QVERIFY(rig.settle());
    sendRaw(rig, QStringLiteral("1B/41"));
    QVERIFY(rig.settle());
    // An upload: one line per program line with its outcome, no echo.
    rig.fake().replies["20 b=2"] = {"Bad line number"};
    // The comment after the semicolon is not logged, but the space before it is: "10 a=1 ; first"
    // becomes "10 a=1 " in the expected list.
    QVERIFY(rig.upload(Lines{"10 a=1 ; first", "20 b=2"}).done());
    QVERIFY(rig.settle());
    QCOMPARE(rig.dialogs.messages.size(), 1); // the rejected line's box

    // Chosen again, the menu item ends the log; nothing more is written.
    item->trigger();
    // Still one request: ending the log asks for no file name.
    QCOMPARE(rig.dialogs.saveRequests.size(), 1);
    QVERIFY(!item->isChecked());
    QVERIFY(logLabel(rig)->isHidden());
    QCOMPARE(rig.status(), QStringLiteral("Журнал сеанса записан в файл %1").arg(path));
    // The size is taken once the log has ended; a command and its answer after that must leave it
    // unchanged.
    const qint64 size = QFileInfo(path).size();
    rig.enter(QStringLiteral("print 1"));
    QVERIFY(rig.settle());
    QCOMPARE(QFileInfo(path).size(), size);
    const QDateTime ended = QDateTime::currentDateTime().addMSecs(1);

    QString bad;
    const QList<Entry> log = readLog(path, &bad);
    QVERIFY2(bad.isEmpty(), qPrintable(bad));
    QStringList seen;
    QDateTime last = begun;
    for (const Entry &e : log) {
        // Starting from begun, each time may equal the one before but not precede it, and none may
        // be later than ended.
        QVERIFY2(e.at.isValid() && e.at >= last && e.at <= ended, qPrintable(e.text));
        last = e.at;
        seen << e.mark + QLatin1Char(' ') + e.text;
    }
    // Bytes sent raw are all written as codes, even the printable 0x41, while in received text
    // only the bell is. The prompt has no line end of its own, yet it gets its own entry and does
    // not run into the text that follows.
    const QStringList expected{
        "== Журнал сеанса начат, порт COM2 (/dev/ttyS1)",
        "-> PRINT 6*7",
        "<- PRINT 6*7",
        "<- 42",
        "<- ",
        "<- >",
        "<- ab<0x07>c Привет",
        "-> <0x03>",
        "<- ",
        "<- >",
        "-> <0x1B><0x41>",
        "== Загрузка программы, строк: 2",
        "=> [принята] 10 a=1 ",
        "=> [отвергнута: Bad line number] 20 b=2",
        "== Загрузка окончена: контроллер отверг строк: 1. Первая: \"20 b=2\" - Bad line number",
        "== Журнал сеанса закрыт",
    };
    QCOMPARE(seen, expected);
}

void TestSessionLog::textOfControllerBytes_data()
{
    QTest::addColumn<QByteArray>("oem");
    QTest::addColumn<QByteArray>("logged");
    QTest::newRow("Latin") << QByteArray("PRINT 1") << QByteArray("PRINT 1");
    QTest::newRow("Cyrillic and box drawing") << QByteArray("\x8F\xE0\xA8\xA2\xA5\xE2 \xC4\xB3")
                                              << QStringLiteral("Привет ─│").toUtf8();
    // The length is given because of the zero byte: without it the array would end after "a".
    QTest::newRow("controls and DEL") << QByteArray("a\x00\x1B\x7F", 4) << QByteArray("a<0x00><0x1B><0x7F>");
    // A CR with no LF after it stays visible, whereas the CR LF that ends the line delivered in
    // shortSession leaves no trace in the log.
    QTest::newRow("a lone CR") << QByteArray("x\r") << QByteArray("x<0x0D>");
}

void TestSessionLog::textOfControllerBytes()
{
    QFETCH(QByteArray, oem);
    QFETCH(QByteArray, logged);
    QCOMPARE(SessionLog::text(oem), logged);
}

void TestSessionLog::writeFailureEndsTheLog_data()
{
    QTest::addColumn<bool>("deviceFull"); // else the file may not grow past its first line
    // /dev/full can be opened, but every write to it fails with ENOSPC, so the log fails on its
    // very first line.
    QTest::newRow("a full device, at the first line") << true;
    QTest::newRow("a file that may not grow, mid-session") << false;
}

void TestSessionLog::writeFailureEndsTheLog()
{
    QFETCH(bool, deviceFull);
    if (deviceFull && !QFileInfo::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full here");

    Rig rig;
    rig.w().receivePath().setCapacity(50);
    const QString path = deviceFull ? QStringLiteral("/dev/full") : rig.path(QStringLiteral("small.log"));
    rig.dialogs.saveAnswers << path;

    // Past the size limit a write fails with EFBIG instead of the signal.
    rlimit was{};
    getrlimit(RLIMIT_FSIZE, &was);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // A failed check returns from the function at once. The limit and the signal handler belong to
    // the whole process, so the guard puts them back on that path too, before other tests write
    // files.
    auto unlimited = qScopeGuard([&] {
        setrlimit(RLIMIT_FSIZE, &was);
        std::signal(SIGXFSZ, oldHandler);
    });
    rig.trigger(QStringLiteral("pmLog"));
    if (!deviceFull) {
        QVERIFY(rig.w().sessionLog().active());
        // Only the soft limit is lowered. The hard one stays as it was, so even an ordinary user
        // may raise the soft limit again afterwards.
        rlimit small = was;
        // Ten more bytes cannot hold another line, as the time alone takes 23 characters.
        small.rlim_cur = rlim_t(QFileInfo(path).size() + 10);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        rig.fake().replies["PRINT 6*7"] = {"42"};
        rig.enter(QStringLiteral("print 6*7"));
        QVERIFY(rig.settle());
        // The answer reaches the screen although its log line cannot be written.
        QVERIFY(rig.screen().contains("42"));
    }
    // Waits in the event loop, since the error may be reported only after the trigger or the
    // command has returned.
    QTRY_COMPARE(rig.dialogs.errors.size(), 1);
    // The guard's work is done here by hand, because the second log below needs the old limit back
    // before the function ends.
    unlimited.dismiss();
    setrlimit(RLIMIT_FSIZE, &was);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY2(rig.dialogs.errors.first().startsWith(QStringLiteral("Не удалось записать в файл журнала %1:\n").arg(path)),
             qPrintable(rig.dialogs.errors.first()));
    QCOMPARE(rig.status(), QStringLiteral("Журнал сеанса остановлен: ошибка записи в файл %1").arg(path));
    QVERIFY(!rig.w().sessionLog().active());
    QVERIFY(!rig.w().menuItem(QStringLiteral("pmLog"))->isChecked());
    QVERIFY(logLabel(rig)->isHidden());
    QVERIFY(!rig.session().observer());

    // The terminal goes on, and a new log can begin.
    rig.fake().replies["PRINT 2"] = {"2"};
    rig.enter(QStringLiteral("print 2"));
    QVERIFY(rig.settle());
    // The end of the screen is the echo, the answer, an empty line and the prompt.
    QCOMPARE(rig.screen().mid(rig.screen().size() - 4), (QStringList{"PRINT 2", "2", "", ">"}));
    const QString next = rig.path(QStringLiteral("next.log"));
    rig.dialogs.saveAnswers << next;
    rig.trigger(QStringLiteral("pmLog"));
    QVERIFY(rig.w().sessionLog().active());
    // Still the one error from before: the new log began without another.
    QCOMPARE(rig.dialogs.errors.size(), 1);
}

// Someone who may write in the program-file folder puts links under the
// names the log will take, pointing at a file of the operator's choosing.
// Enter on the offered name writes nothing through them.
void TestSessionLog::plantedLinkUnderTheDefaultName()
{
    Rig rig;
    const QString shared = rig.path(QStringLiteral("shared"));
    QVERIFY(QDir().mkpath(shared));
    rig.settings().programFolder = shared;
    const QDateTime now = QDateTime::currentDateTime();
    // The offered name holds the time to the second, so 33 links cover it from two seconds before
    // now to 30 after. Their targets do not exist, so a write through a link would create a victim
    // file.
    for (int s = -2; s <= 30; ++s) {
        QVERIFY(QFile::link(rig.path(QStringLiteral("victim%1").arg(s)),
                            shared + QLatin1Char('/') + SessionLog::defaultName(now.addSecs(s))));
    }
    // The null answer stands for Enter on the offered name; the path is therefore built from the
    // request's FileName below.
    rig.dialogs.saveAnswers << QString();
    rig.trigger(QStringLiteral("pmLog"));

    const QString path = shared + QLatin1Char('/') + rig.dialogs.saveRequests.first().FileName;
    // Makes sure that the offered name did hit a link; otherwise the checks below would prove
    // nothing about links.
    QVERIFY(QFileInfo(path).isSymLink());
    QCOMPARE(rig.dialogs.errors.size(), 1);
    QVERIFY2(rig.dialogs.errors.first().startsWith(QStringLiteral("Не удалось открыть файл журнала %1:\n").arg(path)),
             qPrintable(rig.dialogs.errors.first()));
    QVERIFY2(rig.dialogs.errors.first().contains(QStringLiteral("символическая ссылка")),
             qPrintable(rig.dialogs.errors.first()));
    QCOMPARE(rig.status(), QStringLiteral("Журнал сеанса не начат"));
    QVERIFY(!rig.w().sessionLog().active());
    QVERIFY(!rig.w().menuItem(QStringLiteral("pmLog"))->isChecked());
    // No target was created through any of the links.
    QCOMPARE(QDir(rig.path(QString())).entryList({QStringLiteral("victim*")}), QStringList());
}

void TestSessionLog::existingFileReplacedWholeOrKept_data()
{
    QTest::addColumn<int>("failure"); // a system error at the first line's flush, or 0
    QTest::newRow("replaced") << 0;
    QTest::newRow("full disk: kept") << int(ENOSPC);
}

// Replacing a file is the operator's answer to the save dialog's question;
// the new log takes the old file's place whole, or the old file stays.
void TestSessionLog::existingFileReplacedWholeOrKept()
{
    QFETCH(int, failure);
    Rig rig;
    const QString path = rig.path(QStringLiteral("old.log"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("an older session\n");
    old.close();
    rig.dialogs.saveAnswers << path;
    // The failure is set for the trigger alone and cleared right after it, before the first check
    // that could leave the function with it still set.
    filewrite_testing::failAt(filewrite_testing::Step::Flush, failure);
    rig.trigger(QStringLiteral("pmLog"));
    filewrite_testing::failAt(filewrite_testing::Step::Flush, 0);

    QCOMPARE(rig.w().sessionLog().active(), failure == 0);
    QFile now(path);
    QVERIFY(now.open(QIODevice::ReadOnly));
    const QByteArray contents = now.readAll();
    if (failure) {
        QCOMPARE(contents, QByteArray("an older session\n"));
        QCOMPARE(rig.dialogs.errors.size(), 1);
        QVERIFY2(rig.dialogs.errors.first().startsWith(QStringLiteral("Не удалось записать в файл журнала %1:\n%2")
                                                           .arg(path, qt_error_string(failure))),
                 qPrintable(rig.dialogs.errors.first()));
    } else {
        // The old text must be gone, which tells a replaced file from one that was appended to.
        QVERIFY2(contents.contains("== Журнал сеанса начат") && !contents.contains("older"), contents.constData());
        QCOMPARE(rig.dialogs.errors.size(), 0);
    }
    // The pattern is open at both ends and hidden files are included, so a temporary file left
    // beside old.log under a similar name would show up here.
    QCOMPARE(QDir(rig.path(QString())).entryList({QStringLiteral("*old.log*")}, QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("old.log")});
}

QTEST_MAIN(TestSessionLog)
#include "tst_sessionlog.moc"
