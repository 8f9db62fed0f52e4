#pragma once

#include "mosaic/SideScanMosaic.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// marlmosaic: recordings in, the side-scan mosaic and (where the recordings have multibeam) the depth
// grid out, as GeoTIFF. Its logic, apart from the command line, so that it is tested without the program.
namespace mosaictool
{
enum class Exit
{
    Written = 0, // every output written from whole recordings
    Damaged = 1, // a recording is damaged: what came before the damage is in the outputs
    Nothing = 2, // nothing written, or not every output that had something to hold
};

struct Options
{
    std::vector<std::string> inputs;
    std::string output;    // the mosaic; the depth grid beside it, "-depth" before the extension
    int sonar = 0;         // 0 HF, 1 LF
    double cellSize = 0.0; // 0: from the sonar's sample spacing
    double depthCellSize = 0.5;
    OverlapRule rule = OverlapRule::Nearest;
    bool overwrite = false;
    std::string storeFolder;  // where tiles wait when memory is full; empty: the temporary folder
    size_t mosaicTiles = 128; // in memory at once (256 KiB each)
    size_t depthTiles = 32;   // (1 MiB each)
    // 0..1 of the work, now and then: reading the recordings, then writing.
    std::function<void(double done)> progress;
};

struct Result
{
    Exit exit = Exit::Nothing;
    std::vector<std::string> messages; // what went wrong, one line each
    std::vector<std::string> summary;  // what was written, one line each
    uint64_t pingsLaid = 0, pingsLeftOut = 0, soundings = 0;
    bool mosaicWritten = false, depthWritten = false;
};

// The depth grid's file for a mosaic's: "survey.tif" gives "survey-depth.tif".
std::string DepthPath(const std::string& output);

// Parses the command line (without the program's name) into options; false with why in error.
bool Parse(const std::vector<std::string>& args, Options& options, std::string& error, bool& help,
           int& progressMode);

Result Run(const Options& options);

extern const char* const Usage;
extern const char* const Help;
} // namespace mosaictool
