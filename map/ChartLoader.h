#pragma once

#include "map/Chart.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

// Reads charts on a worker thread, one after another in the order asked, so that a large or slow file
// never holds up the window. Its signals come on the thread the loader lives on (the GUI's).
class CChartLoader : public QObject
{
    Q_OBJECT
public:
    explicit CChartLoader(QObject* parent = nullptr);
    // Cancels what runs and waits for the worker.
    ~CChartLoader() override;

    // Queues path, to be reprojected into zone/north (zone 0: the zone of the chart's centre).
    void Load(const QString& path, int zone, bool north);
    // Cancels the running read and drops the queued ones (each reported as Failed "Cancelled").
    void Cancel();
    bool Busy() const { return m_running || !m_queue.empty(); }

signals:
    void Progress(const QString& path, double fraction);
    void Loaded(std::shared_ptr<const Chart> chart);
    void Failed(const QString& path, const QString& why);

private:
    struct Request
    {
        QString path;
        int zone = 0;
        bool north = true;
    };
    void StartNext();

    std::deque<Request> m_queue;
    std::thread m_worker;
    std::atomic<bool> m_cancel{false};
    bool m_running = false;
};
