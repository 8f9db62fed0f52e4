/*
 * Copies groups of fields between the one ConfigRecord and small section structs, so that a caller
 * can take a section, change it and put it back. From builds a section by value; Into overwrites
 * that section's fields and leaves the rest of the record as it was. No field belongs to two
 * sections, so the order of Into calls does not matter. Ranges are not checked and the settings
 * file is not touched here.
 */
#include "settings/RecordSections.h"

ConsoleSettings ConsoleSettings::From(const ConfigRecord& r)
{
    // Filled by position, as in the other braced returns: the order must follow the struct's
    // members, and two swapped values of the same type would still compile.
    return {r.consoleMode, r.consoleLeft, r.consoleTop, r.consoleSize};
}

void ConsoleSettings::Into(ConfigRecord& r) const
{
    r.consoleMode = mode;
    r.consoleLeft = left;
    r.consoleTop = top;
    r.consoleSize = sizeStep;
}

DisplayFlags DisplayFlags::From(const ConfigRecord& r)
{
    DisplayFlags f;
    // The section's array sets the count, so it must not grow past the 10 entries of displayShown.
    for (size_t i = 0; i < f.shown.size(); ++i)
        f.shown[i] = r.displayShown[i];
    return f;
}

void DisplayFlags::Into(ConfigRecord& r) const
{
    for (size_t i = 0; i < shown.size(); ++i)
        r.displayShown[i] = shown[i];
}

BathySettings BathySettings::From(const ConfigRecord& r)
{
    return {r.bathyColour, r.bathyRect};
}

void BathySettings::Into(ConfigRecord& r) const
{
    r.bathyColour = colour;
    r.bathyRect = rect;
}

ImagerySettings ImagerySettings::From(const ConfigRecord& r)
{
    return {r.imageryRect};
}

void ImagerySettings::Into(ConfigRecord& r) const
{
    r.imageryRect = rect;
}

AttitudeSettings AttitudeSettings::From(const ConfigRecord& r)
{
    AttitudeSettings a;
    // Not the record's order, which is roll, roll rate, pitch, pitch rate. Here the order matches
    // the colours, so one index means the same quantity in both arrays: show[1] and colour[1] are
    // pitch, although attShowPitch is the record's third switch.
    a.show = {r.attShowRoll,     r.attShowPitch,     r.attShowRollRate, r.attShowPitchRate,
              r.attShowEastRate, r.attShowNorthRate, r.attShowDepthRate};
    a.colour = {r.attRollColour,     r.attPitchColour,     r.attRollRateColour, r.attPitchRateColour,
                r.attEastRateColour, r.attNorthRateColour, r.attDepthRateColour};
    a.background = {r.att1Background, r.att2Background};
    a.axes = {r.att1Axes, r.att2Axes};
    a.text = {r.att1Text, r.att2Text};
    a.scale = {r.att1Scale, r.att2Scale};
    a.left = r.attLeft;
    a.top = r.attTop;
    a.width = r.attWidth;
    a.height = r.attHeight;
    a.updateRate = r.attUpdateRate;
    return a;
}

void AttitudeSettings::Into(ConfigRecord& r) const
{
    // Must undo the index order used in From; a straight block copy into the record would swap
    // pitch with roll rate.
    r.attShowRoll = show[0];
    r.attShowPitch = show[1];
    r.attShowRollRate = show[2];
    r.attShowPitchRate = show[3];
    r.attShowEastRate = show[4];
    r.attShowNorthRate = show[5];
    r.attShowDepthRate = show[6];
    r.attRollColour = colour[0];
    r.attPitchColour = colour[1];
    r.attRollRateColour = colour[2];
    r.attPitchRateColour = colour[3];
    r.attEastRateColour = colour[4];
    r.attNorthRateColour = colour[5];
    r.attDepthRateColour = colour[6];
    // Index 0 is the att1 group and 1 the att2 group. reserved256 and reserved272, which lie among
    // these colours in the record, keep their values.
    r.att1Background = background[0];
    r.att2Background = background[1];
    r.att1Axes = axes[0];
    r.att2Axes = axes[1];
    r.att1Text = text[0];
    r.att2Text = text[1];
    r.att1Scale = scale[0];
    r.att2Scale = scale[1];
    r.attLeft = left;
    r.attTop = top;
    r.attWidth = width;
    r.attHeight = height;
    r.attUpdateRate = updateRate;
}

