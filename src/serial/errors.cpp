/*
 * Turns a PortError into operator text, NoDevice and OpenFailed sharing one wording.
 */
#include "errors.h"

QString portErrorText(const PortError &e)
{
    if (e.kind == PortError::Lost)
        return QStringLiteral("Связь с портом %1 потеряна!\r%2").arg(e.port, e.reason);
    return QStringLiteral("Device %1 Open Error !!!\r%2").arg(e.port, e.reason);
}
