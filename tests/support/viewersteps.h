#pragma once
// What the viewer tests share: a program file, a help page, and the
// operator's steps among the views.
#include "rig.h"
#include "testfiles.h"
#include "text/codepage.h"
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>

namespace viewertest {

// The program file, in the controller's code page, and how it shows.
inline const QString kProgramText = QStringLiteral("10 PRINT \"Привет\"\n20 END\n");
inline const QByteArray kProgramFile =
    *codepage::unicodeToOem866(QStringLiteral("10 PRINT \"Привет\"\r\n20 END\r\n"));
inline const QByteArray kHelpFile = "{\\rtf1\\ansi {\\b Help} page\\par}";

inline void trigger(Rig &rig, const char *item)
{
    rig.trigger(QString::fromLatin1(item));
}

// "view" the menu item "Просмотр", "open" "Открыть файл", "tabN" the tab N,
// "F1" in the command line, "esc" in the viewer.
inline void step(Rig &rig, const QString &s)
{
    if (s == "view")
        trigger(rig, "pmVievFile");
    else if (s == "open")
        trigger(rig, "pmViev_Close");
    else if (s.startsWith("tab"))
        rig.ui().tabs->setCurrentIndex(s.mid(3).toInt());
    else if (s == "F1")
        rig.key(Qt::Key_F1);
    else if (s == "esc")
        QTest::keyClick(rig.ui().viewer, Qt::Key_Escape);
    else
        QFAIL(qPrintable("unknown step " + s));
}

} // namespace viewertest
