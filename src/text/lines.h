#pragma once
// How a text file is cut into lines, whoever reads it: at CR LF, a lone CR
// or a lone LF; a last line without an end counts; a zero byte ends the
// text (what follows it is not text).
#include <QByteArray>
#include <QByteArrayView>
#include <QList>

QList<QByteArray> splitLines(QByteArrayView text);
