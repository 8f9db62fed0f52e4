#pragma once

#include "netutils/QvPayloads.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <string_view>

// Who receives what the record road has decoded besides the subscribers of its record kinds
// (intake/RecordSinks.h): one interface per receiver. Each receiver implements its own; the program
// hands the intake one pointer per receiver where it is put together. A receiver that is absent (null)
// drops what would have gone to it.

// The multibeam's description of itself (the configuration record's text).
class ISonarDescriptionTarget
{
public:
    virtual ~ISonarDescriptionTarget() = default;
    // text is length bytes, not NUL-terminated.
    virtual void LoadText(const char* text, size_t length) = 0;
    // The receive-beam spacing in radians; false when the description has none.
    virtual bool RxBeamSpacing(double& radians) const = 0;
};

// The multibeam settings the controller holds now, for the sonar settings host ("QV System" page).
class ISonarSettingsValues
{
public:
    virtual ~ISonarSettingsValues() = default;
    virtual void ShowRange(float range) = 0;
    virtual void ShowPower(float power) = 0;
    virtual void ShowPulseWidth(float seconds) = 0;
    virtual void ShowMaxPingRate(float rate) = 0;
    virtual void ShowGain(float gain) = 0;
    virtual void ShowFilters(float minRange, float maxRange, float minDepth, float maxDepth, int on) = 0;
    virtual void ShowPingEnable(int state) = 0;
};

// The system report: the PLC's 8-bit texts as they came.
class IReportTexts
{
public:
    virtual ~IReportTexts() = default;
    // category 1 version, 3 module report, 4 run list, 5 logging report, 6 and 7 health.
    virtual void AddReportText(int category, std::string_view text) = 0;
    // kind 0 SBP, 1 SSS LF, 2 SSS HF.
    virtual void AddPulseFileList(int kind, std::string_view text) = 0;
};

// The alarm and status list.
class IAlarmMessages
{
public:
    virtual ~IAlarmMessages() = default;
    // stamp: the record header's time.
    virtual void AddMessage(const QString& text, int source, int mode, int code, const tagQVTIME& stamp) = 0;
};

// The console's alarm alert: the lamp and the sound.
class IAlarmAlert
{
public:
    virtual ~IAlarmAlert() = default;
    virtual void RaiseAlarmAlert() = 0;
    virtual void LowerAlarmAlert() = 0;
    // The health check passed: the lamp goes green and the sound stops, the count stays.
    virtual void ClearAlarmAlert() = 0;
};

// The controller session's view of the link, for a loss the road found.
class ILinkState
{
public:
    virtual ~ILinkState() = default;
    virtual void MarkDisconnected() = 0;
};

// Where the operator sees how many records the intake could not keep (its queue was full).
class IRecordLossView
{
public:
    virtual ~IRecordLossView() = default;
    // The records lost since the start, data and status together; only called when it grows.
    virtual void ShowLostRecords(uint64_t lost) = 0;
};
