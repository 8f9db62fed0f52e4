// The sensors made side by side: the same records as one after the other, a live stream that cannot keep
// up stays in time and says so, again when it is still or again behind later, and a record renumbered for
// its console still checks.
#include "plcsim/StreamWorker.h"
#include "netutils/QvProtocol.h"
#include "netutils/QvRecord.h"
#include "plcsim/EdgeTechSonar.h"
#include "plcsim/Faults.h"
#include "plcsim/Recorder.h"
#include "plcsim/Scene.h"
#include "plcsim/Vehicle.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;
using namespace plcsim;
using namespace std::chrono_literals;

namespace
{
// A file that cannot be opened reads as empty, and two empty results compare equal, so the
// recording test asserts that both runs were ok before it compares their bytes.
std::vector<unsigned char> Bytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A sensor that takes longer to make a record than its interval allows.
class CSlowSource : public IStreamSource
{
public:
    const char* Name() const override { return "slow"; }
    const char* Unit() const override { return "pings"; }
    double Interval() const override { return 0.001; }
    void Make(double t, std::vector<MadeRecord>& out) override
    {
        // One record takes at least 4 ms against an interval of 1 ms, so at most 250 of the 1000
        // due each second can be made.
        std::this_thread::sleep_for(4ms);
        out.push_back({t, 0, 1, 2, std::vector<unsigned char>(8)});
    }
};
} // namespace

TEST(StreamWorkers, SideScanPartsMadeAtOnceGiveTheSamePingsAsOneAfterTheOther)
{
    CScene scene(1);
    CVehicle vehicle(scene);
    const SideScanModel lf{25.0, 500.0, 75.0, 12.0, 50.0, 0.003, 15.0, 0.15, 0.35}; // blends along the track
    CSideScanSonar serial(scene, 11001, lf, {"LF_120kHz_FM_8ms.spf"}, 9);
    // Built with the same arguments as the serial sonar, so a difference in the records can only
    // come from how the parts are run.
    CSideScanSonar parallel(scene, 11001, lf, {"LF_120kHz_FM_8ms.spf"}, 9);
    CTeam team(1);
    // The callback holds the team by reference, so the parallel sonar must not ping once the team
    // is gone.
    parallel.RunPartsWith([&](const std::vector<std::function<void()>>& jobs) { team.Run(jobs); });
    for (int i = 0; i < 30; ++i)
    {
        const VehicleState v = vehicle.At(20.0 + 0.1 * i);
        ASSERT_EQ(serial.PingRecord(v, {}, 0), parallel.PingRecord(v, {}, 0)) << "ping " << i;
    }
}

TEST(StreamWorkers, ARecordingIsTheSameEveryTime)
{
    const fs::path dir = fs::path(testenv::Folder().toStdString()) / "recordings";
    fs::create_directories(dir);
    SimConfig config;
    config.dataRoot = dir / "root";
    // A fixed start time keeps the wall clock of the run out of the configuration both recordings
    // share.
    config.startUnix = 1'800'000'000.0;
    config.faults = true;
    const RecordResult a = RecordFile(config, (dir / "a.sqv").string(), 3.0);
    const RecordResult b = RecordFile(config, (dir / "b.sqv").string(), 3.0);
    ASSERT_TRUE(a.ok && b.ok);
    EXPECT_GT(a.records, 100u);
    const auto bytes = Bytes(dir / "a.sqv");
    EXPECT_EQ(bytes, Bytes(dir / "b.sqv"));
    // One count for the file, in writing order, up to the one record broken on purpose near the end.
    size_t at = 0;
    uint32_t expected = 1;
    // The walk ends at the first record that fails its check or when less than a header is left.
    // Each step adds the length at offset 8, which counts from the record's first byte; the
    // running count sits at offset 16.
    while (at + QV_HEADER_SIZE <= bytes.size() &&
           CQvProtocol::Check(&bytes[at], bytes.size() - at) == QvCheck::Ok)
    {
        ASSERT_EQ(QvGetU32(&bytes[at + 16]), expected) << "at byte " << at;
        ++expected;
        at += QvGetU32(&bytes[at + 8]);
    }
    // The count starts at 1, so this needs at least 100 good records and fails if the walk stopped
    // early.
    EXPECT_GT(expected, 100u);
    fs::remove_all(dir);
}

TEST(StreamWorkers, ALiveStreamThatCannotKeepUpStaysInTimeAndSaysSoAgainLater)
{
    CSlowSource source;
    CStreamWorker worker(0, source, 0.0, StreamPace{0.05, 0.4, 0.5});
    const auto start = std::chrono::steady_clock::now();
    auto clock = [start]
    { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    std::mutex mutex;
    std::vector<std::string> lines;
    std::atomic<int> wakes{0};
    worker.Live(
        clock, 1.0, [&] { ++wakes; },
        [&](const std::string& line)
        {
            std::lock_guard<std::mutex> lock(mutex);
            lines.push_back(line);
        });
    std::vector<MadeRecord> made;
    double worstLag = 0.0;
    while (clock() < 2.0)
    {
        std::this_thread::sleep_for(20ms);
        const size_t before = made.size();
        worker.Take(made);
        const double now = clock();
        for (size_t i = before; i < made.size(); ++i)
            worstLag = std::max(worstLag, now - made[i].t);
    }
    ASSERT_GT(made.size(), 20u);
    EXPECT_GT(wakes.load(), 0);
    for (size_t i = 1; i < made.size(); ++i)
        ASSERT_GT(made[i].t, made[i - 1].t);
    // It makes a quarter at most of its thousand a second, yet what it makes stays near the clock.
    EXPECT_LT(made.size(), 2000u * 4 / 10);
    EXPECT_LT(worstLag, 0.5) << "the stream fell ever further behind instead of skipping";
    // Told after its first account, and again once the quiet time had passed and it was still behind;
    // no more often (accounts of 0.4 s and quiet times of 0.5 s fit at most three times into 2 s).
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_LE(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("plcsim: slow fell behind at --rate 1 and skipped ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("of its 1000.0 pings a PLC second"), std::string::npos) << lines[0];
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].rfind("plcsim: slow fell behind again at --rate 1 and skipped ", 0), 0u)
            << lines[i];
}

TEST(StreamWorkers, ARenumberedRecordChecksAsIfBuiltSoAndADamagedOneStaysDamaged)
{
    QvSideScanPing ping;
    ping.port.assign(3000, 77);
    ping.starboard.assign(3000, 99);
    for (uint32_t to : {1u, 2u, 0xFFFFFFFFu, 123456u})
    {
        auto record = QvBuildSideScan(11002, {}, ping, 5);
        Restamp(record, to);
        // Comparing whole records shows that the checksum follows the new number and that no other
        // byte changes.
        EXPECT_EQ(record, QvBuildSideScan(11002, {}, ping, to)) << to;
    }
    auto broken = QvBuildStatus(0, {}, 0, 0, 2, "text", 5);
    broken[QV_HEADER_SIZE + 17] ^= 0x40;
    // Restamping must not compute a fresh checksum over the damaged payload, or the flipped bit
    // would then pass the check.
    Restamp(broken, 6);
    EXPECT_EQ(QvGetU32(&broken[16]), 6u);
    EXPECT_EQ(CQvProtocol::Check(broken.data(), broken.size()), QvCheck::BadCrc);
}
