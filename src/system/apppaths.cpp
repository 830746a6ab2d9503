#include "apppaths.h"
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

// Where the installed data folder lies as seen from the installed program
// (the build sets it from the install layout).
#ifndef OSTRELK_DATA_FROM_PROGRAM
#define OSTRELK_DATA_FROM_PROGRAM "../share/ostrelk"
#endif

namespace {

// The configuration folder of the XDG base directories: a relative
// $XDG_CONFIG_HOME is not a valid one and counts as unset.
QString configFolder(const AppPaths::Environment &env)
{
    const QString base = env.xdgConfigHome.isEmpty() || QDir::isRelativePath(env.xdgConfigHome)
                             ? env.home + QStringLiteral("/.config")
                             : env.xdgConfigHome;
    return QDir::cleanPath(base + QStringLiteral("/ostrelk"));
}

} // namespace

AppPaths::Environment AppPaths::Environment::current()
{
    return {qEnvironmentVariable("XDG_CONFIG_HOME"), QDir::homePath(), [](const QString &folder) {
                const QFileInfo fi(folder);
                return fi.isDir() && fi.isWritable();
            }};
}

bool AppPaths::systemFolder(const QString &folder)
{
    static const char *const kSystem[] = {"/usr", "/bin", "/sbin", "/lib", "/lib32", "/lib64",
                                          "/libx32", "/opt", "/etc", "/var", "/boot", "/snap"};
    const QString path = QDir::cleanPath(QDir(folder).absolutePath());
    // Everyone's temporary folder, though under /var.
    const QString varTmp = QStringLiteral("/var/tmp");
    if (path == varTmp || path.startsWith(varTmp + QLatin1Char('/')))
        return false;
    for (const char *s : kSystem) {
        const QString root = QString::fromLatin1(s);
        if (path == root || path.startsWith(root + QLatin1Char('/')))
            return true;
    }
    return false;
}

AppPaths AppPaths::besideProgram(const QString &programFile)
{
    const QFileInfo fi(programFile);
    const QString base = fi.absolutePath() + QLatin1Char('/') + fi.completeBaseName();
    return {fi.absoluteFilePath(), base + QStringLiteral(".ini"), base + QStringLiteral(".kbm"),
            base + QStringLiteral(".hlp"), fi.absolutePath()};
}

AppPaths AppPaths::forProgram(const QString &programFile, const Environment &env)
{
    AppPaths paths = besideProgram(programFile);
    const QString programFolder = QFileInfo(paths.program).absolutePath();
    const bool system = systemFolder(programFolder);
    if (system)
        paths.bas = env.home;
    if (system || !env.writable(programFolder)) {
        // The folder is the program's own, so the names need not be the
        // program file's.
        const QString folder = configFolder(env);
        paths.ini = folder + QStringLiteral("/ostrelk.ini");
        paths.kbm = folder + QStringLiteral("/ostrelk.kbm");
    }
    if (!QFileInfo(paths.hlp).isFile()) {
        const QString installed = QDir::cleanPath(
            programFolder + QStringLiteral("/" OSTRELK_DATA_FROM_PROGRAM "/ostrelk.hlp"));
        if (QFileInfo(installed).isFile())
            paths.hlp = installed;
    }
    return paths;
}

bool AppPaths::makeFolder(QString *error) const
{
    const QString folder = QFileInfo(ini).absolutePath();
    if (QFileInfo(folder).isDir() || QDir().mkpath(folder))
        return true;
    if (error)
        *error = QStringLiteral("Не удалось создать папку %1").arg(folder);
    return false;
}

QString programFilePath(const char *argv0)
{
    // The kernel's link names the file even when the program was started
    // through a link of its own or a search of PATH.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (!self.isEmpty())
        return self;
    const QString name = QFile::decodeName(argv0);
    if (name.contains(QLatin1Char('/')))
        return QFileInfo(name).absoluteFilePath();
    const QString found = QStandardPaths::findExecutable(name);
    return found.isEmpty() ? QFileInfo(name).absoluteFilePath() : found;
}
