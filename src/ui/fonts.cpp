/*
 * Chooses the family first, then sets a pixel height that replaces any point size the chosen font
 * brought.
 */
#include "fonts.h"
#include <QFontDatabase>

QFont fixedsysFont(int pixelHeight)
{
    QFont f;
    if (QFontDatabase::hasFamily(QStringLiteral("Fixedsys")))
        f = QFont(QStringLiteral("Fixedsys"));
    else
        f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setStyleHint(QFont::Monospace);
    f.setFixedPitch(true);
    f.setPixelSize(pixelHeight);
    return f;
}
