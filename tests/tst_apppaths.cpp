// Where the settings, quick-call and help files lie: next to the program
// when its folder is writable, else in the user's configuration folder, made
// on the first write; the help page next to the program, else in the
// installed data folder.
#include "app/appcontext.h"
#include "app/settings.h"
#include "fakecontroller.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
}

} // namespace

class TestAppPaths : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_cases = 0;

    // An installed layout of its own for each case: prefix/bin/<program>
    // and prefix/share/ostrelk.
    QString freshPrefix() { return m_dir.filePath(QStringLiteral("p%1").arg(++m_cases)); }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void settingsAndQuickCalls_data()
    {
        QTest::addColumn<QString>("program");       // under the prefix
        QTest::addColumn<bool>("writable");         // the program's folder
        QTest::addColumn<QString>("xdgConfigHome"); // "~" stands for the home folder
        QTest::addColumn<QString>("folder");        // where the files are expected
        QTest::addColumn<QString>("base");          // their name without extension

        QTest::newRow("writable program folder: next to the program")
            << "bin/ostrelk" << true << "/cfg" << "bin" << "ostrelk";
        QTest::newRow("a renamed portable copy keeps its own names")
            << "bin/term" << true << "" << "bin" << "term";
        QTest::newRow("read-only: $XDG_CONFIG_HOME/ostrelk")
            << "bin/ostrelk" << false << "/cfg" << "/cfg/ostrelk" << "ostrelk";
        QTest::newRow("read-only, no XDG_CONFIG_HOME: ~/.config/ostrelk")
            << "bin/ostrelk" << false << "" << "~/.config/ostrelk" << "ostrelk";
        QTest::newRow("read-only, relative XDG_CONFIG_HOME counts as unset")
            << "bin/ostrelk" << false << "cfg" << "~/.config/ostrelk" << "ostrelk";
        QTest::newRow("read-only, renamed: the configuration folder's own names")
            << "bin/term" << false << "/cfg" << "/cfg/ostrelk" << "ostrelk";
    }

    void settingsAndQuickCalls()
    {
        QFETCH(QString, program);
        QFETCH(bool, writable);
        QFETCH(QString, xdgConfigHome);
        QFETCH(QString, folder);
        QFETCH(QString, base);
        const QString prefix = freshPrefix();
        const QString home = m_dir.filePath(QStringLiteral("home"));
        const QString programFile = prefix + QLatin1Char('/') + program;
        const QString programFolder = QFileInfo(programFile).absolutePath();

        QStringList asked;
        const AppPaths::Environment env{xdgConfigHome, home, [&](const QString &f) {
                                            asked << f;
                                            return writable;
                                        }};
        const AppPaths paths = AppPaths::forProgram(programFile, env);

        QCOMPARE(asked, QStringList{programFolder});
        if (folder.startsWith(QLatin1Char('~')))
            folder = home + folder.mid(1);
        else if (QDir::isRelativePath(folder))
            folder = prefix + QLatin1Char('/') + folder;
        QCOMPARE(paths.program, programFile);
        QCOMPARE(paths.ini, folder + QLatin1Char('/') + base + QStringLiteral(".ini"));
        QCOMPARE(paths.kbm, folder + QLatin1Char('/') + base + QStringLiteral(".kbm"));
        // Working the paths out makes nothing.
        QVERIFY(!QFileInfo::exists(home));
        QVERIFY(!QFileInfo::exists(prefix));
    }

    void systemFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("system");
        QTest::newRow("/usr/bin") << "/usr/bin" << true;
        QTest::newRow("/usr/local/bin") << "/usr/local/bin" << true;
        QTest::newRow("/bin") << "/bin" << true;
        QTest::newRow("/opt/ostrelk/bin") << "/opt/ostrelk/bin" << true;
        QTest::newRow("through ..") << "/home/../usr/games" << true;
        QTest::newRow("home") << "/home/op/ostrelk" << false;
        QTest::newRow("a name that only begins like one") << "/usrdata/bin" << false;
        QTest::newRow("a stick") << "/media/op/STICK" << false;
        QTest::newRow("temporary") << "/tmp/x" << false;
        QTest::newRow("/var/lib") << "/var/lib/flatpak/app/x" << true;
        QTest::newRow("the other temporary folder") << "/var/tmp/x" << false;
    }

    void systemFolder()
    {
        QFETCH(QString, folder);
        QFETCH(bool, system);
        QCOMPARE(AppPaths::systemFolder(folder), system);
    }

    // Installed in a system folder, the program writes nothing there even
    // where it may (the superuser), and looks for program files at home.
    void systemFolderNeverWritten()
    {
        const QString home = m_dir.filePath(QStringLiteral("home"));
        const AppPaths::Environment env{QString(), home, [](const QString &) { return true; }};
        const AppPaths paths = AppPaths::forProgram(QStringLiteral("/usr/bin/ostrelk"), env);
        QCOMPARE(paths.ini, home + QStringLiteral("/.config/ostrelk/ostrelk.ini"));
        QCOMPARE(paths.kbm, home + QStringLiteral("/.config/ostrelk/ostrelk.kbm"));

        SerialLink comm(std::make_unique<FakeController>());
        TerminalSettings settings;
        OpenDialog op;
        readSettings(paths, comm, settings, op);
        QCOMPARE(settings.programFolder, home + QLatin1Char('/'));
        QCOMPARE(op.InitialDir, settings.programFolder);
        QVERIFY(!QFileInfo::exists(home));
    }

    // A copy in a folder of its own looks for program files beside itself.
    void programFilesBesideAPortableCopy()
    {
        const QString prefix = freshPrefix();
        const AppPaths::Environment env{QString(), m_dir.filePath(QStringLiteral("home")),
                                        [](const QString &) { return true; }};
        const AppPaths paths = AppPaths::forProgram(prefix + QStringLiteral("/bin/ostrelk"), env);
        SerialLink comm(std::make_unique<FakeController>());
        TerminalSettings settings;
        OpenDialog op;
        readSettings(paths, comm, settings, op);
        QCOMPARE(settings.programFolder, prefix + QStringLiteral("/bin/"));
    }

    void helpPage_data()
    {
        QTest::addColumn<bool>("besideProgram");
        QTest::addColumn<bool>("inDataFolder");
        QTest::addColumn<QString>("expected");

        QTest::newRow("next to the program wins") << true << true << "bin/ostrelk.hlp";
        QTest::newRow("else the installed data folder") << false << true << "share/ostrelk/ostrelk.hlp";
        QTest::newRow("neither: the missing one next to the program") << false << false << "bin/ostrelk.hlp";
    }

    void helpPage()
    {
        QFETCH(bool, besideProgram);
        QFETCH(bool, inDataFolder);
        QFETCH(QString, expected);
        const QString prefix = freshPrefix();
        touch(prefix + QStringLiteral("/bin/ostrelk"));
        if (besideProgram)
            touch(prefix + QStringLiteral("/bin/ostrelk.hlp"));
        if (inDataFolder)
            touch(prefix + QStringLiteral("/share/ostrelk/ostrelk.hlp"));

        // The help page does not follow the settings: a read-only program
        // folder still gives the page next to the program.
        for (const bool writable : {true, false}) {
            const AppPaths::Environment env{{}, m_dir.filePath(QStringLiteral("home")),
                                            [=](const QString &) { return writable; }};
            const AppPaths paths = AppPaths::forProgram(prefix + QStringLiteral("/bin/ostrelk"), env);
            QCOMPARE(paths.hlp, prefix + QLatin1Char('/') + expected);
        }
    }

    // The process's own writability check: this test's folder is writable;
    // a folder that is not there is not.
    void currentEnvironment()
    {
        const AppPaths::Environment env = AppPaths::Environment::current();
        QVERIFY(env.writable(m_dir.path()));
        QVERIFY(!env.writable(m_dir.filePath(QStringLiteral("none"))));
        QCOMPARE(env.home, QDir::homePath());
    }

    // An installed copy run for the first time: reading the settings makes
    // nothing; closing the window writes them, and the folder appears then.
    void configFolderMadeOnFirstWrite()
    {
        const QString cfg = m_dir.filePath(QStringLiteral("first/cfg"));
        const AppPaths::Environment env{cfg, m_dir.filePath(QStringLiteral("home")),
                                        [](const QString &) { return false; }};
        const AppPaths paths =
            AppPaths::forProgram(m_dir.filePath(QStringLiteral("usr/bin/ostrelk")), env);
        SerialLink comm(std::make_unique<FakeController>());
        TerminalSettings state;
        OpenDialog op;

        readSettings(paths, comm, state, op);
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("first"))));

        QString error;
        QVERIFY2(writeSettings(paths, comm, state, &error), qPrintable(error));
        QCOMPARE(paths.ini, cfg + QStringLiteral("/ostrelk/ostrelk.ini"));
        QFile written(paths.ini);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.readAll().contains("[Comm]\r\nNom=2\r\n"));
        // The quick-call file's folder is there for its writer too.
        QCOMPARE(QFileInfo(paths.kbm).absolutePath(), QFileInfo(paths.ini).absolutePath());
    }

    // A folder that cannot be made gives a reason and writes nothing.
    void configFolderCannotBeMade()
    {
        const QString blocker = m_dir.filePath(QStringLiteral("blocker"));
        touch(blocker);
        const AppPaths::Environment env{blocker, {}, [](const QString &) { return false; }};
        const AppPaths paths =
            AppPaths::forProgram(m_dir.filePath(QStringLiteral("usr/bin/ostrelk")), env);
        SerialLink comm(std::make_unique<FakeController>());
        TerminalSettings state;
        QString error;
        QVERIFY(!writeSettings(paths, comm, state, &error));
        QVERIFY2(error.contains(blocker), qPrintable(error));
    }
};

QTEST_MAIN(TestAppPaths)
#include "tst_apppaths.moc"
