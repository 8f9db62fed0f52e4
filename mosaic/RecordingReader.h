#pragma once

#include <cstdint>
#include <functional>
#include <string>

class CRecordSinks;

// Streams a ".sqv" or ".xtf" recording into the record sinks, one record at a time, never the whole file
// in memory: what the tools that turn recordings into pictures read them with.
namespace recording
{
enum class Outcome
{
    Done,       // to the end
    Damaged,    // stopped at a damaged or cut record: what came before it was delivered
    Unreadable, // not a recording this reads (nothing delivered)
};

struct Read
{
    Outcome outcome = Outcome::Done;
    std::string message; // why not to the end, in words
    uint64_t records = 0;
};

// progress gets the bytes gone through and the file's size, now and then.
Read Stream(const std::string& path, CRecordSinks& sinks,
            const std::function<void(uint64_t done, uint64_t total)>& progress = {});
} // namespace recording
