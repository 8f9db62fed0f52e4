// plcsim at speed: the records per PLC second it delivers on every stream, with every stream subscribed, at
// a given --rate, against the nominal rates; its CPU; and how long a Version round trip takes meanwhile.
// Each run starts the real program (optionally pinned with taskset), connects the real client and counts
// what arrives for a fixed wall time after a warm-up.
//
//   bench_plcsim_rates [--plcsim=PATH] [--cpus=0-3] [--seconds=10] [benchmark flags]
#include "remotemarl/MarlRemoteClient.h"

#include "netutils/QvProtocol.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Handed to posix_spawn, so the child gets this process's environment.
extern char** environ;

namespace
{
std::string g_plcsim = std::string(MARL_BINARY_DIR) + "/plcsim/plcsim";
std::string g_cpus; // empty: not pinned
double g_seconds = 10.0;

// Every stream a console can subscribe, with its nominal records per PLC second.
struct Stream
{
    const char* name;
    uint32_t device, type;
    // The divisor for worst_share, so it must not be zero. For hf it is 1500 / 100 / 1.02 = 14.71,
    // for lf 1500 / 150 / 1.02 = 9.80.
    double nominal;
};
// Side-scans: one ping per two-way travel of the range plus 2 %; the rest as docs/protocol.md gives them.
const std::array<Stream, 8> Streams = {{
    {"hf", 11002, 3000, 1500.0 / (2.0 * 50.0) / 1.02},
    {"lf", 11001, 3000, 1500.0 / (2.0 * 75.0) / 1.02},
    {"sbp", 11000, 3001, 4.0},
    {"nav", 11004, 3100, 10.0},
    {"mb7000", 11003, 7000, 4.0},
    {"mb7004", 11003, 7004, 4.0},
    {"mb7006", 11003, 7006, 4.0},
    {"mb7011", 11003, 7011, 4.0},
}};

// Shared between the client's callbacks and the benchmark loop, which blocks in WaitVersions until
// a callback raises the count. The callbacks therefore have to come from another thread: the
// stream counts are atomic and the version count is guarded by the mutex.
class CCounter
{
public:
    // The client takes plain function pointers, so the context given to Connect has to be the
    // CCounter itself.
    static void OnData(void* c, unsigned char* b, unsigned long n) { static_cast<CCounter*>(c)->Data(b, n); }
    static void OnStatus(void* c, unsigned char* b, unsigned long n)
    {
        static_cast<CCounter*>(c)->Status(b, n);
    }

    void Data(const unsigned char* b, unsigned long n)
    {
        if (n < QV_MIN_RECORD)
            return;
        // Device and type are needed together: 3000 comes from two devices, and device 11003 sends
        // four types. A record that matches no stream is not counted.
        const uint32_t type = QvGetU32(b + 32), device = QvGetU32(b + 36);
        for (size_t i = 0; i < Streams.size(); ++i)
            if (Streams[i].device == device && Streams[i].type == type)
                m_counts[i].fetch_add(1, std::memory_order_relaxed);
    }
    void Status(const unsigned char* b, unsigned long n)
    {
        // A version report: type 11002, message type 0, code 0.
        if (n >= QV_MIN_RECORD + 16 && QvGetU32(b + 32) == 11002 && QvGetU32(b + 48) == 0 &&
            QvGetU32(b + 56) == 0)
        {
            // Raised under the mutex, so the change cannot fall between a waiter's test of the
            // count and its going to sleep.
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_versions;
            m_changed.notify_all();
        }
    }
    // The counts are never reset; a rate comes from the difference of two snapshots. Each count is
    // loaded on its own, so a snapshot is not one instant across the streams.
    std::array<uint64_t, Streams.size()> Counts() const
    {
        std::array<uint64_t, Streams.size()> out{};
        for (size_t i = 0; i < Streams.size(); ++i)
            out[i] = m_counts[i].load();
        return out;
    }
    uint64_t Versions()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_versions;
    }
    // Waits for the running total to reach n, and returns false on timeout. The total is tested
    // before sleeping, so a report that came before this call still counts.
    bool WaitVersions(uint64_t n, std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_versions >= n; });
    }