DepthSettings DepthSettings::From(const ConfigRecord& r)
{
    return {r.depthLeft, r.depthTop,  r.depthBackground, r.depthVessel,
            r.depthAxis, r.depthText, r.depthCrossLines, r.depthHistoryLine};
}

void DepthSettings::Into(ConfigRecord& r) const
{
    r.depthLeft = left;
    r.depthTop = top;
    r.depthBackground = background;
    r.depthVessel = vessel;
    r.depthAxis = axis;
    r.depthText = text;
    r.depthCrossLines = crossLines;
    r.depthHistoryLine = historyLine;
}

NavigationSettings NavigationSettings::From(const ConfigRecord& r)
{
    // SetDefaults does not set navFormat, so a fresh record gives 0 here, and resetting a loaded
    // one keeps its format.
    return {r.navLeft, r.navTop, r.navFormat};
}

void NavigationSettings::Into(ConfigRecord& r) const
{
    r.navLeft = left;
    r.navTop = top;
    r.navFormat = format;
}

ConnectionSettings ConnectionSettings::From(const ConfigRecord& r)
{
    // The interval travels even when syncIntervalOn is 0, so switching it off does not lose the
    // number.
    return {r.plcAddress, r.plcPort, r.syncTime, r.queryReportOnConnect, r.syncIntervalOn, r.syncInterval};
}

void ConnectionSettings::Into(ConfigRecord& r) const
{
    r.plcAddress = plcAddress;
    r.plcPort = plcPort;
    r.syncTime = syncTime;
    r.queryReportOnConnect = queryReportOnConnect;
    r.syncIntervalOn = syncIntervalOn;
    r.syncInterval = syncInterval;
}

LoggingSettings LoggingSettings::From(const ConfigRecord& r)
{
    return {r.maxFileSize, r.maxLoggingOverlap, RecordFolderText(r)};
}

// A folder over 259 characters is cut when stored, so it differs from the record's text on each
// call and is written again with the same result. A field without a terminator reads as 260
// characters and, put back unchanged, stays as it is.
void LoggingSettings::Into(ConfigRecord& r) const
{
    r.maxFileSize = maxFileSize;
    r.maxLoggingOverlap = maxLoggingOverlap;
    // Rewritten only when it changed: the field's bytes after its terminator stay as the file had them.
    if (recordFolder != RecordFolderText(r))
        SetRecordFolder(r, recordFolder);
}

MonitoringSettings MonitoringSettings::From(const ConfigRecord& r)
{
    return {r.queryAlarmsOnConnect, r.autoHealthCheck, r.healthCheckInterval};
}

void MonitoringSettings::Into(ConfigRecord& r) const
{
    r.queryAlarmsOnConnect = queryAlarmsOnConnect;
    r.autoHealthCheck = autoHealthCheck;
    r.healthCheckInterval = healthCheckInterval;
}

TransceiverSettings TransceiverSettings::From(const ConfigRecord& r)
{
    return {r.qvPingEnable, r.qvRange, r.qvPower, r.qvMaxPingRate, r.qvPulseWidth, r.qvGain};
}

// reserved705 is not part of the section and keeps its value.
void TransceiverSettings::Into(ConfigRecord& r) const
{
    r.qvPingEnable = pingEnable;
    r.qvRange = range;
    r.qvPower = power;
    r.qvMaxPingRate = maxPingRate;
    r.qvPulseWidth = pulseWidth;
    // Reaches the record in memory but not the file: qvGain starts at offset 741, just where the
    // written bytes end.
    r.qvGain = gain;
}

FilterSettings FilterSettings::From(const ConfigRecord& r)
{
    // Minimum and maximum are taken as they stand; nothing here makes the first the smaller one.
    return {r.filterMinRange, r.filterMaxRange, r.filterMinDepth, r.filterMaxDepth};
}

void FilterSettings::Into(ConfigRecord& r) const
{
    r.filterMinRange = minRange;
    r.filterMaxRange = maxRange;
    r.filterMinDepth = minDepth;
    r.filterMaxDepth = maxDepth;
}
