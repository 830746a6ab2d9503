#include "ui/toplevelwindow.h"

#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <memory>

namespace {

// The main window's title; the two blanks are part of it.
const QString kTitle = QStringLiteral("Терминал  Korvex Basic");

// The X server may see a new window's name a little after show() returns.
constexpr int kTimeoutMs = 5000;

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY")
            || QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server and the xcb platform (the test runs under xvfb-run)");
    }

    void noWindowNothingFound()
    {
        QVERIFY(!topLevelWindowExists(kTitle));
    }

    void shownWidgetIsFoundUntilDestroyed()
    {
        auto widget = std::make_unique<QWidget>();
        widget->setWindowTitle(kTitle);
        widget->show();
        QTRY_VERIFY_WITH_TIMEOUT(topLevelWindowExists(kTitle), kTimeoutMs);

        widget.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!topLevelWindowExists(kTitle), kTimeoutMs);
    }

    void onlyTheExactTitle_data()
    {
        QTest::addColumn<QString>("other");
        QTest::newRow("one blank") << QStringLiteral("Терминал Korvex Basic");
        QTest::newRow("letter case") << QStringLiteral("терминал  Korvex Basic");
        QTest::newRow("prefix") << QStringLiteral("Терминал  Korvex");
        QTest::newRow("trailing blank") << QStringLiteral("Терминал  Korvex Basic ");
        QTest::newRow("longer") << QStringLiteral("Терминал  Korvex Basic - COM1");
    }

    void onlyTheExactTitle()
    {
        QFETCH(QString, other);
        QWidget widget;
        widget.setWindowTitle(kTitle);
        widget.show();
        QTRY_VERIFY_WITH_TIMEOUT(topLevelWindowExists(kTitle), kTimeoutMs);
        QVERIFY(!topLevelWindowExists(other));
    }

    void titleChangeIsSeen()
    {
        const QString later = QStringLiteral("Терминал  Korvex Basic [2]");
        QWidget widget;
        widget.setWindowTitle(QStringLiteral("starting"));
        widget.show();
        QTRY_VERIFY_WITH_TIMEOUT(topLevelWindowExists(QStringLiteral("starting")), kTimeoutMs);
        QVERIFY(!topLevelWindowExists(later));
        widget.setWindowTitle(later);
        QTRY_VERIFY_WITH_TIMEOUT(topLevelWindowExists(later), kTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(!topLevelWindowExists(QStringLiteral("starting")), kTimeoutMs);
    }

    // Under a window manager the named window sits inside the manager's
    // frame. Xvfb has none, so a window of our own plays the frame.
    void windowInsideFrameIsFound()
    {
        const QString inFrame = QStringLiteral("Терминал  Korvex Basic (framed)");
        const QString tooDeep = QStringLiteral("Терминал  Korvex Basic (too deep)");
        QWindow frame;
        frame.setTitle(QStringLiteral("frame"));
        frame.resize(200, 200);
        QWindow client(&frame);
        client.setTitle(inFrame);
        client.resize(100, 100);
        QWindow grandChild(&client);
        grandChild.setTitle(tooDeep);
        grandChild.resize(50, 50);
        frame.show();
        client.show();
        grandChild.show();
        QTRY_VERIFY_WITH_TIMEOUT(topLevelWindowExists(inFrame), kTimeoutMs);
        QVERIFY(topLevelWindowExists(QStringLiteral("frame")));
        // Only the frames a window manager makes are looked into, not every
        // window a program builds inside its own.
        QVERIFY(!topLevelWindowExists(tooDeep));
    }
};

QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
