/*
 * Runs the built program as a separate process inside a folder tree of the test's. The constructor
 * makes the runtime folder, install copies the program from beside the test binary, and start
 * launches that copy with the display variables removed and its folders redirected under the root.
 * The lock file in the runtime folder then tells which process holds it.
 */
#include "programrun.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {
const QString kProgram = QStringLiteral("ostrelk");
}

ProgramRun::ProgramRun(const QString &root) : m_root(root)
{
    const QString run = m_root + QStringLiteral("/run");
    QDir().mkpath(run);
    // As a runtime folder is: the user's alone.
    QFile::setPermissions(run, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

bool ProgramRun::install(const QString &folder) const
{
    // QFile::copy does not overwrite, so a second install into the same folder returns false.
    return QDir().mkpath(folder)
           && QFile::copy(QCoreApplication::applicationDirPath() + QLatin1Char('/') + kProgram,
                          folder + QLatin1Char('/') + kProgram);
}

std::unique_ptr<QProcess> ProgramRun::start(const QString &folder, const QStringList &arguments,
                                            const Adjust &adjust) const
{
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_root + QStringLiteral("/run"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root + QStringLiteral("/config"));
    env.insert(QStringLiteral("HOME"), m_root + QStringLiteral("/home"));
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Runs after the defaults so that it can override them, and before env is handed over, because
    // the process keeps a copy.
    if (adjust)
        adjust(*p, env);
    p->setProcessEnvironment(env);
    p->start(folder + QLatin1Char('/') + kProgram, arguments);
    return p;
}

QString ProgramRun::lockPath() const
{
    return m_root + QStringLiteral("/run/ostrelk.lock");
}

qint64 ProgramRun::lockHolder() const
{
    QFile f(lockPath());
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    // The first line holds the process number; an empty or non-numeric line clears ok and gives
    // -1.
    const qint64 pid = f.readLine().trimmed().toLongLong(&ok);
    return ok ? pid : -1;
}

qint64 holderOf(const QString &lock)
{
    QFile f(lock);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    const qint64 pid = f.readLine().trimmed().toLongLong(&ok);
    return ok ? pid : -1;
}
