// Writes the PLC's streams straight to a ".sqv" file, in simulated time, without any console.
#pragma once

#include "plcsim/Simulator.h"

#include <map>
#include <string>

namespace plcsim
{
struct RecordResult
{
    bool ok = false;
    std::string error;
    uint64_t records = 0;
    uint64_t bytes = 0;
    uint64_t damaged = 0;
    std::map<uint32_t, uint64_t> perType;
};

// With faults on, payloads that lie are mixed in throughout and one record with a broken frame is
// written near the end, where a reader must stop.
RecordResult RecordFile(const SimConfig& config, const std::string& path, double seconds);
} // namespace plcsim
