/*
 * Turns command-line arguments into options and carries out the whole job of making a mosaic from
 * recordings. Parse fills an Options, which Run takes unchanged. Run first refuses existing
 * outputs and missing inputs, then streams the recordings one after another through a feed into a
 * single survey, and writes the mosaic and the depth grid only after the last one has been read.
 * Problems met on the way are collected as messages while the work goes on, and the exit status is
 * settled at the very end from what was laid and what was written.
 */
#include "mosaic/MosaicTool.h"

#include "mosaic/MosaicExport.h"
#include "mosaic/MosaicFeed.h"
#include "mosaic/MosaicSurvey.h"
#include "mosaic/RecordingReader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace mosaictool
{
// A const at namespace scope would be private to this file; the extern declarations in the
// included header are what make Usage and Help visible to the program.
const char* const Usage = "usage: marlmosaic [options] IN.sqv|IN.xtf... OUT.tif\n";
// The defaults and limits told here are set elsewhere, in Options and in Parse, and the exit
// statuses in Exit, so a change there has to be repeated in this text.
const char* const Help =
    "  lays the side-scan pings of the recordings, in the order given, into one seabed mosaic on the\n"
    "  UTM zone of their first position, and writes it to OUT.tif (8-bit GeoTIFF, 0 where nothing\n"
    "  fell); where the recordings have multibeam, the depth grid goes to OUT-depth.tif (float32,\n"
    "  metres below the surface, -9999 where no sounding fell). An existing output is kept unless\n"
    "  --force.\n"
    "  --sonar hf|lf         the side-scan to mosaic (hf)\n"
    "  --cell M              the mosaic's cell in metres (about four samples of the sonar)\n"
    "  --depth-cell M        the depth grid's cell in metres (0.5)\n"
    "  --overlap nearest|newest|brightest\n"
    "                        where lines overlap, a cell keeps the sample seen nearest its own line's\n"
    "                        track (nearest), the last one laid, or the strongest\n"
    "  --store DIR           where tiles wait on disk while memory is full (the temporary folder)\n"
    "  --memory MB           the tiles kept in memory at once, the mosaic's and the depth grid's\n"
    "                        halves (64)\n"
    "  --progress, --quiet   a progress bar also when standard error is no terminal, or never\n"
    "  exit status: 0 written; 1 a recording is damaged (what comes before the damage is written);\n"
    "  2 nothing written, or not every output (those written are named)\n";

// Only the last extension is split off: "out/a.b.tif" gives "out/a.b-depth.tif". A name without an
// extension, "out/line7", gives "out/line7-depth.tif", while the mosaic itself keeps the bare
// name.
std::string DepthPath(const std::string& output)
{
    const std::filesystem::path p(output);
    const std::string ext = p.extension().string();
    return (p.parent_path() / (p.stem().string() + "-depth" + (ext.empty() ? ".tif" : ext))).string();
}

namespace
{
// Accepts text only if strtod consumes all of it: "0.5" passes, "0.5m" stops at the m and fails.
// Empty text is refused separately, because there strtod also ends on the terminator. Infinity,
// NaN and overflowing numbers fail the finite test. The value is overwritten even when the answer
// is false.
bool Number(const std::string& text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end && *end == '\0' && std::isfinite(value);
}
} // namespace

// Works through the arguments from left to right, so a repeated option takes its last value.
// Options already seen stay set in o when a later argument fails, so o is to be used only after
// true is returned with help unset.
bool Parse(const std::vector<std::string>& args, Options& o, std::string& error, bool& help,
           int& progressMode)
{
    help = false;
    progressMode = 0;
    std::vector<std::string> paths;
    for (size_t i = 0; i < args.size(); ++i)
    {
        const std::string& a = args[i];
        // Takes the argument after the current one and moves i on, so that the loop doesn't read
        // the value as an option or a path. It takes whatever follows, even text that begins with
        // a dash.
        const auto value = [&](std::string& v)
        {
            if (i + 1 >= args.size())
            {
                error = a + " needs a value";
                return false;
            }
            v = args[++i];
            return true;
        };
        std::string v;
        if (a == "-h" || a == "--help")
        {
            // Returns at once, before the paths are checked, so that help works alone. The caller
            // must look at help before using o, whose inputs and output are not filled in here.
            help = true;
            return true;
        }
        else if (a == "-f" || a == "--force")
            o.overwrite = true;
        else if (a == "--progress")
            progressMode = 1;
        else if (a == "-q" || a == "--quiet")
            progressMode = -1;
        else if (a == "--sonar")
        {
            if (!value(v))
                return false;
            if (v == "hf" || v == "HF")
                o.sonar = 0;
            else if (v == "lf" || v == "LF")
                o.sonar = 1;
            else
            {
                error = "--sonar is hf or lf, not " + v;
                return false;
            }
        }
        else if (a == "--cell" || a == "--depth-cell")
        {
            double d = 0;
            if (!value(v))
                return false;
            // The lower bound comes from the grid's own constant while the message spells it out
            // as 0.01, so the two must be changed together. Zero is refused here: the mosaic's
            // "from the sonar" size is had only by leaving --cell out.
            if (!Number(v, d) || d < CTileGrid<MosaicCell>::MinCellSize || d > 1000.0)
            {
                error = a + " is a size in metres from 0.01 to 1000, not " + v;
                return false;
            }
            (a == "--cell" ? o.cellSize : o.depthCellSize) = d;
        }
        else if (a == "--overlap")
        {
            if (!value(v))
                return false;
            if (v == "nearest")
                o.rule = OverlapRule::Nearest;
            else if (v == "newest")
                o.rule = OverlapRule::Newest;
            else if (v == "brightest")
                o.rule = OverlapRule::Brightest;
            else
            {
                error = "--overlap is nearest, newest or brightest, not " + v;
                return false;
            }
        }
        else if (a == "--memory")
        {
            double mb = 0;
            if (!value(v))
                return false;
            if (!Number(v, mb) || mb < 8.0 || mb > 1048576.0)
            {
                error = "--memory is megabytes from 8 to 1048576, not " + v;
                return false;
            }
            // Half each: a mosaic tile is 256 KiB, a depth tile 1 MiB.
            o.mosaicTiles = size_t(mb / 2.0 * 4.0);
            // With 64 MB, each half is 32 MB: 128 mosaic tiles and 32 depth tiles, the same as the
            // defaults in Options. The smallest value allowed, 8 MB, gives 16 and 4.
            o.depthTiles = std::max<size_t>(size_t(mb / 2.0), 4);
        }
        else if (a == "--store")
        {
            if (!value(o.storeFolder))
                return false;
        }
        else if (a.size() > 1 && a[0] == '-')
        {
            // A lone "-" does not come here, since the test asks for more than one character; it
            // is taken as a path.
            error = "unknown option " + a;
            return false;
        }
        else
            paths.push_back(a);
    }
    // The last path is the output wherever the options stand, so at least one more is needed as
    // input. A single path counts as a recording, hence the message about the missing output.
    if (paths.size() < 2)
    {
        error = paths.empty() ? "no recording and no output named" : "no output named";
        return false;
    }
    o.output = paths.back();
    paths.pop_back();
    o.inputs = paths;
    return true;
}

// A fresh Result says Exit::Nothing, so the early returns below need only add their message.
Result Run(const Options& o)
{
    Result r;
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::string depthPath = DepthPath(o.output);
    // Both outputs are checked before any reading, so that a long run doesn't end at a file it may
    // not replace. The depth file counts even if the recordings turn out to have no multibeam, as
    // that isn't known yet.
    if (!o.overwrite)
        for (const std::string& out : {o.output, depthPath})
            if (fs::exists(out, ec))
            {
                r.messages.push_back(out + " exists (--force to replace it)");
                return r;
            }
    // All inputs are checked before the first is read, so one mistyped name stops the run before
    // any work is done.
    for (const std::string& in : o.inputs)
        if (!fs::is_regular_file(in, ec))
        {
            r.messages.push_back("no recording " + in);
            return r;
        }

    MosaicSurveyOptions so;
    // Just the chosen side-scan is switched on; the later calls ask the survey for the mosaic of
    // that same number.
    so.sideScan[0] = o.sonar == 0;
    so.sideScan[1] = o.sonar == 1;
    so.mosaic.cellSize = o.cellSize;
    so.mosaic.rule = o.rule;
    so.mosaic.maxResidentTiles = o.mosaicTiles;
    so.depthGrid.cellSize = o.depthCellSize;
    so.depthGrid.maxResidentTiles = o.depthTiles;
    CMosaicSurvey survey(so);
    std::string storeError;
    const std::string storeParent =
        o.storeFolder.empty() ? fs::temp_directory_path(ec).string() : o.storeFolder;
    // Failing to open a store is reported but doesn't end the run.
    if (!survey.OpenStore(storeParent, storeError))
        r.messages.push_back("no tile store (" + storeError +
                             "): the mosaic grows only as far as memory allows");

    CMosaicFeed feed(survey);
    CRecordSinks sinks;
    feed.SubscribeTo(sinks);
    // Reading is most of the work; the writing's share is a guess that keeps the bar moving.
    constexpr double ReadShare = 0.9;
    uint64_t totalBytes = 0;
    for (const std::string& in : o.inputs)
        totalBytes += fs::file_size(in, ec);
    uint64_t before = 0;
    bool damaged = false;
    for (const std::string& in : o.inputs)
    {
        // Both calls come before every recording, the first included, so the boundary between two
        // files is marked before any ping of the next one is delivered.
        feed.Reset();
        if (CSideScanMosaic* m = survey.Mosaic(o.sonar))
            m->Break();
        const recording::Read read =
            recording::Stream(in, sinks,
                              [&](uint64_t done, uint64_t)
                              {
                                  // Progress goes by bytes over all recordings. With files of 30
                                  // and 70 MB, being 35 MB into the second gives 0.9 * (30 + 35) /
                                  // 100 = 0.585.
                                  if (o.progress && totalBytes)
                                      o.progress(ReadShare * double(before + done) / double(totalBytes));
                              });
        before += fs::file_size(in, ec);
        // An unreadable recording is treated like a damaged one: it is noted, and the loop goes on
        // to the next, so that the others still reach the outputs.
        if (read.outcome != recording::Outcome::Done)
        {
            damaged = true;
            r.messages.push_back(in + ": " + read.message);
        }
    }
    feed.UnsubscribeFrom(sinks);

    CSideScanMosaic& mosaic = *survey.Mosaic(o.sonar);
    r.pingsLaid = mosaic.Laid();
    r.pingsLeftOut = mosaic.RefusedTotal();
    if (mosaic.Full())
        r.messages.push_back("the mosaic stopped growing: " + mosaic.FullReason());
    // Makes a progress callback for one stretch of the bar. The mosaic has 0.90 to 0.97 and the
    // depth grid 0.97 to 1.0, so a half-written mosaic shows 0.935. The stretch is captured by
    // value because the callback outlives this call; o is held by reference and must outlive the
    // writing.
    const auto writing = [&](double from, double share)
    {
        return [&o, from, share](uint64_t done, uint64_t total)
        {
            if (o.progress && total)
                o.progress(from + share * double(done) / double(total));
        };
    };
    const mosaicexport::Result written =
        mosaicexport::WriteMosaic(mosaic, o.output, writing(ReadShare, 0.07));
    if (written.written)
    {
        r.mosaicWritten = true;
        char line[256];
        std::snprintf(line, sizeof line, "%s: %llu pings laid, %llu left out; %d x %d cells of %g m, %s",
                      o.output.c_str(), static_cast<unsigned long long>(r.pingsLaid),
                      static_cast<unsigned long long>(r.pingsLeftOut), written.width, written.height,
                      mosaic.CellSize(), mosaic.Frame().Name().c_str());
        r.summary.push_back(line);
        // Indexed by the numeric value of PingRefusal, so the order must follow that enum, and a
        // reason added there needs its text here. Entry 0 is a filler, as the loop starts at 1.
        static const char* const Why[] = {
            "",         "no navigation", "bad altitude", "bad position or heading",
            "no range", "all water",     "mosaic full"};
        for (int w = 1; w < int(PingRefusal::Count); ++w)
            if (const uint64_t n = mosaic.Refused(PingRefusal(w)))
                r.summary.push_back("  " + std::to_string(n) + " left out: " + Why[w]);
    }
    else
        r.messages.push_back("no mosaic: " + written.message);

    CDepthGrid& depth = *survey.Depth();
    r.soundings = depth.Soundings();
    // Without soundings there is neither a depth file nor a message about one: a recording without
    // multibeam is no failure.
    if (depth.Soundings() > 0)
    {
        if (depth.Full())
            r.messages.push_back("the depth grid stopped growing: " + depth.FullReason());
        const mosaicexport::Result d =
            mosaicexport::WriteDepth(depth, depthPath, writing(ReadShare + 0.07, 0.03));
        if (d.written)
        {
            r.depthWritten = true;
            char line[256];
            std::snprintf(line, sizeof line, "%s: %llu soundings of %llu pings; %d x %d cells of %g m",
                          depthPath.c_str(), static_cast<unsigned long long>(depth.Soundings()),
                          static_cast<unsigned long long>(depth.Pings()), d.width, d.height,
                          depth.CellSize());
            r.summary.push_back(line);
        }
        else
            r.messages.push_back("no depth grid: " + d.message);
    }
    if (o.progress)
        o.progress(1.0);
    // Every output there was something for, whole; a recording's damage only marks it. A recording of
    // multibeam alone gives the depth grid only.
    const bool anything = r.pingsLaid > 0 || depth.Soundings() > 0;
    // An output counts against the run only if there was something to put in it. With 0 pings and
    // 500 soundings, a written depth grid is enough; with both present, a failed depth grid makes
    // this false although the mosaic is on disk.
    const bool all =
        anything && (r.pingsLaid == 0 || r.mosaicWritten) && (depth.Soundings() == 0 || r.depthWritten);
    // A missing output outranks damage, so Damaged is told only when every output that had data
    // was written.
    r.exit = !all ? Exit::Nothing : damaged ? Exit::Damaged : Exit::Written;
    return r;
}
} // namespace mosaictool
