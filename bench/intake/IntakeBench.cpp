// The record road's two costs. The callback (lock, copy into a slot, post) against its floor, a memcpy of
// the same record plus one event post; and the dispatch of one record of each type, with no targets at
// all and with a display manager whose ten slots are empty. The ratios are printed at the end of the run.
#include "displays/DisplayManager.h"
#include "intake/RecordIntake.h"
#include "netutils/QvRecord.h"
#include "platform/AppMessage.h"
#include "platform/Clock.h"
#include "platform/MessageBoxService.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
QObject* g_sink = nullptr;
std::map<std::string, double> g_ns;
CScriptedMessageBox g_boxes;
CFakeClock g_clock;

// Posted events pile up while nobody runs the loop; throw them away now and then, off the clock.
void Drain(benchmark::State& state, int64_t i, QObject* receiver = g_sink)
{
    if ((i & 1023) == 1023)
    {
        state.PauseTiming();
        QCoreApplication::removePostedEvents(receiver);
        state.ResumeTiming();
    }
}

std::vector<unsigned char> RecordOfSize(size_t size)
{
    CQvRecordWriter w(3100, 7);
    w.Zeros(size - QV_MIN_RECORD);
    return w.Finish();
}

void Bytes(benchmark::State& state)
{
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_Callback(benchmark::State& state)
{
    static CRecordIntake intake(g_boxes, g_clock);
    auto record = RecordOfSize(size_t(state.range(0)));
    int64_t i = 0;
    for (auto _ : state)
    {
        CRecordIntake::DataCallback(&intake, record.data(), (unsigned long)record.size());
        Drain(state, i++, &intake);
    }
    Bytes(state);
}

void BM_MemcpyPost(benchmark::State& state)
{
    static std::unique_ptr<unsigned char[]> slot(new unsigned char[CRecordIntake::SlotSize]);
    auto record = RecordOfSize(size_t(state.range(0)));
    int64_t i = 0;
    for (auto _ : state)
    {
        std::memcpy(slot.get(), record.data(), record.size());
        benchmark::DoNotOptimize(slot.get());
        PostAppMessage(g_sink, AppMsg::DataReady);
        Drain(state, i++);
    }
    Bytes(state);
}

// The same floor over 30 slots in turn, so that the slots leave the cache as the queue's do.
void BM_MemcpyPostRotating(benchmark::State& state)
{
    static std::unique_ptr<unsigned char[]> storage(new unsigned char[size_t(CRecordIntake::SlotSize) * 30]);
    auto record = RecordOfSize(size_t(state.range(0)));
    int64_t i = 0;
    for (auto _ : state)
    {
        unsigned char* slot = storage.get() + size_t(i % 30) * CRecordIntake::SlotSize;
        std::memcpy(slot, record.data(), record.size());
        benchmark::DoNotOptimize(slot);
        PostAppMessage(g_sink, AppMsg::DataReady);
        Drain(state, i++);
    }
    Bytes(state);
}

// A display manager whose slots hold no window.
CDisplayManager& EmptyDisplays()
{
    static CDisplayManager manager;
    static bool made = false;
    if (!made)
    {
        manager.SetWindowFactory([](int) { return nullptr; });
        manager.CreateDisplays();
        made = true;
    }
    return manager;
}

struct Sample
{
    const char* name;
    std::vector<unsigned char> record;
    bool status;
};

std::vector<Sample>& Samples()
{
    static std::vector<Sample> samples = []
    {
        std::vector<Sample> s;
        QvSideScanPing ss;
        ss.port.assign(2000, 0x1234);
        ss.starboard.assign(2000, 0x2345);
        ss.portIntervalNs = ss.starboardIntervalNs = 20000;
        s.push_back({"3000 side-scan 2x2000", QvBuildSideScan(11002, {}, ss), false});
        QvSubBottomPing sb;
        sb.re.assign(4000, 300);
        sb.im.assign(4000, -400);
        s.push_back({"3001 sub-bottom 4000", QvBuildSubBottom(11000, {}, sb), false});
        s.push_back({"3100 navigation", QvBuildNavigation(7, {}, QvNavigation{}), false});
        s.push_back({"7000 settings", QvBuildSonarSettings(7, {}, QvSonarSettings{}), false});
        s.push_back({"7001 configuration", QvBuildSonarConfig(7, {}, std::string(4000, 'x')), false});
        std::vector<float> beams(256, 0.1f);
        s.push_back({"7004 geometry 256", QvBuildBeamGeometry(7, {}, beams, beams), false});
        s.push_back({"7006 bathymetry 256", QvBuildBathymetry(7, {}, beams), false});
        s.push_back({"7011 imagery 256x500", QvBuildImagery(7, {}, 256, 500, std::vector<uint8_t>(256 * 500)),
                     false});
        s.push_back({"7500 remote control", QvBuildRemoteControl(7, {}, 1003, 50.0f), false});
        s.push_back({"7503 remote settings", QvBuildRemoteSettings(7, {}, QvRemoteSettings{}), false});
        s.push_back({"11002 report text", QvBuildStatus(0, {}, 0, 0, 2, std::string(2000, 'r')), true});
        return s;
    }();
    return samples;
}

void BM_Dispatch(benchmark::State& state)
{
    const Sample& sample = Samples()[size_t(state.range(0))];
    static CRecordIntake intake(g_boxes, g_clock);
    CRecordIntake::Receivers to;
    to.displays = state.range(1) ? &EmptyDisplays() : nullptr;
    intake.SetReceivers(to);
    auto record = sample.record;
    int64_t i = 0;
    for (auto _ : state)
    {
        Drain(state, i++, &intake);
        if (sample.status)
        {
            CRecordIntake::StatusCallback(&intake, record.data(), (unsigned long)record.size());
            intake.OnStatusReady();
        }
        else
        {
            CRecordIntake::DataCallback(&intake, record.data(), (unsigned long)record.size());
            intake.OnDataReady();
        }
    }
    state.SetLabel(std::string(sample.name) + (state.range(1) ? ", empty display slots" : ", no targets"));
    state.SetBytesProcessed(state.iterations() * int64_t(record.size()));
}

class CRatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            g_ns[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};
} // namespace

BENCHMARK(BM_Callback)->Arg(1024)->Arg(16 * 1024)->Arg(256 * 1024)->Arg(2097380);
BENCHMARK(BM_MemcpyPost)->Arg(1024)->Arg(16 * 1024)->Arg(256 * 1024)->Arg(2097380);
BENCHMARK(BM_MemcpyPostRotating)->Arg(1024)->Arg(16 * 1024)->Arg(256 * 1024)->Arg(2097380);
BENCHMARK(BM_Dispatch)->ArgsProduct({benchmark::CreateDenseRange(0, 10, 1), {0, 1}});

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QObject sink;
    g_sink = &sink;
    benchmark::Initialize(&argc, argv);
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* size : {"1024", "16384", "262144", "2097380"})
    {
        const auto cb = g_ns.find(std::string("BM_Callback/") + size);
        const auto floor = g_ns.find(std::string("BM_MemcpyPost/") + size);
        const auto rotating = g_ns.find(std::string("BM_MemcpyPostRotating/") + size);
        if (cb == g_ns.end() || floor == g_ns.end() || rotating == g_ns.end())
            continue;
        std::cout << "callback / (memcpy + post), " << size << " bytes: " << cb->second / floor->second
                  << "; against 30 rotating slots: " << cb->second / rotating->second << "\n";
    }
    benchmark::Shutdown();
    return 0;
}
