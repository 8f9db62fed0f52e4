#include "app/ProgramDisplays.h"

#include "gl/BathyDisplayDlg.h"
#include "gl/ImageryDisplayDlg.h"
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
    case 8:
        return new CBathyDisplayDlg(config);
    case 9:
        return new CImageryDisplayDlg(config);
    default:
        return nullptr;
    }
}
