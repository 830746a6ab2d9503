/*
 * Runs one PortJob per target side by side and turns their reports into output and one exit code.
 * run() starts each job through runOne(), which stores its report and counts it; the last one to
 * finish sets m_allDone, and only then does run() print. Meanwhile a timer redraws the progress
 * line from the jobs' counters.
 */
#include "fleet.h"
#include "report.h"
#include <cstdio>

Fleet::Fleet(const QList<PortTarget> &targets, PortWork work, bool json, DeviceMaker makeDevice,
             QObject *parent)
    : QObject(parent), m_work(std::move(work)), m_json(json)
{
    for (const PortTarget &t : targets)
        m_jobs.push_back(std::make_unique<PortJob>(t, makeDevice()));
    // One slot per job from the start, so a report goes to its target's place whichever job
    // finishes first.
    m_reports.resize(qsizetype(m_jobs.size()));
    // Often enough to watch, seldom enough to cost nothing beside the
    // lock-step.
    m_progress.setInterval(200);
    connect(&m_progress, &QTimer::timeout, this, &Fleet::drawProgress);
}

Fleet::~Fleet() = default;

QCoro::Task<int> Fleet::run()
{
    if (m_showProgress && m_work.command == CliCommand::Upload)
        m_progress.start();
    // The tasks are not awaited here: each runs to its first wait and goes on from the event loop.
    for (std::size_t i = 0; i < m_jobs.size(); ++i)
        runOne(i);
    co_await m_allDone.wait();
    m_progress.stop();
    if (m_progressDrawn)
        std::fputs("\r\033[K", stderr);
    const bool several = m_jobs.size() > 1;
    for (const PortReport &r : m_reports) {
        if (m_json)
            printJson(r);
        else
            printReport(r, m_work, several);
    }
    co_return runExitCode(m_reports);
}

QCoro::Task<> Fleet::runOne(std::size_t i)
{
    m_reports[qsizetype(i)] = co_await m_jobs[i]->run(m_work);
    if (++m_finished == m_jobs.size())
        m_allDone.set();
}

void Fleet::stopOnSignal(int signal)
{
    for (const auto &job : m_jobs)
        job->stopOnSignal(signal);
}

void Fleet::drawProgress()
{
    QByteArray line = "\r";
    for (const auto &job : m_jobs) {
        line += job->name().toLocal8Bit() + ' ' + QByteArray::number(job->linesDone()) + '/'
                + QByteArray::number(job->linesTotal()) + "  ";
    }
    line += "\033[K";
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
    m_progressDrawn = true;
}
