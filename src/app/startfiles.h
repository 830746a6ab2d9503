#pragma once
// Program files named on the command line, and those a second start hands
// over: shown in the viewer, never sent on their own.
#include <QStringList>

class HandoverServer;
class TerminalWindow;
class QWidget;

// The last file that can be read into the viewer; the files that cannot be
// read are named in one box, however many were named.
void showProgramFiles(TerminalWindow &window, const QStringList &files);

// The window out of the task bar, in front of the others, with the focus,
// as far as the window system lets a program bring itself forward.
void bringToFront(QWidget &window);

// What a later start hands over: the window comes to the front and shows
// the files, if any.
void acceptHandovers(HandoverServer &server, TerminalWindow &window);

// The window's icon: the installed theme icon "ostrelk", else the one the
// program draws itself.
void setProgramIcon(QWidget &window);
