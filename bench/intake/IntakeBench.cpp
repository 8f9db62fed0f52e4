// The record road's two costs. The callback (lock, copy into the queue, post) against its floor, a memcpy
// of the same record plus one event post, alone and in a burst; and the dispatch of one record of each type,
// with no targets at all and with a display manager whose ten slots are empty. The ratios are printed at the
// end of the run.
#include "intake/RecordIntake.h"
#include "netutils/QvProtocol.h"
#include "netutils/QvRecord.h"
#include "platform/AppMessage.h"
#include "platform/Clock.h"
#include "platform/MessageBoxService.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <chrono>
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

// Timed alone with the steady clock, so that what the GUI thread does between two records stays off
// the clock.
template <typename F> double Seconds(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

CRecordIntake& Intake()
{
    static CRecordIntake intake(g_boxes, g_clock);
    return intake;
}

// The callback while the GUI thread keeps up: each record is taken off the queue (off the clock) before
// the next comes, as it is at the PLC's rates.
void BM_Callback(benchmark::State& state)
{
    CRecordIntake& intake = Intake();
    auto record = RecordOfSize(size_t(state.range(0)));
    int64_t i = 0;
    for (auto _ : state)
    {
        state.SetIterationTime(Seconds(
            [&] { CRecordIntake::DataCallback(&intake, record.data(), (unsigned long)record.size()); }));
        intake.OnDataReady();
        Drain(state, i++, &intake);
    }
    Bytes(state);
}

// The callback within a burst: Burst records in a row, as a busy link's reads bring them, then the GUI
// thread takes them all. The queue spreads them over its ring, so they leave the cache.
constexpr int Burst = 16;
void BM_CallbackBurst(benchmark::State& state)
{
    CRecordIntake& intake = Intake();
    auto record = RecordOfSize(size_t(state.range(0)));
    int64_t i = 0;
    for (auto _ : state)
    {
        state.SetIterationTime(Seconds(
            [&]
            {
                for (int b = 0; b < Burst; ++b)
                    CRecordIntake::DataCallback(&intake, record.data(), (unsigned long)record.size());
            }));
        for (int b = 0; b < Burst; ++b)
            intake.OnDataReady();
        Drain(state, i++, &intake);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * Burst);
    state.counters["lost"] = double(intake.DataLost());
}

// What the GUI thread does with a record between two callbacks, for the floors: the copy into a work
// buffer and the decoder's checksum, so the cache is left as the intake's dispatch leaves it.
void TakeAsTheIntakeDoes(const unsigned char* bytes, size_t length)
{
    static std::unique_ptr<unsigned char[]> work(new unsigned char[CRecordIntake::SlotSize]);
    std::memcpy(work.get(), bytes, length);
    benchmark::DoNotOptimize(CQvProtocol::Check(work.get(), length));
}

void BM_MemcpyPost(benchmark::State& state)
{
    static std::unique_ptr<unsigned char[]> slot(new unsigned char[CRecordIntake::SlotSize]);
    auto record = RecordOfSize(size_t(state.range(0)));
    int64_t i = 0;
    for (auto _ : state)
    {
        state.SetIterationTime(Seconds(
            [&]
            {
                std::memcpy(slot.get(), record.data(), record.size());
                benchmark::DoNotOptimize(slot.get());
                PostAppMessage(g_sink, AppMsg::DataReady);
            }));
        TakeAsTheIntakeDoes(slot.get(), record.size());
        Drain(state, i++);
    }
    Bytes(state);
}

// The same floor for a burst: the records copied one after the other into one large block.
void BM_MemcpyPostBurst(benchmark::State& state)
{
    static std::unique_ptr<unsigned char[]> block(new unsigned char[size_t(CRecordIntake::SlotSize) * Burst]);
    auto record = RecordOfSize(size_t(state.range(0)));
    int64_t i = 0;
    for (auto _ : state)
    {
        state.SetIterationTime(Seconds(
            [&]
            {
                for (int b = 0; b < Burst; ++b)
                {
                    unsigned char* to = block.get() + size_t(b) * record.size();
                    std::memcpy(to, record.data(), record.size());
                    benchmark::DoNotOptimize(to);
                    PostAppMessage(g_sink, AppMsg::DataReady);
                }
            }));
        for (int b = 0; b < Burst; ++b)
            TakeAsTheIntakeDoes(block.get() + size_t(b) * record.size(), record.size());
        Drain(state, i++);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * Burst);
}

// The sinks of a program whose display slots hold no window: nobody subscribed.
CRecordSinks& EmptyDisplays()
{
    static CRecordSinks sinks;
    return sinks;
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
        s.push_back({"7000 settings", QvBuildSonarSettings(7, {}, QvSonarSettings{50.0f, 1500.0f}), false});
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
    to.sinks = state.range(1) ? &EmptyDisplays() : nullptr;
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

// The side-scan ping and the imagery record as the live link hands them over: checked whole by the
// client's framer, so the dispatch does not work out their CRC again.
void BM_DispatchFromTheLink(benchmark::State& state)
{
    const Sample& sample = Samples()[size_t(state.range(0))];
    CRecordIntake& intake = Intake();
    CRecordIntake::Receivers to;
    to.sinks = &EmptyDisplays();
    intake.SetReceivers(to);
    auto record = sample.record;
    int64_t i = 0;
    for (auto _ : state)
    {
        Drain(state, i++, &intake);
        CRecordIntake::LinkDataCallback(&intake, record.data(), (unsigned long)record.size());
        intake.OnDataReady();
    }
    state.SetLabel(std::string(sample.name) + ", from the link, empty display slots");
    state.SetBytesProcessed(state.iterations() * int64_t(record.size()));
}

class CRatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // With repetitions the median stands for the benchmark; a single run stands for itself.
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !g_ns.count(r.run_name.str()))
                g_ns[r.run_name.str()] = r.GetAdjustedRealTime();
            else if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                g_ns[r.run_name.str()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};
} // namespace

BENCHMARK(BM_Callback)->Arg(1024)->Arg(16 * 1024)->Arg(256 * 1024)->Arg(2097380)->UseManualTime();
BENCHMARK(BM_MemcpyPost)->Arg(1024)->Arg(16 * 1024)->Arg(256 * 1024)->Arg(2097380)->UseManualTime();
BENCHMARK(BM_CallbackBurst)->Arg(1024)->Arg(16 * 1024)->Arg(256 * 1024)->Arg(2097380)->UseManualTime();
BENCHMARK(BM_MemcpyPostBurst)->Arg(1024)->Arg(16 * 1024)->Arg(256 * 1024)->Arg(2097380)->UseManualTime();
BENCHMARK(BM_Dispatch)->ArgsProduct({benchmark::CreateDenseRange(0, 10, 1), {0, 1}});
BENCHMARK(BM_DispatchFromTheLink)->Arg(0)->Arg(7);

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
        const auto find = [&](const char* name)
        {
            const auto it = g_ns.find(std::string(name) + "/" + size + "/manual_time");
            return it == g_ns.end() ? 0.0 : it->second;
        };
        const double cb = find("BM_Callback"), floor = find("BM_MemcpyPost");
        const double burst = find("BM_CallbackBurst"), burstFloor = find("BM_MemcpyPostBurst");
        if (cb > 0 && floor > 0)
            std::cout << "callback / (memcpy + post), " << size << " bytes: " << cb / floor;
        if (burst > 0 && burstFloor > 0)
            std::cout << "; in a burst of " << Burst << ": " << burst / burstFloor;
        std::cout << "\n";
    }
    benchmark::Shutdown();
    return 0;
}