private:
    std::array<std::atomic<uint64_t>, Streams.size()> m_counts{};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    uint64_t m_versions = 0;
};

// The program under test, its standard output on a pipe and its standard error in a file.
class CPlc
{
public:
    // Returns once the program has printed its run list or its output has ended. If anything fails
    // on the way the port stays 0, which is how the caller learns of it.
    CPlc(double rate, const std::filesystem::path& dir) : m_err(dir / "stderr.txt")
    {
        std::vector<std::string> args;
        if (!g_cpus.empty())
            args = {"/usr/bin/taskset", "-c", g_cpus};
        char rateText[32];
        std::snprintf(rateText, sizeof rateText, "%g", rate);
        // Port 0 is passed here, and the port really in use is read from the program's output
        // below.
        for (const std::string& a : {g_plcsim, std::string("--port"), std::string("0"),
                                     std::string("--no-alarms"), std::string("--rate"), std::string(rateText),
                                     std::string("--data-root"), (dir / "root").string()})
            args.push_back(a);
        int out[2];
        if (::pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, m_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        // The pointers lead into the strings of args, which must stay unchanged until posix_spawn
        // has returned.
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // The pid is set back to -1 on failure, so that the destructor has nothing to signal or
        // wait for.
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        // taskset runs plcsim in its own process, so the pid is plcsim's.
        std::string text;
        char buffer[512];
        // The text is gathered across reads, as the marker may be split between two of them. With
        // the parent's write end closed above, a child that exits early ends the loop; otherwise
        // read would block for good.
        while (text.find("run list") == std::string::npos)
        {
            const ssize_t n = ::read(out[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            text.append(buffer, static_cast<size_t>(n));
        }
        ::close(out[0]);
        const size_t at = text.find("127.0.0.1:");
        if (at != std::string::npos)
            m_port = static_cast<unsigned>(std::strtoul(text.c_str() + at + 10, nullptr, 10));
    }
    ~CPlc()
    {
        // The guard matters: kill with pid -1 would signal every process this user may signal. The
        // wait reaps the child, so the next rate starts with this one gone.
        if (m_pid > 0)
        {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
    }
    unsigned Port() const { return m_port; }
    // User plus system CPU seconds so far.
    double CpuSeconds() const
    {
        std::ifstream stat("/proc/" + std::to_string(m_pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        // The program name stands in parentheses and may itself hold spaces or brackets, so fields
        // are counted only from the last closing one. The first field after it is number 3.
        const size_t close = line.rfind(')');
        if (close == std::string::npos)
            return 0.0;
        std::istringstream fields(line.substr(close + 2));
        std::string f;
        unsigned long long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && fields >> f; ++i)
        {
            if (i == 14)
                utime = std::stoull(f);
            if (i == 15)
                stime = std::stoull(f);
        }
        // Both times are in clock ticks: at 100 ticks per second, 150 + 100 ticks are 2.5 s.
        return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    std::string Errors() const
    {
        std::ifstream in(m_err);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    pid_t m_pid = -1;
    unsigned m_port = 0;
    std::filesystem::path m_err;
};

// Picks the nearest rank, without interpolation: of 100 values, p = 0.99 gives 98.01 + 0.5, cut to
// index 98, and p = 1 the last. An empty list gives 0, so a zero latency has to be read together
// with version_lost.
double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
}

void BM_PlcsimAllStreams(benchmark::State& state)
{
    const double rate = static_cast<double>(state.range(0));
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bench-plcsim-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    for (auto _ : state)
    {
        // The order of plc, counter and client matters: they are destroyed in reverse, so the
        // client is gone before the counter its callbacks point to, and the program is stopped
        // last.
        CPlc plc(rate, dir);
        if (plc.Port() == 0)
        {
            state.SkipWithError("plcsim did not start");
            break;
        }
        CCounter counter;
        CMarlRemoteClient client;
        if (!client.Connect(&CCounter::OnStatus, &counter, &CCounter::OnData, &counter, "127.0.0.1",
                            plc.Port()))
        {
            state.SkipWithError("no link to plcsim");
            break;
        }
        for (const Stream& s : Streams)
            client.Subscribe(static_cast<int>(s.device), s.type);
        std::this_thread::sleep_for(std::chrono::seconds(2)); // warm-up

        const auto counts0 = counter.Counts();
        const double cpu0 = plc.CpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        const auto end = start + std::chrono::duration<double>(g_seconds);
        std::vector<double> rtt;
        uint64_t lost = 0;
        while (std::chrono::steady_clock::now() < end)
        {
            // Read before the request is sent; read afterwards, it could already include a quick
            // reply, and the wait would then be for one more.
            const uint64_t want = counter.Versions() + 1;
            const auto t0 = std::chrono::steady_clock::now();
            client.Version();
            if (counter.WaitVersions(want, std::chrono::milliseconds(2000)))
                rtt.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            else
                ++lost;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // Measured rather than taken from g_seconds, as the last round trip may run past the end
        // by its timeout and the pause.
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const auto counts1 = counter.Counts();
        const double cpu1 = plc.CpuSeconds();
        client.Disconnect();
        state.SetIterationTime(wall);

        // PLC time runs rate times as fast: 10 s of wall time at rate 20 are 200 PLC seconds, in
        // which nav at its nominal 10 brings 2000 records.
        const double plcSeconds = wall * rate;
        double worst = 1e9;
        for (size_t i = 0; i < Streams.size(); ++i)
        {
            const double perPlcSecond = static_cast<double>(counts1[i] - counts0[i]) / plcSeconds;
            state.counters[Streams[i].name] = perPlcSecond;
            worst = std::min(worst, perPlcSecond / Streams[i].nominal);
        }
        state.counters["worst_share"] = worst; // the stream furthest below its nominal rate
        // 1.0 is one core fully busy; several threads can take it higher.
        state.counters["cpu_cores"] = (cpu1 - cpu0) / wall;
        state.counters["version_ms_p50"] = Percentile(rtt, 0.5);
        state.counters["version_ms_p99"] = Percentile(rtt, 0.99);
        state.counters["version_ms_max"] = Percentile(rtt, 1.0);
        state.counters["version_lost"] = static_cast<double>(lost);
        const std::string errors = plc.Errors();
        if (!errors.empty())
            std::fprintf(stderr, "[--rate %g] %s", rate, errors.c_str());
    }
    std::filesystem::remove_all(dir);
}
// One iteration is a whole measured run, so the count is fixed at 1 and the library does not
// repeat it to gather time.
BENCHMARK(BM_PlcsimAllStreams)->Arg(1)->Arg(5)->Arg(20)->Arg(50)->Arg(100)->Iterations(1)->UseManualTime();
} // namespace

int main(int argc, char** argv)
{
    // Takes the benchmark flags out of argv first, so the loop below sees just what is left and
    // can refuse an unknown option.
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        // rfind from position 0 is a prefix test, and each number cut off is the length of its
        // prefix. For --seconds, text that is no number reads as 0 and is raised to 1.
        if (a.rfind("--plcsim=", 0) == 0)
            g_plcsim = a.substr(9);
        else if (a.rfind("--cpus=", 0) == 0)
            g_cpus = a.substr(7);
        else if (a.rfind("--seconds=", 0) == 0)
            g_seconds = std::max(1.0, std::atof(a.c_str() + 10));
        else
        {
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
            return 2;
        }
    }
    std::printf("nominal records per PLC second:");
    for (const Stream& s : Streams)
        std::printf(" %s %.2f", s.name, s.nominal);
    std::printf("\nplcsim %s%s%s, %g s per rate\n", g_plcsim.c_str(),
                g_cpus.empty() ? "" : " pinned to cpus ", g_cpus.c_str(), g_seconds);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
