// marlmosaic on plcsim recordings of 10 minutes and of an hour: pings laid a second and the program's
// peak memory, which must not grow with the recording's length. Each recording is made once (into
// MARL_BENCH_DIR, or the temporary folder) and mosaicked three times, with the default budget of tiles in
// memory (64 MB) and a small one (16 MB); the best run is reported.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
struct Run
{
    // Stays -1 when the pipe cannot be made or a signal ends the child, so a caller's test against
    // 0 catches both.
    int code = -1;
    double seconds = 0;
    // In kilobytes, as Linux fills ru_maxrss; the table divides by 1024 for MB.
    long peakKb = 0;
    std::string out;
};

// Runs argv, its standard output kept; wall time and peak resident memory from the kernel.
Run Start(const char* const* argv)
{
    Run r;
    int pipefd[2];
    if (::pipe(pipefd) != 0)
        return r;
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::dup2(pipefd[1], STDOUT_FILENO);
        ::close(pipefd[0]);
        ::execv(argv[0], const_cast<char* const*>(argv));
        ::_exit(127);
    }
    ::close(pipefd[1]);
    // Read to end of file before waiting: a child that fills the pipe would block on its write
    // while the parent waited for it to exit. The end comes only because the parent has closed its
    // own write end.
    char buf[4096];
    ssize_t n;
    while ((n = ::read(pipefd[0], buf, sizeof buf)) > 0)
        r.out.append(buf, size_t(n));
    ::close(pipefd[0]);
    int status = 0;
    // wait4 gives the usage of this one child, so an earlier, larger run cannot raise the peak of
    // a later one.
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // A failed execv shows up here as 127, the child's own exit code.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.peakKb = usage.ru_maxrss;
    return r;
}
} // namespace

int main()
{
    const char* dir = std::getenv("MARL_BENCH_DIR");
    const std::string folder = dir ? dir : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    const std::string plcsim = MARL_BINARY_DIR "/plcsim/plcsim", tool = MARL_BINARY_DIR "/marlmosaic";
    std::printf("| recording | size | --memory | pings laid | best run | pings/s | peak memory |\n"
                "|---|---|---|---|---|---|---|\n");
    for (const char* memory : {"64", "16"})
        for (int minutes : {10, 60})
        {
            const std::string sqv = folder + "/marlmosaic-bench-" + std::to_string(minutes) + ".sqv";
            const std::string tif = folder + "/marlmosaic-bench-" + std::to_string(minutes) + ".tif";
            const std::string seconds = std::to_string(minutes * 60);
            // The array only borrows the strings' characters, so they must outlive Start; execv
            // needs the closing null.
            const char* record[] = {plcsim.c_str(), "--record", sqv.c_str(), "--seconds", seconds.c_str(),
                                    "--no-alarms",  "--seed",   "1",         nullptr};
            // A readable file is used as it stands, so the 16 MB round takes the recordings of the
            // 64 MB round.
            if (::access(sqv.c_str(), R_OK) != 0 && Start(record).code != 0)
            {
                std::fprintf(stderr, "plcsim could not record %s\n", sqv.c_str());
                return 1;
            }
            Run best;
            for (int k = 0; k < 3; ++k)
            {
                const char* mosaic[] = {tool.c_str(), "--force",   "--quiet",   "--memory",
                                        memory,       sqv.c_str(), tif.c_str(), nullptr};
                const Run r = Start(mosaic);
                if (r.code != 0)
                {
                    std::fprintf(stderr, "marlmosaic failed (%d): %s\n", r.code, r.out.c_str());
                    return 1;
                }
                // The first run is always taken, since no time would beat the initial 0 seconds.
                // Output and peak memory are those of the fastest run, not the highest peak of the
                // three.
                if (k == 0 || r.seconds < best.seconds)
                    best = r;
            }
            unsigned long long laid = 0;
            // The count stands between the last ": " before this phrase and the phrase itself: "x:
            // 36000 pings laid" gives 36000. Without the phrase the row shows 0.
            const size_t at = best.out.find("pings laid");
            if (at != std::string::npos)
            {
                const size_t colon = best.out.rfind(": ", at);
                laid = std::strtoull(best.out.c_str() + colon + 2, nullptr, 10);
            }
            FILE* f = std::fopen(sqv.c_str(), "rb");
            long long bytes = 0;
            if (f)
            {
                std::fseek(f, 0, SEEK_END);
                bytes = std::ftell(f);
                std::fclose(f);
            }
            std::printf("| %d min | %.2f GB | %s | %llu | %.2f s | %.0f | %.1f MB |\n", minutes,
                        double(bytes) / 1e9, memory, laid, best.seconds, double(laid) / best.seconds,
                        double(best.peakKb) / 1024.0);
            // Shows each row as soon as it is measured, even when the output goes to a file.
            std::fflush(stdout);
            std::remove(tif.c_str());
            std::remove((folder + "/marlmosaic-bench-" + std::to_string(minutes) + "-depth.tif").c_str());
        }
    return 0;
}
