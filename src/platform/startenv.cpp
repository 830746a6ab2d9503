#include "startenv.h"
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
#ifdef Q_OS_UNIX
// Qt takes a runtime folder only when it is ours, a real folder and closed
// to everyone else; anything else makes it complain.
bool privateFolder(const QByteArray &path)
{
    struct stat st{};
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    return (st.st_mode & 07777) == 0700 || ::chmod(path.constData(), 0700) == 0;
}
#endif
} // namespace

QString prepareRuntimeDir()
{
#ifdef Q_OS_UNIX
    const QByteArray given = qgetenv("XDG_RUNTIME_DIR");
    if (!given.isEmpty())
        return QString::fromLocal8Bit(given);
    QByteArray tmp = qgetenv("TMPDIR");
    if (tmp.isEmpty())
        tmp = "/tmp";
    while (tmp.size() > 1 && tmp.endsWith('/'))
        tmp.chop(1);
    QByteArray dir = tmp + "/runtime-" + QByteArray::number(::geteuid());
    if (::mkdir(dir.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    if (!privateFolder(dir)) {
        // The usual name belongs to another user or is no folder.
        dir += "-XXXXXX";
        if (!::mkdtemp(dir.data()))
            return QString();
    }
    ::setenv("XDG_RUNTIME_DIR", dir.constData(), 1);
    return QString::fromLocal8Bit(dir);
#else
    return QString();
#endif
}

bool installQtTranslations()
{
    auto *app = QCoreApplication::instance();
    if (!app)
        return false;
    auto *qt = new QTranslator(app);
    if (!qt->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete qt;
        return false;
    }
    return QCoreApplication::installTranslator(qt);
}
