#pragma once

#include "vehicle/TimeSeriesPlot.h"

#include <functional>

class CContactBook;
class CDisplayManager;
class CDisplayWindow;
class CRecordSinks;
class CSettings;

// What the side-scan windows mark their contacts in, and how they open the contact list.
struct WaterfallContacts
{
    CContactBook* book = nullptr;
    std::function<void()> showList;
};

// The window of each display slot the program has; null for a slot whose window it lacks (the attitude
// window without the application's charts).
CDisplayWindow* MakeProgramDisplay(int index, CSettings& settings, const AttitudeCharts& charts = {},
                                   const WaterfallContacts& contacts = {});

// Each slot's window takes the record kinds it shows: the side-scans their lines, the sub-bottom window
// its own, the vehicle windows navigation in the system's order (attitude, depth, navigation info,
// heading, text display), the multibeam windows the multibeam's records. A window that does not take a
// kind (or an empty slot) is left out. Undone before the windows go.
void SubscribeDisplays(CRecordSinks& sinks, const CDisplayManager& displays);
void UnsubscribeDisplays(CRecordSinks& sinks, const CDisplayManager& displays);
