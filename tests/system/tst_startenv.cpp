// The start's surroundings: a private runtime folder where the session has
// none (so Qt has nothing to complain about), and Qt's own Russian texts.
#include "system/startenv.h"
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
QStringList g_messages;
void collect(QtMsgType, const QMessageLogContext &, const QString &text)
{
    g_messages << text;
}

// The environment variables a case changes, put back when it ends.
class EnvGuard
{
public:
    EnvGuard() : m_tmp(qgetenv("TMPDIR")), m_runtime(qgetenv("XDG_RUNTIME_DIR")),
                 m_hadRuntime(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {}
    ~EnvGuard()
    {
        qputenv("TMPDIR", m_tmp);
        if (m_hadRuntime)
            qputenv("XDG_RUNTIME_DIR", m_runtime);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }

private:
    QByteArray m_tmp, m_runtime;
    bool m_hadRuntime;
};
} // namespace

class TestStartEnv : public QObject
{
    Q_OBJECT
private slots:
#ifdef Q_OS_UNIX
    void runtimeDir_data();
    void runtimeDir();
    void fallbackIsSharedAndRemoved();
#endif
    void qtSpeaksRussian();
};

#ifdef Q_OS_UNIX
void TestStartEnv::runtimeDir_data()
{
    QTest::addColumn<QByteArray>("given");  // "<unset>" for none
    QTest::addColumn<QString>("existing");  // what holds the usual name beforehand
    QTest::addColumn<QString>("expected");  // "usual", "fresh" or "given"

    QTest::newRow("unset") << QByteArray("<unset>") << "" << "usual";
    QTest::newRow("empty") << QByteArray("") << "" << "usual";
    QTest::newRow("set by the session") << QByteArray("<session>") << "" << "given";
    QTest::newRow("set by the session, open to others") << QByteArray("<session 0755>") << "" << "given";
    // As after `su`: the variable names a folder that is not the user's.
    QTest::newRow("set, another user's") << QByteArray("<session foreign>") << "" << "usual";
    QTest::newRow("set, not there") << QByteArray("<session missing>") << "" << "usual";
    QTest::newRow("ours, private already") << QByteArray("<unset>") << "dir 0700" << "usual";
    QTest::newRow("ours, open to others") << QByteArray("<unset>") << "dir 0755" << "usual";
    QTest::newRow("a file by that name") << QByteArray("<unset>") << "file" << "fresh";
    QTest::newRow("a link by that name") << QByteArray("<unset>") << "link" << "fresh";
    QTest::newRow("another user's folder by that name") << QByteArray("<unset>") << "foreign dir" << "fresh";
}

void TestStartEnv::runtimeDir()
{
    QFETCH(QByteArray, given);
    QFETCH(QString, existing);
    QFETCH(QString, expected);

    EnvGuard guard;
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    const QString usual = tmp.filePath(QStringLiteral("runtime-%1").arg(::geteuid()));
    const QString session = tmp.filePath(QStringLiteral("session"));
    const bool asRoot = ::geteuid() == 0;
    if ((given.contains("foreign") || existing.contains("foreign")) && !asRoot)
        QSKIP("a folder of another user can only be made by the superuser");
    if (given == "<unset>") {
        qunsetenv("XDG_RUNTIME_DIR");
    } else if (given.startsWith("<session")) {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(session));
        if (given != "<session missing>") {
            QVERIFY(QDir().mkdir(session));
            QVERIFY(::chmod(QFile::encodeName(session).constData(), given.contains("0755") ? 0755 : 0700) == 0);
        }
        if (given.contains("foreign"))
            QVERIFY(::chown(QFile::encodeName(session).constData(), 65534, 65534) == 0);
    } else {
        qputenv("XDG_RUNTIME_DIR", given);
    }

    if (existing.startsWith("dir")) {
        QVERIFY(QDir().mkdir(usual));
        QVERIFY(::chmod(QFile::encodeName(usual).constData(), existing.endsWith("0700") ? 0700 : 0755) == 0);
    } else if (existing == "file") {
        QFile f(usual);
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else if (existing == "link") {
        QVERIFY(QDir().mkdir(tmp.filePath("elsewhere")));
        QVERIFY(QFile::link(tmp.filePath("elsewhere"), usual));
    } else if (existing == "foreign dir") {
        // Open to all, as one planted to catch the user's files would be.
        QVERIFY(QDir().mkdir(usual));
        QVERIFY(::chmod(QFile::encodeName(usual).constData(), 0777) == 0);
        QVERIFY(::chown(QFile::encodeName(usual).constData(), 65534, 65534) == 0);
    }

    const QString dir = prepareRuntimeDir();
    QCOMPARE(QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR")), dir);
    if (expected == "given")
        QCOMPARE(dir, session);
    else if (expected == "usual")
        QCOMPARE(dir, usual);
    else
        QVERIFY2(dir.startsWith(usual + "-"), qPrintable(dir));
    struct stat st{};
    QVERIFY(::lstat(QFile::encodeName(dir).constData(), &st) == 0);
    QVERIFY(S_ISDIR(st.st_mode));
    QCOMPARE(st.st_uid, ::geteuid());
    QCOMPARE(int(st.st_mode & 07777), 0700);

    // Qt takes it without a word.
    g_messages.clear();
    const QtMessageHandler before = qInstallMessageHandler(collect);
    const QString qtDir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    qInstallMessageHandler(before);
    QCOMPARE(qtDir, dir);
    QCOMPARE(g_messages, QStringList());
}

// Where the usual folder is taken, every copy of the user's comes to the
// same fallback folder (so a second copy finds the first one's lock), and
// the copy that ran removes it when it ends.
void TestStartEnv::fallbackIsSharedAndRemoved()
{
    EnvGuard guard;
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    qunsetenv("XDG_RUNTIME_DIR");
    const QString usual = tmp.filePath(QStringLiteral("runtime-%1").arg(::geteuid()));
    QFile taken(usual);
    QVERIFY(taken.open(QIODevice::WriteOnly));
    taken.close();

    const QString first = prepareRuntimeDir();
    QVERIFY2(first.startsWith(usual + "-"), qPrintable(first));
    QCOMPARE(prepareRuntimeDir(), first); // later in the same process
    qunsetenv("XDG_RUNTIME_DIR");         // another copy
    QCOMPARE(prepareRuntimeDir(), first);

    {
        FallbackRuntimeDirRemoval refused; // never armed: a copy that was refused
    }
    QVERIFY(QFileInfo(first).isDir());
    {
        FallbackRuntimeDirRemoval usualOnly;
        usualOnly.arm(tmp.path()); // not a fallback folder: never removed
    }
    QVERIFY(QFileInfo(tmp.path()).isDir());
    {
        FallbackRuntimeDirRemoval ran;
        QFile inside(first + QStringLiteral("/ostrelk.sock"));
        QVERIFY(inside.open(QIODevice::WriteOnly));
        ran.arm(first);
    }
    QVERIFY(!QFileInfo::exists(first));
    QVERIFY(QFileInfo(usual).isFile());
}
#endif

void TestStartEnv::qtSpeaksRussian()
{
    QVERIFY2(installQtTranslations(), "qtbase_ru is missing: install qt6-translations-l10n");
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Open);
    QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
    QCOMPARE(box.button(QDialogButtonBox::Open)->text(), QStringLiteral("Открыть"));
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Перейти к:"));
}

QTEST_MAIN(TestStartEnv)
#include "tst_startenv.moc"
