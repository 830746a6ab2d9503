#pragma once
// verify: what the controller should hold after a program file was
// uploaded, against what it lists. A controller stores numbered lines by
// their number (the same number replaces a line, the number alone deletes
// it) and keeps no direct command, so the comparison goes by line number.
#include <QByteArray>
#include <QList>

struct LineDifference
{
    int number = 0;
    // Empty where the side has no such line.
    QByteArray inFile;
    QByteArray inController;
};

// fileLines: the file's lines as the upload prepares them (comments cut,
// empty lines gone); listedLines: the controller's listing, one line each.
// Lines compare as the echo does: Latin letters in either case, blanks at
// the end not counted. In line-number order.
QList<LineDifference> compareProgram(const QList<QByteArray> &fileLines, const QList<QByteArray> &listedLines);

// The line number a program line starts with; 0 for a direct command.
int programLineNumber(const QByteArray &line);
