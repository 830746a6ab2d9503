// Reports (message, error) as the operator sees them: they return at once,
// a repeat while one shows adds no box, and what waits for them runs once
// the last is closed.
#include "ui/widgetdialogs.h"
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {
// Looks through the application's top-level widgets, so it finds boxes without help from
// WidgetDialogs. Hidden ones are left out, as a closed box may exist for a while. The order of the
// list is not fixed.
QList<QMessageBox *> visibleBoxes()
{
    QList<QMessageBox *> boxes;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
            boxes << box;
    return boxes;
}

void pressOk(QMessageBox *box)
{
    box->button(QMessageBox::Ok)->click();
}

const QString kLost = QStringLiteral("Связь с портом \"COM2\" (/dev/ttyUSB0) потеряна!\rУстройство отключено");
} // namespace

// The tests raise reports through WidgetDialogs and then count the boxes on screen, waiting up to
// five seconds because showing and closing may need the event loop.
class TestWidgetDialogs : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void burstOfOneReportLeavesOneBox_data();
    void burstOfOneReportLeavesOneBox();
    void differentReportsEachShow();
    void reportShowsAgainOnceClosed();
    void afterReportsWaitsForTheLastBox();
};

void TestWidgetDialogs::cleanup()
{
    // Runs after each test; a box left open would be counted by the next one.
    for (QMessageBox *box : visibleBoxes())
        box->close();
    QTRY_VERIFY_WITH_TIMEOUT(visibleBoxes().isEmpty(), 5000);
}

void TestWidgetDialogs::burstOfOneReportLeavesOneBox_data()
{
    QTest::addColumn<bool>("asError");
    QTest::newRow("error") << true;
    QTest::newRow("message") << false;
}

void TestWidgetDialogs::burstOfOneReportLeavesOneBox()
{
    QFETCH(bool, asError);
    QWidget window;
    window.show();
    WidgetDialogs dialogs;
    dialogs.setParent(&window);
    bool answered = false;
    // A zero timer fires only when events are processed, so `answered` stays false until the loop
    // runs.
    QTimer::singleShot(0, &window, [&] { answered = true; });

    for (int i = 0; i < 50; ++i)
        asError ? dialogs.error(kLost) : dialogs.message(kLost);

    // Every call came back without the box having been answered, and the
    // event loop goes on while it shows.
    QTRY_VERIFY_WITH_TIMEOUT(answered, 5000);
    // Fifty equal calls, one box.
    QCOMPARE(visibleBoxes().size(), 1);
    QCOMPARE(visibleBoxes().first()->text(), kLost);
    QCOMPARE(visibleBoxes().first()->icon(), asError ? QMessageBox::Critical : QMessageBox::NoIcon);
    QCOMPARE(visibleBoxes().first()->windowTitle(), kAppTitle);
}

void TestWidgetDialogs::differentReportsEachShow()
{
    WidgetDialogs dialogs;
    dialogs.error(kLost);
    dialogs.message(QStringLiteral("Загрузка прервана досрочно"));
    dialogs.error(QStringLiteral("Загрузка прервана досрочно"));
    dialogs.message(QStringLiteral("Загрузка прервана досрочно"));
    dialogs.error(kLost);
    // Kind and text together tell reports apart: the lost port as an error, the broken load as a
    // message and the same text as an error make three. The last two calls repeat boxes still
    // showing.
    QTRY_COMPARE_WITH_TIMEOUT(visibleBoxes().size(), 3, 5000);
}

void TestWidgetDialogs::reportShowsAgainOnceClosed()
{
    WidgetDialogs dialogs;
    dialogs.error(kLost);
    QTRY_COMPARE_WITH_TIMEOUT(visibleBoxes().size(), 1, 5000);
    pressOk(visibleBoxes().first());
    QTRY_VERIFY_WITH_TIMEOUT(visibleBoxes().isEmpty(), 5000);
    // The same report again, but its box is gone, so it counts as new.
    dialogs.error(kLost);
    QTRY_COMPARE_WITH_TIMEOUT(visibleBoxes().size(), 1, 5000);
}

void TestWidgetDialogs::afterReportsWaitsForTheLastBox()
{
    WidgetDialogs dialogs;
    int ran = 0;
    // With no box showing the function runs inside the call, so the count is 1 at once.
    dialogs.afterReports([&] { ++ran; });
    QCOMPARE(ran, 1);

    dialogs.message(QStringLiteral("Загрузка прервана досрочно"));
    dialogs.error(kLost);
    // Two boxes are due now, so this one has to wait.
    dialogs.afterReports([&] { ++ran; });
    QTRY_COMPARE_WITH_TIMEOUT(visibleBoxes().size(), 2, 5000);
    QCOMPARE(ran, 1);
    // Either box may come first; closing one of the two must not run the function yet, whichever
    // it is.
    pressOk(visibleBoxes().first());
    QTRY_COMPARE_WITH_TIMEOUT(visibleBoxes().size(), 1, 5000);
    QCOMPARE(ran, 1);
    pressOk(visibleBoxes().first());
    // Closing the last box brings the count from 1 to 2.
    QTRY_COMPARE_WITH_TIMEOUT(ran, 2, 5000);
    QVERIFY(visibleBoxes().isEmpty());
}

QTEST_MAIN(TestWidgetDialogs)
#include "tst_widgetdialogs.moc"
