/*
 * Returns a constant text with no Qt header beyond QString.
 */
#include <QString>

QString coreText()
{
    return QStringLiteral("core");
}
