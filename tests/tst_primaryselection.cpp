// Text selected on the screen with the mouse is the X primary selection,
// so the middle button pastes it anywhere, as on every X desktop. Needs a
// real X server: the offscreen platform has no primary selection.
#include "rig.h"
#include "ui/screen.h"
#include <QApplication>
#include <QClipboard>
#include <QTest>

class TestPrimarySelection : public QObject
{
    Q_OBJECT
private slots:
    void mouseSelectionIsPrimary();
};

void TestPrimarySelection::mouseSelectionIsPrimary()
{
    if (!QApplication::clipboard()->supportsSelection())
        QSKIP("this platform has no primary selection");
    Rig rig;
    Screen *screen = rig.ui().screen;
    screen->addLines({"10 PRINT A", "20 GOTO 10"});
    QApplication::clipboard()->setText(QStringLiteral("before"), QClipboard::Selection);
    QWidget *view = screen->viewport();
    const int row = screen->rowHeight();
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(1, row / 2));
    QTest::mouseMove(view, QPoint(view->width() - 2, row + row / 2));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(view->width() - 2, row + row / 2));
    QVERIFY(screen->hasSelection());
    QTRY_COMPARE(QApplication::clipboard()->text(QClipboard::Selection), screen->selectedText());
    QVERIFY(screen->selectedText().contains(QStringLiteral("20 GOTO 10")));
    // The system clipboard is Ctrl+C's alone.
    QVERIFY(QApplication::clipboard()->text() != screen->selectedText());
}

QTEST_MAIN(TestPrimarySelection)
#include "tst_primaryselection.moc"
