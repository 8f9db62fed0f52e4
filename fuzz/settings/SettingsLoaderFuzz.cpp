// Any bytes in the settings file's place, through the settings store's loader and then the one rule for a
// window's stored place (displays/WindowPlace), for every place the file keeps, on a few screen layouts and
// window sizes, without making the console. Whatever the file holds, each place lands on a screen and no
// larger than it (or than the window's minimum), a place the rule gave is kept as it is the next time, and
// the record saved and loaded again is the record loaded.
#include "FuzzEntry.h"
#include "FuzzTemp.h"

#include "displays/WindowPlace.h"
#include "platform/ProgramFolder.h"
#include "settings/DryEndConfig.h"

#include <QList>
#include <QRect>
#include <QSize>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// The available areas of a few desks: one screen under a panel, two of other sizes side by side, one to
// the left of and above the main one, and two stacked.
const QList<QList<QRect>> Layouts = {
    {QRect(0, 27, 1920, 1173)},
    {QRect(0, 0, 1920, 1200), QRect(1920, 0, 1280, 1024)},
    {QRect(-1280, -200, 1280, 1024), QRect(0, 0, 1920, 1080)},
    {QRect(0, 0, 1366, 768), QRect(0, 768, 1366, 768)},
};
// Window sizes: none (no minimum), small, ordinary, and larger than any screen above.
const QSize Sizes[] = {QSize(0, 0), QSize(120, 90), QSize(604, 514), QSize(2600, 1700)};

[[noreturn]] void Broken(const char* what, const QRect& place, int64_t left, int64_t top, int64_t width,
                         int64_t height)
{
    std::fprintf(stderr, "%s: stored %lld,%lld %lldx%lld became %d,%d %dx%d\n", what, (long long)left,
                 (long long)top, (long long)width, (long long)height, place.x(), place.y(), place.width(),
                 place.height());
    std::abort();
}

void Check(int64_t left, int64_t top, int64_t width, int64_t height, const QSize& minimum,
           const QList<QRect>& areas)
{
    const auto place = windowplace::Fit(left, top, width, height, minimum, areas);
    if (!place)
    {
        if (width > 0 && height > 0)
            Broken("a stored size found no place", QRect(), left, top, width, height);
        return;
    }
    bool onAScreen = false;
    for (const QRect& a : areas)
        onAScreen = onAScreen ||
                    (a.contains(place->topLeft()) && place->width() <= std::max(a.width(), minimum.width()) &&
                     place->height() <= std::max(a.height(), minimum.height()));
    if (!onAScreen)
        Broken("off the screens or larger than them", *place, left, top, width, height);
    if (place->width() < minimum.width() || place->height() < minimum.height())
        Broken("below the window's minimum", *place, left, top, width, height);
    // A window saved where it was put comes back there: it does not wander from start to start.
    const auto again =
        windowplace::Fit(place->x(), place->y(), place->width(), place->height(), minimum, areas);
    if (!again || *again != *place)
        Broken("moved again when restored", again.value_or(QRect()), place->x(), place->y(), place->width(),
               place->height());
}
} // namespace

MARL_FUZZ_ENTRY(FuzzSettingsLoader)
{
    static const bool ready = []
    {
        platform::SetProgramFolder(FuzzMemoryFolder());
        return true;
    }();
    (void)ready;
    static const std::string path = CDryEndConfig::FilePath();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    if (size)
        std::fwrite(data, 1, size, f);
    std::fclose(f);

    CDryEndConfig config;
    if (!config.Load())
        std::abort(); // a file is there, whatever it holds
    const ConfigRecord& r = config.Record();
    // The record folder's text, as the Setup page reads it: never beyond its field, which a damaged file
    // may fill without a terminator.
    if (RecordFolderText(r).size() > sizeof r.recordFolder)
        std::abort();

    const ConfigRect rects[] = {r.hfRect,    r.lfRect,      r.sbpRect,
                                r.bathyRect, r.imageryRect, {r.attLeft, r.attTop, 0, 0}};
    const int32_t corners[][2] = {{r.consoleLeft, r.consoleTop},
                                  {r.depthLeft, r.depthTop},
                                  {r.headingLeft, r.headingTop},
                                  {r.navLeft, r.navTop},
                                  {r.textLeft, r.textTop}};
    for (const QList<QRect>& areas : Layouts)
        for (const QSize& minimum : Sizes)
        {
            for (size_t i = 0; i < std::size(rects); ++i)
            {
                const ConfigRect& c = rects[i];
                // The attitude window keeps a corner and a size, the others two corners.
                const bool sized = i + 1 == std::size(rects);
                Check(c.left, c.top, sized ? r.attWidth : windowplace::Span(c.left, c.right),
                      sized ? r.attHeight : windowplace::Span(c.top, c.bottom), minimum, areas);
            }
            // A window that keeps only its corner keeps its own size (windowplace::MoveTo).
            if (!minimum.isEmpty())
                for (const auto& corner : corners)
                    Check(corner[0], corner[1], minimum.width(), minimum.height(), minimum, areas);
        }

    // Saved and loaded again: the same record, but for the leading word the store always writes.
    if (size >= size_t(CDryEndConfig::FileSize))
    {
        ConfigRecord loaded = r;
        config.Save();
        CDryEndConfig again;
        again.Load();
        loaded.leadingWord = CDryEndConfig::LeadingWord;
        if (std::memcmp(&loaded, &again.Record(), CDryEndConfig::FileSize) != 0)
            std::abort();
    }
    return 0;
}
