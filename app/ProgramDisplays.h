#pragma once

class CDisplayWindow;
class CDryEndConfig;

// The window of each display slot the program has; null for a slot whose window it lacks.
CDisplayWindow* MakeProgramDisplay(int index, CDryEndConfig& config);
