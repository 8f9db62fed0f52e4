// Where the program is put together, each display slot's window takes the record kinds it shows.
#include "app/ProgramDisplays.h"
#include "displays/DisplayManager.h"
#include "displays/DisplayWindow.h"
#include "intake/RecordSinks.h"
#include "support/QtPrinters.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

namespace
{
// A window that would take every kind, and writes down which reached it.
class CEveryKindWindow : public CDisplayWindow,
                         public ISideScanSink,
                         public ISubBottomSink,
                         public INavigationSink,
                         public IMultibeamSettingsSink,
                         public IBeamGeometrySink,
                         public IBathymetrySink,
                         public IWaterColumnSink
{
public:
    // The log is held by reference and shared by all windows, so it has to outlive them.
    CEveryKindWindow(int index, QStringList& log) : CDisplayWindow(index), m_log(log) {}
    void OnSideScan(const SideScanLine&) override { Note("side-scan"); }
    void OnSubBottom(const SubBottomLine&) override { Note("sub-bottom"); }
    void OnNavigation(const QvNavigation&) override { Note("navigation"); }
    void OnMultibeamSettings(const QvSonarSettings&) override { Note("settings"); }
    void OnBeamSpacing(double) override { Note("spacing"); }
    void OnBeamGeometry(const BeamGeometry&) override { Note("geometry"); }
    void OnBathymetry(const MultibeamPing&) override { Note("bathymetry"); }
    void OnWaterColumn(const WaterColumn&) override { Note("water column"); }

private:
    // Writes one entry as slot and kind, such as "3 navigation", so the log keeps both who was
    // reached and in what order.
    void Note(const char* kind) { m_log << QStringLiteral("%1 %2").arg(DisplayIndex()).arg(kind); }
    QStringList& m_log;
};
} // namespace

// As each window here accepts every kind, a missing or extra entry in the log comes from the
// wiring in SubscribeDisplays and not from what a window is able to take.
TEST(ProgramDisplays, EachSlotTakesTheKindsItShowsNavigationInTheSystemsOrder)
{
    // Declared before the manager and therefore destroyed after it, since the windows write into
    // it.
    QStringList log;
    CDisplayManager displays;
    // Slot 7 empty: the others still take theirs.
    displays.SetWindowFactory([&](int index) -> CDisplayWindow*
                              { return index == 7 ? nullptr : new CEveryKindWindow(index, log); });
    // The factory has to be in place by now, and the windows have to exist before
    // SubscribeDisplays can connect them to the sinks.
    displays.CreateDisplays();
    CRecordSinks sinks;
    SubscribeDisplays(sinks, displays);

    // Each row pairs a delivery with the exact log it must leave. The lists are compared in order,
    // so navigation has to reach slot 6 before slot 5. Slot 7 appears nowhere because it has no
    // window. The lambdas refer to sinks rather than copying it, so the same rows can be replayed
    // after the unsubscribing.
    const struct
    {
        const char* kind;
        std::function<void()> deliver;
        QStringList reached;
    } cases[] = {
        {"side-scan", [&] { sinks.SideScan({}); }, {"0 side-scan", "1 side-scan"}},
        {"sub-bottom", [&] { sinks.SubBottom({}); }, {"2 sub-bottom"}},
        {"navigation",
         [&] { sinks.Navigation({}); },
         {"3 navigation", "4 navigation", "6 navigation", "5 navigation"}},
        {"settings", [&] { sinks.MultibeamSettings({}); }, {"8 settings", "9 settings"}},
        {"spacing", [&] { sinks.BeamSpacing(0.5); }, {"8 spacing", "9 spacing"}},
        {"geometry", [&] { sinks.Geometry({}); }, {"8 geometry", "9 geometry"}},
        {"bathymetry", [&] { sinks.Bathymetry({}); }, {"8 bathymetry", "9 bathymetry"}},
        {"water column", [&] { sinks.WaterColumnImage({}); }, {"8 water column", "9 water column"}},
    };
    for (const auto& c : cases)
    {
        // Emptied for each row, so that the comparison sees the entries of one delivery only.
        log.clear();
        c.deliver();
        EXPECT_EQ(log, c.reached) << c.kind;
    }

    // Undone before the windows go: nothing reaches them any more.
    UnsubscribeDisplays(sinks, displays);
    // The windows still exist here and could still write, so a log that stays empty proves that
    // the sinks let go of them.
    log.clear();
    for (const auto& c : cases)
        c.deliver();
    EXPECT_TRUE(log.isEmpty()) << log.join(", ").toStdString();
    displays.DestroyDisplays();
}
