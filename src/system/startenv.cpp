#include "startenv.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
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
// A folder of ours, not a link to one: its mode, or -1.
int ownFolderMode(const QByteArray &path)
{
    struct stat st{};
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return -1;
    return int(st.st_mode & 07777);
}

bool privateFolder(const QByteArray &path, bool close = true)
{
    const int mode = ownFolderMode(path);
    return mode == 0700 || (mode >= 0 && close && ::chmod(path.constData(), 0700) == 0);
}

QByteArray tempFolder()
{
    QByteArray tmp = qgetenv("TMPDIR");
    if (tmp.isEmpty())
        tmp = "/tmp";
    while (tmp.size() > 1 && tmp.endsWith('/'))
        tmp.chop(1);
    return tmp;
}

QByteArray usualFolder()
{
    return tempFolder() + "/runtime-" + QByteArray::number(::geteuid());
}

// A fallback folder of ours that an earlier start made: the first by name,
// so that every copy of the user's comes to the same one.
QByteArray existingFallback()
{
    const QByteArray prefix = "runtime-" + QByteArray::number(::geteuid()) + '-';
    const QDir tmp(QFile::decodeName(tempFolder()));
    const QStringList names = tmp.entryList({QFile::decodeName(prefix) + QLatin1Char('*')},
                                            QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        const QByteArray path = tempFolder() + '/' + QFile::encodeName(name);
        if (privateFolder(path, false))
            return path;
    }
    return {};
}

bool isFallback(const QString &dir)
{
    return dir.startsWith(QFile::decodeName(usualFolder()) + QLatin1Char('-'))
           && !dir.mid(int(usualFolder().size()) + 1).contains(QLatin1Char('/'));
}
#endif
} // namespace

QString prepareRuntimeDir()
{
#ifdef Q_OS_UNIX
    const QByteArray given = qgetenv("XDG_RUNTIME_DIR");
    if (!given.isEmpty() && privateFolder(given))
        return QString::fromLocal8Bit(given);
    // Unset, or not the user's alone (another user's, as after `su`, or a
    // folder that is not there): a folder of our own.
    QByteArray dir = usualFolder();
    if (::mkdir(dir.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    if (!privateFolder(dir)) {
        // The usual name belongs to another user or is no folder.
        dir = existingFallback();
        if (dir.isEmpty()) {
            dir = usualFolder() + "-XXXXXX";
            if (!::mkdtemp(dir.data()))
                return QString();
        }
    }
    ::setenv("XDG_RUNTIME_DIR", dir.constData(), 1);
    return QString::fromLocal8Bit(dir);
#else
    return QString();
#endif
}

QString usualRuntimeDir()
{
#ifdef Q_OS_UNIX
    const QByteArray given = qgetenv("XDG_RUNTIME_DIR");
    if (!given.isEmpty() && ownFolderMode(given) >= 0)
        return QString::fromLocal8Bit(given);
    return QString::fromLocal8Bit(usualFolder());
#else
    return QString();
#endif
}

void FallbackRuntimeDirRemoval::arm(const QString &dir)
{
#ifdef Q_OS_UNIX
    if (isFallback(dir))
        m_dir = dir;
#else
    Q_UNUSED(dir);
#endif
}

FallbackRuntimeDirRemoval::~FallbackRuntimeDirRemoval()
{
    if (!m_dir.isEmpty())
        QDir(m_dir).removeRecursively();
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
