// A second start of the program while the terminal's window exists.
#include "app/terminalwindow.h"
#include "ui/toplevelwindow.h"
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

// A bare widget with the terminal's title plays the running copy; the real program, started as a
// process, must then end by itself with 0.
class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void secondStartEndsAndWritesNothing();
};

void TestStartup::secondStartEndsAndWritesNothing()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server");
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("ostrelk"));
    // Copied into an empty folder, so that settings written beside the program would be found by
    // the last check.
    QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/ostrelk"), program));

    QWidget first;
    first.setWindowTitle(kMainTitle);
    first.show();
    // The window appears asynchronously; the second start must not come before it can be found by
    // title.
    QTRY_VERIFY_WITH_TIMEOUT(topLevelWindowExists(kMainTitle), 5000);

    QProcess second;
    second.start(program, {});
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("ostrelk.ini"))));
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
