/*
 * Reads queued charts one at a time on a worker thread and reports each by signal. Load and Cancel
 * work on the queue from the loader's own thread, and StartNext launches a read when none is
 * running. The worker looks at no member but m_cancel; progress and the finished chart go back as
 * queued calls, the last of which joins it and starts the next.
 */
#include "map/ChartLoader.h"

#include <QMetaObject>
#include <QPointer>
#include <cmath>

CChartLoader::CChartLoader(QObject* parent) : QObject(parent) {}

CChartLoader::~CChartLoader()
{
    m_queue.clear();
    // Makes a running read stop at its next progress call, so the join does not wait for a whole
    // chart.
    m_cancel = true;
    if (m_worker.joinable())
        m_worker.join();
}

void CChartLoader::Load(const QString& path, int zone, bool north)
{
    m_queue.push_back({path, zone, north});
    StartNext();
}

void CChartLoader::Cancel()
{
    while (!m_queue.empty())
    {
        const QString path = m_queue.front().path;
        m_queue.pop_front();
        emit Failed(path, QStringLiteral("Cancelled"));
    }
    m_cancel = true;
}

void CChartLoader::StartNext()
{
    if (m_running || m_queue.empty())
        return;
    const Request r = m_queue.front();
    m_queue.pop_front();
    m_running = true;
    m_cancel = false;
    if (m_worker.joinable())
        m_worker.join();
    m_worker = std::thread(
        [this, r]
        {
            auto chart = std::make_shared<Chart>();
            QString error;
            int lastPercent = -1;
            const bool ok = chartreader::Read(
                r.path, r.zone, r.north, *chart, error,
                [&](double fraction)
                {
                    const int percent = int(std::floor(fraction * 100.0));
                    // Posts only when the whole percent changes, while m_cancel is still looked at
                    // on every call.
                    if (percent != lastPercent)
                    {
                        lastPercent = percent;
                        QMetaObject::invokeMethod(
                            this, [this, path = r.path, fraction] { emit Progress(path, fraction); },
                            Qt::QueuedConnection);
                    }
                    return !m_cancel.load();
                });
            // The answer is posted to the loader's thread; the worker is joined there.
            QMetaObject::invokeMethod(
                this,
                [this, ok, chart, error, path = r.path]
                {
                    if (m_worker.joinable())
                        m_worker.join();
                    // Cleared before the signals, so a directly connected slot that calls Load
                    // starts its read at once; the StartNext below then finds m_running set and
                    // returns.
                    m_running = false;
                    if (ok)
                        emit Loaded(chart);
                    else
                        emit Failed(path, error);
                    StartNext();
                },
                Qt::QueuedConnection);
        });
}
