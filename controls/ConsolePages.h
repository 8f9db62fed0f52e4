#pragma once

#include "intake/RecordTargets.h"

#include <QString>

// What the console's tab control passes on to its pages. A page implements the interface of the calls
// addressed to it (besides being a QWidget); a page that does not implement it, such as a placeholder,
// drops those calls. New calls go into these interfaces and a forwarder of CConsoleTabCtrl.

// Page 0 "Setup".
class IConnectionPageCalls
{
public:
    virtual ~IConnectionPageCalls() = default;
    // The controller's record folder, as the logging report gives it.
    virtual void SetRecordFolderText(const QString& folder) = 0;
};

// Page 1 "Displays".
class IDisplaySetupPageCalls
{
public:
    virtual ~IDisplaySetupPageCalls() = default;
    virtual void ResumeSubscriptions() = 0;
    virtual void SuspendSubscriptions() = 0;
    virtual void AttachSensor(int kind, int device) = 0;
};

// Pages 2 "SSS HF", 3 "SSS LF", 4 "SBP".
class IEdgeTechPageCalls
{
public:
    virtual ~IEdgeTechPageCalls() = default;
    virtual void AttachDevice(int index) = 0;
    virtual void AddPulseFile(const QString& name) = 0;
};

// Page 5 "QV System": the controller's values as the record road delivers them, and the sonar's attach.
class ISonarSettingsPageCalls : public ISonarSettingsValues
{
public:
    virtual void AttachSonar(int device) = 0;
};
