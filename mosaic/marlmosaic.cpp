// marlmosaic: the seabed mosaic and the depth grid of ".sqv" and ".xtf" recordings, as GeoTIFF.
#include "mosaic/MosaicTool.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv)
{
    // A full disk or a file size limit is a failed write to tell, not a signal to die of.
    std::signal(SIGXFSZ, SIG_IGN);
    QCoreApplication app(argc, argv);
    std::vector<std::string> args(argv + 1, argv + argc);
    mosaictool::Options options;
    std::string error;
    bool help = false;
    int progress = 0; // 1 always, -1 never, 0 on a terminal
    if (!mosaictool::Parse(args, options, error, help, progress))
    {
        std::fprintf(stderr, "marlmosaic: %s\n%s", error.c_str(), mosaictool::Usage);
        return int(mosaictool::Exit::Nothing);
    }
    if (help)
    {
        std::printf("%s%s", mosaictool::Usage, mosaictool::Help);
        return 0;
    }
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    int shown = -1;
    bool shownAny = false;
    if (progress > 0 || (progress == 0 && terminal))
        options.progress = [&](double done)
        {
            const int percent = int(done * 100.0 + 1e-9);
            const int step = terminal ? percent : percent / 10 * 10;
            if (step == shown)
                return;
            shown = step;
            shownAny = true;
            if (terminal)
            {
                constexpr int Width = 40;
                const int filled = step * Width / 100;
                std::fprintf(stderr, "\rmarlmosaic [%.*s%*s] %3d %%", filled,
                             "########################################", Width - filled, "", step);
            }
            else
                std::fprintf(stderr, "marlmosaic: %d %%\n", step);
            std::fflush(stderr);
        };

    const mosaictool::Result r = mosaictool::Run(options);
    if (shownAny && terminal)
        std::fprintf(stderr, "\n");
    for (const std::string& line : r.summary)
        std::printf("%s\n", line.c_str());
    for (const std::string& line : r.messages)
        std::fprintf(stderr, "marlmosaic: %s\n", line.c_str());
    return int(r.exit);
}
