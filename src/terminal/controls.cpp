/*
 * Changes the current tab while the tab bar's signals are blocked until return.
 */
#include "controls.h"
#include <QSignalBlocker>
#include <QTabBar>

void selectTabQuietly(QTabBar *tc, int index)
{
    const QSignalBlocker block(tc);
    tc->setCurrentIndex(index);
}
