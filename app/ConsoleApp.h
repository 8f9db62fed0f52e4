#pragma once

#include "platform/InstanceLock.h"
#include "settings/Settings.h"
#include "vehicle/TimeSeriesPlot.h"

#include <QString>
#include <functional>
#include <memory>

class QDialog;
class QObject;

// The application object of the run: holds the settings, refuses a second copy on this machine,
// then runs the console until it closes. The Qt application itself is created by main().
class CConsoleApp
{
public:
    enum StartResult
    {
        Ran,            // the console ran and has closed
        AlreadyRunning, // another copy holds the lock; the operator was told
        LockFailed      // the lock could not be made; ended without a word
    };

    // A console to run: its window, and whatever owns the window and the parts behind it.
    struct Console
    {
        std::unique_ptr<QObject> owner;
        QDialog* window = nullptr;
    };
    using ConsoleFactory = std::function<Console(CSettings& settings, const AttitudeCharts& charts)>;

    static const char* const MutexName;      // "Marl Tav Mutex"
    static const QString AlreadyRunningText; // "The Tav is already running on this machine!!!"

    // Takes the single-instance lock and, if it is ours, makes the console, shows it and runs the event
    // loop until the console finishes. Other top-level windows stay usable while it runs.
    StartResult StartUp(const ConsoleFactory& makeConsole);
    // The system's console, put together and initialised.
    static Console MakeConsole(CSettings& settings, const AttitudeCharts& charts);

    CSettings& Settings() { return m_settings; }
    AttitudeCharts Charts() { return {&m_series1, &m_series2}; }

private:
    // The attitude window's charts keep their history while the window is hidden, for the whole run.
    CTimeSeriesPlot m_series1;
    CTimeSeriesPlot m_series2;
    CSettings m_settings;
    // Held for the whole run and let go with the process, so a new copy can start once this one ends.
    CInstanceLock m_lock;
};
