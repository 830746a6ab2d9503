/*
 * Builds the context by moving the paths and the serial device in, while the dialogs are held by
 * reference and so must outlive it.
 */
#include "appcontext.h"
#include "serial/serialdevice.h"
#include <QDir>

AppContext::AppContext(AppPaths p, std::unique_ptr<SerialDevice> device, Dialogs &d)
    : paths(std::move(p)), port(std::move(device)), dialogs(d)
{
#ifdef Q_OS_WIN
    settings.folderChooserRoot = QStringLiteral("c:\\");
#else
    settings.folderChooserRoot = QDir::rootPath();
#endif
    openDialog.Filter = QStringLiteral("Файлы Basic программ [*.bas]|*.bas|Файлы быстрого вызова [*.kbm]|*.kbm");
}
