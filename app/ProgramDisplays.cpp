#include "app/ProgramDisplays.h"

#include "waterfall/SbpDisplay.h"
#include "waterfall/WaterfallDisplay.h"

// A display's window joins here with one case.
CDisplayWindow* MakeProgramDisplay(int index, CDryEndConfig& config)
{
    switch (index)
    {
    case 0:
    case 1:
        return new CWaterfallDisplay(index, config);
    case 2:
        return new CSbpDisplay(config);
    default:
        return nullptr;
    }
}
