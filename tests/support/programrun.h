#pragma once
// The built program run as a process of its own, the way a desktop starts
// it: a copy in a folder of the test's (its settings beside it), the
// offscreen platform, and a runtime folder, config and home of the test's.
#include <QProcess>
#include <QString>
#include <functional>
#include <memory>

class ProgramRun
{
public:
    // Everything lives under `root`; its "run" folder is the runtime folder.
    explicit ProgramRun(const QString &root);

    // A copy of the program in `folder`; false when it could not be made.
    bool install(const QString &folder) const;
    // `adjust` may change the process and its environment before it starts.
    using Adjust = std::function<void(QProcess &, QProcessEnvironment &)>;
    std::unique_ptr<QProcess> start(const QString &folder, const QStringList &arguments = {},
                                    const Adjust &adjust = {}) const;

    QString lockPath() const;
    // The process that holds the lock, as its file names it; -1 for none.
    qint64 lockHolder() const;

private:
    QString m_root;
};

// The process that holds a running copy's lock file, as the file names it;
// -1 when there is none.
qint64 holderOf(const QString &lock);
