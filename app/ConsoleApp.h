#pragma once

#include "platform/InstanceLock.h"

#include <QString>
#include <functional>
#include <memory>

class QDialog;

// The application object of the run: refuses a second copy on this machine, then runs the console until
// it closes. The Qt application itself is created by main(); this object holds what lives for the run.
class CConsoleApp
{
public:
    enum StartResult
    {
        Ran,            // the console ran and has closed
        AlreadyRunning, // another copy holds the lock; the operator was told
        LockFailed      // the lock could not be made; ended without a word
    };
    using ConsoleFactory = std::function<std::unique_ptr<QDialog>()>;

    static const char* const MutexName;      // "Marl Tav Mutex"
    static const QString AlreadyRunningText; // "The Tav is already running on this machine!!!"

    // Takes the single-instance lock and, if it is ours, makes the console, shows it and runs the event
    // loop until the console finishes. Other top-level windows stay usable while it runs.
    StartResult StartUp(const ConsoleFactory& makeConsole);
    // The system's console, wired so that its end ends the run.
    static std::unique_ptr<QDialog> MakeConsole();

private:
    // Held for the whole run and let go with the process, so a new copy can start once this one ends.
    CInstanceLock m_lock;
};
