#include "startoptions.h"
#include "appcontext.h"
#include "platform/singleinstance.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdio>

#ifndef OSTRELK_VERSION
#define OSTRELK_VERSION "0"
#endif

namespace {

QByteArray fileLine(const char *what, const QString &path, const char *whenMissing = nullptr)
{
    QByteArray line = QByteArray("  ") + what;
    line = line.leftJustified(17, ' ') + QFile::encodeName(QDir::toNativeSeparators(path));
    if (whenMissing && !QFileInfo::exists(path))
        line += whenMissing;
    return line + '\n';
}

QByteArray helpText(const AppPaths &paths)
{
    QByteArray text =
        "Usage: ostrelk [--help | --version]\n"
        "\n"
        "Ostrelk " OSTRELK_VERSION " - terminal for controllers that run the Korvex Basic\n"
        "interpreter, over a serial port. Other arguments are ignored.\n"
        "\n"
        "  --help     this text, with the files in use\n"
        "  --version  the version\n"
        "\n"
        "Files in use:\n";
    text += fileLine("settings", paths.ini, " (not written yet)");
    text += fileLine("quick calls", paths.kbm, " (not written yet)");
    text += fileLine("help page", paths.hlp, " (missing)");
    text += fileLine("one-copy lock", instanceLockPath());
    text += "\n"
            "Settings and quick calls are kept next to the program when its folder is\n"
            "writable, else in $XDG_CONFIG_HOME/ostrelk (~/.config/ostrelk when unset),\n"
            "made on the first write. The help page is read from next to the program,\n"
            "else from the installed data folder.\n";
    return text;
}

} // namespace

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

std::optional<QByteArray> infoText(const QStringList &arguments, const AppPaths &paths)
{
    for (const QString &arg : arguments) {
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h"))
            return helpText(paths);
        if (arg == QLatin1String("--version"))
            return QByteArray("ostrelk " OSTRELK_VERSION "\n");
    }
    return std::nullopt;
}

std::optional<int> answerInfoOption(int argc, char **argv, const AppPaths &paths)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const auto text = infoText(arguments, paths);
    if (!text)
        return std::nullopt;
    std::fwrite(text->constData(), 1, size_t(text->size()), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
