#pragma once
// The controller folds Latin letters and nothing else: "RUN" is "run", but a
// byte above 0x7F means whatever the code page makes of it, and folding it
// as Latin-1 would join letters that differ. One rule for every comparison
// of names, commands, echoes and settings keys.
#include <QByteArrayView>

inline char latinLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Latin A-Z equal to a-z, every other byte compared exactly.
inline bool sameIgnoringLatinCase(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (latinLower(a[i]) != latinLower(b[i]))
            return false;
    return true;
}
