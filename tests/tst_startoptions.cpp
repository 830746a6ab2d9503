// --help and --version: what they print, and that they end the program with
// 0 before any window, lock or file; a fault in the arguments ends it with
// 1 the same way. Files named are kept for the viewer; Qt's own options
// and their values are left to Qt.
#include "app/appcontext.h"
#include "app/startoptions.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

const QString kProgram = QStringLiteral("ostrelk");
const QString kUsageLine = QStringLiteral("^Usage: ostrelk \\[OPTION\\]\\.\\.\\. \\[FILE\\]\\.\\.\\.$");
const QString kVersionLine = QStringLiteral("^ostrelk \\d+(\\.\\d+)+$");

QStringList contentsOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

class TestStartOptions : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_programFolder;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // The program copied into a folder of its own, started with a made-up
    // environment: no display at all, and the xcb platform asked for, so a
    // window that were opened would end the program with an error.
    QProcess *start(const QString &programFolder, const QStringList &arguments,
                    const std::function<void()> &asChild = {})
    {
        auto *p = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("run")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        env.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
        p->setProcessEnvironment(env);
        if (asChild)
            p->setChildProcessModifier(asChild);
        p->start(programFolder + QLatin1Char('/') + kProgram, arguments);
        return p;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Reachable by the ordinary user of readOnlyProgramFolder.
        QVERIFY(QFile::setPermissions(m_dir.path(), QFile::permissions(m_dir.path())
                                                        | QFileDevice::ExeOther));
        m_programFolder = path(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(m_programFolder));
        QVERIFY(QDir().mkpath(path(QStringLiteral("run"))));
        QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + QLatin1Char('/') + kProgram,
                            m_programFolder + QLatin1Char('/') + kProgram));
    }

    void infoText_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // The first line's pattern; empty: no answer, the program starts.
        QTest::addColumn<QString>("answer");

        QTest::newRow("no arguments") << QStringList{} << QString();
        QTest::newRow("files start the program") << QStringList{"file.bas", "b.bas"} << QString();
        QTest::newRow("Qt's options start it too") << QStringList{"-platform", "xcb", "-reverse"} << QString();
        QTest::newRow("--help") << QStringList{"--help"} << kUsageLine;
        QTest::newRow("-h") << QStringList{"-h"} << kUsageLine;
        // Words after one dash are read as Qt reads its own.
        QTest::newRow("-help") << QStringList{"-help"} << kUsageLine;
        QTest::newRow("--version") << QStringList{"--version"} << kVersionLine;
        QTest::newRow("among others") << QStringList{"x", "--version"} << kVersionLine;
        QTest::newRow("the first one counts") << QStringList{"--version", "--help"} << kVersionLine;
    }

    void infoText()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, answer);
        const auto text = ::infoText(arguments, AppPaths::besideProgram(path(QStringLiteral("x/ostrelk"))));
        if (answer.isEmpty()) {
            QVERIFY(!text);
            return;
        }
        QVERIFY(text);
        QVERIFY(text->endsWith('\n'));
        const QString first = QString::fromUtf8(text->left(text->indexOf('\n')));
        QVERIFY2(QRegularExpression(answer).match(first).hasMatch(), qPrintable(first));
    }

    // Every path in force, each marked when its file is not there.
    void helpNamesTheFilesInForce()
    {
        const QString folder = path(QStringLiteral("names"));
        QVERIFY(QDir().mkpath(folder));
        AppPaths paths{folder + QStringLiteral("/ostrelk"), folder + QStringLiteral("/a b.ini"),
                       folder + QStringLiteral("/q.kbm"), folder + QStringLiteral("/h.hlp")};
        QFile ini(paths.ini);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.close();

        const QString text = QString::fromUtf8(*::infoText({QStringLiteral("--help")}, paths));
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("\\n  settings +")
                                                  + QRegularExpression::escape(paths.ini) + '\n')),
                 qPrintable(text));
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("\\n  quick calls +")
                                                  + QRegularExpression::escape(paths.kbm)
                                                  + QStringLiteral(" \\(not written yet\\)\\n"))),
                 qPrintable(text));
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("\\n  help page +")
                                                  + QRegularExpression::escape(paths.hlp)
                                                  + QStringLiteral(" \\(missing\\)\\n"))),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("one-copy lock")), qPrintable(text));
    }

    void parse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("error"); // a piece of the message; empty: none

        QTest::newRow("files in order") << QStringList{"b.bas", "/x/a.bas"} << QStringList{"b.bas", "/x/a.bas"}
                                        << QString();
        // The value of a Qt option is no file.
        QTest::newRow("Qt's options with values")
            << QStringList{"-style", "fusion", "a.bas", "-platform=offscreen", "--display", ":1", "-reverse"}
            << QStringList{"a.bas"} << QString();
        QTest::newRow("a file that looks like an option, after --")
            << QStringList{"--", "-odd.bas"} << QStringList{"-odd.bas"} << QString();
        QTest::newRow("unknown option") << QStringList{"-x", "a.bas"} << QStringList{} << "'x'";
        QTest::newRow("unknown long option") << QStringList{"--verbose"} << QStringList{} << "'verbose'";
        QTest::newRow("Qt option without its value") << QStringList{"-style"} << QStringList{} << "style";
        QTest::newRow("--version takes no value") << QStringList{"--version=2"} << QStringList{} << "version";
    }

    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, files);
        QFETCH(QString, error);
        const StartOptions options = parseStartOptions(arguments);
        if (error.isEmpty()) {
            QVERIFY2(options.error.isEmpty(), qPrintable(options.error));
            QCOMPARE(options.files, files);
        } else {
            QVERIFY2(options.error.contains(error), qPrintable(options.error));
        }
    }

    // The version names the licence, as Debian's tools and users expect.
    void versionNamesTheLicence()
    {
        const QString text = QString::fromUtf8(*::infoText({QStringLiteral("--version")},
                                                           AppPaths::besideProgram(path(QStringLiteral("x/ostrelk")))));
        QVERIFY2(text.contains(QStringLiteral("\nLicence: MIT")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("the Ostrelk authors")), qPrintable(text));
    }

    // A fault in the arguments: a message on standard error that points to
    // --help, 1, and nothing made.
    void faultEndsWithOne()
    {
        QProcess *p = start(m_programFolder, {QStringLiteral("--no-such-option")});
        QVERIFY(p->waitForFinished(20000));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 1);
        QCOMPARE(p->readAllStandardOutput(), QByteArray());
        const QString err = QString::fromLocal8Bit(p->readAllStandardError());
        QVERIFY2(err.startsWith(QStringLiteral("ostrelk: ")), qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("no-such-option")), qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("ostrelk --help")), qPrintable(err));
        QCOMPARE(contentsOf(m_programFolder), QStringList{kProgram});
        QCOMPARE(contentsOf(path(QStringLiteral("run"))), QStringList{});
    }

    void programAnswersAndEnds_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("--help") << QStringList{"--help"} << kUsageLine;
        QTest::newRow("--version") << QStringList{"--version"} << kVersionLine;
        QTest::newRow("--version after a file") << QStringList{"a.bas", "--version"} << kVersionLine;
    }

    void programAnswersAndEnds()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, firstLine);
        QProcess *p = start(m_programFolder, arguments);
        QVERIFY(p->waitForFinished(20000));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        const QByteArray err = p->readAllStandardError();
        QVERIFY2(err.isEmpty(), err.constData());
        QCOMPARE(p->exitCode(), 0);
        const QString out = QString::fromUtf8(p->readAllStandardOutput());
        const QString first = out.section(QLatin1Char('\n'), 0, 0);
        QVERIFY2(QRegularExpression(firstLine).match(first).hasMatch(), qPrintable(out));
        if (arguments.contains(QStringLiteral("--help"))) {
            // The folder is writable here: the files next to the program.
            QVERIFY2(out.contains(m_programFolder + QStringLiteral("/ostrelk.ini")), qPrintable(out));
            QVERIFY2(out.contains(path(QStringLiteral("run/ostrelk.lock"))), qPrintable(out));
        }
        // Nothing touched: no settings, no lock, no configuration folder.
        QCOMPARE(contentsOf(m_programFolder), QStringList{kProgram});
        QCOMPARE(contentsOf(path(QStringLiteral("run"))), QStringList{});
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("config"))));
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("home"))));
    }

    // An installed copy, in a folder the user may not write: the settings
    // and quick calls are in the configuration folder, which --help does
    // not make. The superuser may write anywhere, so the program runs as an
    // ordinary user here.
    void readOnlyProgramFolder()
    {
        const QString folder = path(QStringLiteral("usr/bin"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::copy(m_programFolder + QLatin1Char('/') + kProgram,
                            folder + QLatin1Char('/') + kProgram));
        const auto readable = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                              | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
        QVERIFY(QFile::setPermissions(path(QStringLiteral("usr")), readable | QFileDevice::WriteOwner));
        QVERIFY(QFile::setPermissions(folder, readable));

        std::function<void()> ordinaryUser;
        if (geteuid() == 0) {
            // The group first, while the right to change it is still there.
            ordinaryUser = [] {
                if (setgid(65534) != 0 || setuid(65534) != 0)
                    _exit(126);
            };
        }
        QProcess *p = start(folder, {QStringLiteral("--help")}, ordinaryUser);
        QVERIFY(p->waitForFinished(20000));
        QCOMPARE(p->exitCode(), 0);
        const QString out = QString::fromUtf8(p->readAllStandardOutput());
        const QString config = path(QStringLiteral("config/ostrelk"));
        QVERIFY2(out.contains(config + QStringLiteral("/ostrelk.ini (not written yet)\n")), qPrintable(out));
        QVERIFY2(out.contains(config + QStringLiteral("/ostrelk.kbm (not written yet)\n")), qPrintable(out));
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("config"))));
        QCOMPARE(contentsOf(folder), QStringList{kProgram});
        QVERIFY(QFile::setPermissions(folder, readable | QFileDevice::WriteOwner));
    }
};

QTEST_MAIN(TestStartOptions)
#include "tst_startoptions.moc"
