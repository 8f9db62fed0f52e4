#pragma once

#include "vehicle/TimeSeriesPlot.h"

#include <functional>

class CContactBook;
class CDisplayWindow;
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
