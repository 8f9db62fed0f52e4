// One navigation record through the five vehicle windows, shown and painted, against the strip chart's
// complete redraw alone, and each window on its own, so the figures say where the time of a record goes.
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise (xcb under Xvfb adds the X
// server's share).
#include "app/ProgramDisplays.h"
#include "displays/DisplayManager.h"
#include "platform/ProgramFolder.h"
#include "settings/Settings.h"
#include "vehicle/AttitudeTimeSeries.h"
#include "vehicle/ChartPanes.h"
#include "vehicle/TimeSeriesPlot.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>

namespace
{
// Counts the paints of the widgets it watches, so a road that paints nothing cannot pass for a fast one.
class CPaintCounter : public QObject
{
public:
    long paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};
CPaintCounter g_paints;

// A vehicle on a gentle S-turn, one record every 0.1 s.
QvNavigation Record(long n)
{
    const double t = 0.1 * double(n);
    QvNavigation nav;
    nav.stamp = {2026, 340, float(std::fmod(t, 60.0)), 18, 10};
    nav.latitude = (56.412 + 1e-6 * t) * M_PI / 180.0;
    nav.longitude = (-5.486 + 1e-6 * t) * M_PI / 180.0;
    nav.speed = 2.0f;
    nav.depth = 48.0 + 2.0 * std::sin(t / 20.0);
    nav.altitude = 12.0 + std::sin(t / 7.0);
    nav.roll = float(0.08 * std::sin(t / 3.0));
    nav.pitch = float(0.03 * std::sin(t / 5.0));
    nav.yaw = float(0.52 + 0.3 * std::sin(t / 30.0));
    nav.rollRate = float(0.027 * std::cos(t / 3.0));
    nav.pitchRate = float(0.006 * std::cos(t / 5.0));
    nav.yawRate = float(0.01 * std::cos(t / 30.0));
    nav.northingRate = float(2.0 * std::cos(nav.yaw));
    nav.eastingRate = float(2.0 * std::sin(nav.yaw));
    nav.depthRate = float(0.1 * std::cos(t / 20.0));
    return nav;
}

// The program's five vehicle windows in their slots, all lines of both charts on.
struct Windows
{
    CSettings config;
    CTimeSeriesPlot series1, series2;
    CDisplayManager manager;
    CRecordSinks sinks;

    explicit Windows(unsigned updatePosition = 0)
    {
        config.Store().SetDefaults();
        ConfigRecord& r = config.Store().Record();
        r.attShowRoll = r.attShowPitch = r.attShowRollRate = r.attShowPitchRate = 1;
        r.attShowEastRate = r.attShowNorthRate = r.attShowDepthRate = 1;
        r.attUpdateRate = updatePosition;
        config.Store().Save();
        manager.SetWindowFactory(
            [this](int i) {
                return i >= 3 && i <= 7 ? MakeProgramDisplay(i, config, {&series1, &series2}) : nullptr;
            });
        manager.CreateDisplays();
        SubscribeDisplays(sinks, manager);
        for (int i = 3; i <= 7; ++i)
        {
            manager.ShowDisplay(i);
            for (QWidget* child : manager.Display(i)->findChildren<QWidget*>())
                child->installEventFilter(&g_paints);
        }
        // A full history, as after a few minutes of a survey.
        for (long n = 0; n < 2000; ++n)
            sinks.Navigation(Record(n));
        QApplication::processEvents();
    }
    ~Windows()
    {
        UnsubscribeDisplays(sinks, manager);
        manager.DestroyDisplays();
    }
};

void BM_RecordThroughFiveWindows(benchmark::State& state)
{
    Windows w(unsigned(state.range(0)));
    long n = 2000;
    const long paintsBefore = g_paints.paints;
    for (auto _ : state)
    {
        w.sinks.Navigation(Record(n++));
        // The paints the record asked for happen here.
        QApplication::processEvents();
    }
    state.counters["paints/record"] =
        benchmark::Counter(double(g_paints.paints - paintsBefore) / double(state.iterations()));
    state.SetLabel(state.range(0) == 0 ? "charts redrawn every record" : "charts every 6th record");
}
BENCHMARK(BM_RecordThroughFiveWindows)->Arg(0)->Arg(5)->Unit(benchmark::kMicrosecond);

void BM_RecordThroughOneWindow(benchmark::State& state)
{
    Windows w;
    auto* window = dynamic_cast<INavigationSink*>(w.manager.Display(int(state.range(0))));
    long n = 2000;
    for (auto _ : state)
    {
        window->OnNavigation(Record(n++));
        QApplication::processEvents();
    }
    static const char* const names[] = {"attitude", "depth", "heading", "navigation log", "data table"};
    state.SetLabel(names[state.range(0) - 3]);
}
BENCHMARK(BM_RecordThroughOneWindow)->DenseRange(3, 7)->Unit(benchmark::kMicrosecond);

// The complete redraw of one chart at the attitude window's upper pane size, four lines of 2000 values.
void BM_ChartRedrawAlone(benchmark::State& state)
{
    CTimeSeriesPlot plot;
    plot.Init(nullptr, 2000);
    for (int line = 1; line <= 4; ++line)
        plot.SetLineEnabled(line, true);
    for (long n = 0; n < 2000; ++n)
    {
        const QvNavigation nav = Record(n);
        plot.AddValue(float(nav.roll * 57.29577951308232), 1);
        plot.AddValue(float(nav.pitch * 57.29577951308232), 2);
        plot.AddValue(float(nav.rollRate * 57.29577951308232), 3);
        plot.AddValue(float(nav.pitchRate * 57.29577951308232), 4);
    }
    plot.SetScale(15);
    const int width = int(state.range(0)), height = int(state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(plot.Paint(0, 0, width, height).constBits());
}
BENCHMARK(BM_ChartRedrawAlone)->Args({305, 130})->Args({1200, 400})->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The windows load and save their settings: in a folder of the run's own.
    QTemporaryDir folder;
    qputenv("XDG_CONFIG_HOME", folder.path().toLocal8Bit());
    platform::SetProgramFolder((folder.path() + "/").toStdString());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("paints counted in all: %ld\n", g_paints.paints);
    return 0;
}
