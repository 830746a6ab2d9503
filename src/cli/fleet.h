#pragma once
// Every controller of an ostrelk-cli run at once, on one event loop: the
// work is waiting for echoes, so the ports wait side by side. Each port's
// result is printed when all have finished, in the order the ports were
// named.
#include "portjob.h"
#include "serial/serialdevice.h"
#include <QTimer>
#include <memory>
#include <vector>

class Fleet : public QObject
{
    Q_OBJECT
public:
    // A device per target makes the tests' fakes possible; the program
    // gives each the device the window uses.
    using DeviceMaker = std::function<std::unique_ptr<SerialDevice>()>;
    Fleet(const QList<PortTarget> &targets, PortWork work, bool json, DeviceMaker makeDevice,
          QObject *parent = nullptr);
    ~Fleet() override;

    // Prints every port's result and gives the run's exit code.
    QCoro::Task<int> run();
    // SIGINT, SIGTERM: every port stops as PortJob::stopOnSignal says.
    void stopOnSignal(int signal);
    // A progress line on standard error while uploading.
    void showProgress(bool on) { m_showProgress = on; }

private:
    QCoro::Task<> runOne(std::size_t i);
    void drawProgress();

    PortWork m_work;
    bool m_json = false;
    bool m_showProgress = false;
    std::vector<std::unique_ptr<PortJob>> m_jobs;
    QList<PortReport> m_reports;
    std::size_t m_finished = 0;
    OneShot m_allDone;
    QTimer m_progress;
    bool m_progressDrawn = false;
};
