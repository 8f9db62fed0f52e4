// sqv2xtf: turns a ".sqv" recording into an XTF file that side-scan programs read.
#include "plcsim/SqvToXtf.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace
{
// Command-line front end of the converter: it sorts the arguments into flags and two paths, fills
// an Options, and makes a single call to sqv2xtf::Convert. While that call runs, a callback may
// draw progress on standard error. The Result then decides what is printed and which exit status
// is returned.
const char Usage[] = "usage: sqv2xtf [--force] [--scale] [--progress|--quiet] IN.sqv OUT.xtf\n";

// Files below this size go by too fast for a progress line to help.
constexpr uint64_t ProgressFrom = 32ull << 20;
} // namespace

int main(int argc, char** argv)
{
    bool force = false;
    bool scale = false;
    // --progress and --quiet write the same variable, so the later one on the command line wins.
    int progress = 0; // 0 for long files, 1 always, -1 never
    const char* paths[2] = {nullptr, nullptr};
    int count = 0;
    for (int i = 1; i < argc; ++i)
    {
        const char* a = argv[i];
        if (!std::strcmp(a, "-f") || !std::strcmp(a, "--force"))
            force = true;
        else if (!std::strcmp(a, "--scale"))
            scale = true;
        else if (!std::strcmp(a, "--progress"))
            progress = 1;
        else if (!std::strcmp(a, "-q") || !std::strcmp(a, "--quiet"))
            progress = -1;
        else if (!std::strcmp(a, "-h") || !std::strcmp(a, "--help"))
        {
            std::printf("%s"
                        "  writes every side-scan ping (HF on channels 0 and 1, LF on 2 and 3) and every\n"
                        "  sub-bottom ping (channel 4) of IN as an XTF sonar packet, with the navigation\n"
                        "  interpolated to the ping's time; an existing OUT is kept unless --force.\n"
                        "  Samples are written as recorded, the weighting exponent in each channel header;\n"
                        "  --scale brings each channel's pings to its lowest exponent instead.\n"
                        "  --progress shows progress on standard error for any file (by default only for\n"
                        "  files of 32 MB and more), --quiet never.\n"
                        "  exit status: 0 done; 1 IN is damaged (what comes before the damage is written);\n"
                        "  2 nothing written\n",
                        Usage);
            return 0;
        }
        else if (a[0] == '-' && a[1] != '\0')
        {
            std::fprintf(stderr, "sqv2xtf: unknown option %s\n%s", a, Usage);
            return 2;
        }
        else if (count < 2)
            paths[count++] = a;
        else
        {
            std::fprintf(stderr, "sqv2xtf: one recording at a time\n%s", Usage);
            return 2;
        }
    }
    // A third path has already returned above, so this catches none or one.
    if (count != 2)
    {
        std::fprintf(stderr, "%s", Usage);
        return 2;
    }

    sqv2xtf::Options options;
    options.overwrite = force;
    options.scale = scale;
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    // Starts at -1, which no percentage equals, so that 0 % is shown too.
    int shown = -1;
    bool shownAny = false;
    // With --quiet the callback stays unset. It captures locals by reference, which holds because
    // Convert is called in this same scope.
    if (progress >= 0)
        options.progress = [&](uint64_t done, uint64_t total)
        {
            // A zero total would divide by zero below. Automatic mode compares half the total with
            // the threshold, so it starts at a total of 67108864, twice 32 MiB; --progress skips
            // that test.
            if (total == 0 || (progress == 0 && total / 2 < ProgressFrom))
                return;
            const int percent = int(done * 100 / total);
            // A terminal gets one line rewritten; a log gets a line every tenth.
            const int step = terminal ? percent : percent / 10 * 10;
            if (step == shown)
                return;
            shown = step;
            shownAny = true;
            // The carriage return redraws the line in place, and the fixed width of %3d makes each
            // number cover the last one.
            std::fprintf(stderr, terminal ? "\rsqv2xtf: %3d %%" : "sqv2xtf: %d %%\n", step);
            std::fflush(stderr);
        };

    const sqv2xtf::Result r = sqv2xtf::Convert(paths[0], paths[1], options);
    // The redrawn line has no newline of its own; without this one the next message would land on
    // it.
    if (shownAny && terminal)
        std::fprintf(stderr, "\n");
    using sqv2xtf::Outcome;
    // Damaged input still yields an output file, so its counts are printed as well, followed by
    // the reason on standard error and status 1.
    if (r.outcome == Outcome::Done || r.outcome == Outcome::DamagedInput)
        std::printf(
            "%s: %llu HF pings, %llu LF pings, %llu sub-bottom pings, %llu navigation records\n", paths[1],
            static_cast<unsigned long long>(r.hfPings), static_cast<unsigned long long>(r.lfPings),
            static_cast<unsigned long long>(r.subBottomPings), static_cast<unsigned long long>(r.fixes));
    if (r.outcome == Outcome::Done)
        return 0;
    std::fprintf(stderr, "sqv2xtf: %s\n", r.message.c_str());
    return r.outcome == Outcome::DamagedInput ? 1 : 2;
}
