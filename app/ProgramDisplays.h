#pragma once

#include "vehicle/TimeSeriesPlot.h"

class CDisplayWindow;
class CDryEndConfig;

// The window of each display slot the program has; null for a slot whose window it lacks (the attitude
// window without the application's charts).
CDisplayWindow* MakeProgramDisplay(int index, CDryEndConfig& config, const AttitudeCharts& charts = {});
