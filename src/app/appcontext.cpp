#include "appcontext.h"
#include "platform/serialdevice.h"
#include <QDir>
#include <QFileInfo>

AppPaths AppPaths::besideProgram(const QString &programFile)
{
    const QFileInfo fi(programFile);
    const QString base = fi.absolutePath() + QLatin1Char('/') + fi.completeBaseName();
    return {fi.absoluteFilePath(), base + QStringLiteral(".ini"), base + QStringLiteral(".kbm"),
            base + QStringLiteral(".hlp")};
}

AppContext::AppContext(AppPaths p, std::unique_ptr<SerialDevice> device, Dialogs &d)
    : paths(std::move(p)), Comm(std::move(device)), dialogs(d)
{
#ifdef Q_OS_WIN
    state.BrowseRoot = QStringLiteral("c:\\");
#else
    state.BrowseRoot = QDir::rootPath();
#endif
    OP.Filter = QStringLiteral("Файла Basic программ [*.bas]|*.bas|Файлы быстрого вызова [*.kbm]|*.kbm");
    Comm.setDialogs(&dialogs);
}
