/*
 * Ties numbered display slots to concrete windows, and those windows to the record stream. The
 * console program's default window factory calls MakeProgramDisplay with a slot number;
 * SubscribeDisplays later fetches the windows by the same numbers and finds by dynamic_cast which
 * sinks each one implements. The numbers must therefore agree between the switch and the
 * subscription lists.
 */
#include "app/ProgramDisplays.h"

#include "displays/DisplayManager.h"
#include "displays/DisplayWindow.h"
#include "gl/BathyDisplayDlg.h"
#include "gl/ImageryDisplayDlg.h"
#include "intake/RecordSinks.h"
#include "settings/Settings.h"
#include "vehicle/AttitudeTimeSeries.h"
#include "vehicle/DepthTimeSeries.h"
#include "vehicle/HeadingDisplay.h"
#include "vehicle/NavigationInfo.h"
#include "vehicle/TextDisplay.h"
#include "waterfall/SbpDisplay.h"
#include "waterfall/WaterfallDisplay.h"

// A display's window joins here with one case.
CDisplayWindow* MakeProgramDisplay(int index, CSettings& settings, const AttitudeCharts& charts,
                                   const WaterfallContacts& contacts)
{
    switch (index)
    {
    case 0:
    case 1:
    {
        auto* w = new CWaterfallDisplay(index, settings.Waterfall(index));
        // Without a book, showList is not passed on either.
        if (contacts.book)
            w->SetContacts(contacts.book, contacts.showList);
        return w;
    }
    case 2:
        return new CSbpDisplay(settings.Waterfall(2));
    case 3:
        // Both series are dereferenced below, so one missing chart is enough to leave slot 3
        // empty.
        if (!charts.series1 || !charts.series2)
            return nullptr;
        return new CAttitudeTimeSeries(settings.Attitude(), *charts.series1, *charts.series2);
    case 4:
        return new CDepthTimeSeries(settings.Depth());
    case 5:
        return new CHeadingDisplay(settings.Heading());
    case 6:
        return new CNavigationInfo(settings.Navigation());
    case 7:
        return new CTextDisplay(settings.TextDisplay());
    case 8:
        return new CBathyDisplayDlg(settings.Bathy());
    case 9:
        return new CImageryDisplayDlg(settings.Imagery());
    default:
        return nullptr;
    }
}

void SubscribeDisplays(CRecordSinks& sinks, const CDisplayManager& displays)
{
    const auto slot = [&](int index) { return displays.Display(index); };
    for (int index : {0, 1})
        sinks.Subscribe(dynamic_cast<ISideScanSink*>(slot(index)));
    sinks.Subscribe(dynamic_cast<ISubBottomSink*>(slot(2)));
    // Slot 6 comes before slot 5, so sorting this list would change the subscription order.
    for (int index : {3, 4, 6, 5, 7})
        sinks.Subscribe(dynamic_cast<INavigationSink*>(slot(index)));
    for (int index : {8, 9})
    {
        // Each cast stands alone: a window with two of these four interfaces yields two pointers
        // and two nulls.
        sinks.Subscribe(dynamic_cast<IMultibeamSettingsSink*>(slot(index)));
        sinks.Subscribe(dynamic_cast<IBeamGeometrySink*>(slot(index)));
        sinks.Subscribe(dynamic_cast<IBathymetrySink*>(slot(index)));
        sinks.Subscribe(dynamic_cast<IWaterColumnSink*>(slot(index)));
    }
}

void UnsubscribeDisplays(CRecordSinks& sinks, const CDisplayManager& displays)
{
    // Goes by slot, not by record kind, so a kind added above needs no counterpart here.
    for (int index = 0; index < CDisplayManager::DisplayCount; ++index)
        sinks.UnsubscribeAll(displays.Display(index));
}
