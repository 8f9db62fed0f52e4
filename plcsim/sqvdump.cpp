// sqvdump: lists the records of a ".sqv" file and says where and why a damaged one stops the read.
#include "netutils/QvFile.h"
#include "netutils/QvProtocol.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
// Reads a recording from start to stop through CQvFile, printing a line per record unless -q is
// given, and adding each record to a tally kept by type. Once Read gives up, the stop reason tells
// a normal end from damage, and the tally is printed in either case. The exit status is 0 for a
// file read to its end, 1 for a read that stopped earlier, and 2 for bad usage or a file that
// won't open. Types without a name here are shown as "?" but still counted.
const char* TypeName(uint32_t type)
{
    switch (type)
    {
    case 3000:
        return "side-scan";
    case 3001:
        return "sub-bottom";
    case 3100:
        return "navigation";
    case 7000:
        return "mb settings";
    case 7001:
        return "mb config";
    case 7004:
        return "mb geometry";
    case 7006:
        return "mb bathymetry";
    case 7011:
        return "mb imagery";
    case 7500:
        return "mb remote ctl";
    case 7503:
        return "mb remote set";
    case 11000:
        return "ack";
    case 11002:
        return "status";
    case 20000:
        return "command";
    default:
        return "?";
    }
}

// The switch has no default, so a compiler can warn when a new Stop value lacks a text. The return
// after it covers values outside the enumeration.
const char* StopText(CQvFile::Stop stop)
{
    switch (stop)
    {
    case CQvFile::Stop::None:
        return "not stopped";
    case CQvFile::Stop::End:
        return "end of file";
    case CQvFile::Stop::Truncated:
        return "truncated record";
    case CQvFile::Stop::Damaged:
        return "damaged record";
    case CQvFile::Stop::TooLarge:
        return "record too large";
    case CQvFile::Stop::IoError:
        return "read error";
    }
    return "?";
}
} // namespace

int main(int argc, char** argv)
{
    bool quiet = false;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i)
    {
        if (!std::strcmp(argv[i], "-q") || !std::strcmp(argv[i], "--summary"))
            quiet = true;
        else if (!std::strcmp(argv[i], "-h") || !std::strcmp(argv[i], "--help"))
        {
            std::printf("usage: sqvdump [-q|--summary] FILE.sqv\n"
                        "  lists each record (offset, time, type, device, length), where and why the read\n"
                        "  stops, and a summary per record type; -q prints only the stop and the summary\n");
            return 0;
        }
        else if (!path)
            path = argv[i];
        else
        {
            std::fprintf(stderr, "sqvdump: one file at a time\n");
            return 2;
        }
    }
    if (!path)
    {
        std::fprintf(stderr, "usage: sqvdump [-q|--summary] FILE.sqv\n");
        return 2;
    }
    CQvFile file;
    if (!file.Open(path, QV_FILE_READ))
    {
        std::fprintf(stderr, "sqvdump: cannot open %s\n", path);
        return 2;
    }
    // One buffer of the largest record size serves the whole file. Each Read overwrites it, so
    // nothing may keep a pointer into it across iterations.
    std::vector<unsigned char> buffer(QV_MAX_RECORD);
    struct Tally
    {
        uint64_t count = 0, bytes = 0;
    };
    // An ordered map, so the summary comes out in ascending type number. The zero initialisers in
    // Tally matter because operator[] creates an entry at a type's first record.
    std::map<uint32_t, Tally> tally;
    uint64_t records = 0;
    if (!quiet)
        std::printf("%12s  %-21s  %5s %-14s %6s %8s\n", "offset", "time (UTC)", "type", "", "device",
                    "length");
    for (;;)
    {
        unsigned long size = 0;
        const unsigned long max = static_cast<unsigned long>(buffer.size());
        LARGE_INTEGER at;
        // Read returns false at a normal end as well as on damage, so the loop just leaves and the
        // reason is asked for afterwards.
        if (!file.Read(buffer.data(), size, max, false, &at))
            break;
        const auto* h = reinterpret_cast<const tagRECORDHEADERQVVERSION4*>(buffer.data());
        ++records;
        // Counted before the quiet test, so -q changes the listing but not the summary.
        Tally& t = tally[h->recordType];
        ++t.count;
        t.bytes += size;
        if (!quiet)
        {
            float seconds;
            // Copies the four bytes at offset 24 into a real float, which avoids depending on how
            // the header declares or aligns them. With %06.3f a value of 5.25 prints as 05.250,
            // keeping the columns straight.
            std::memcpy(&seconds, buffer.data() + 24, 4);
            std::printf("%12lld  %04u-%03u %02u:%02u:%06.3f  %5u %-14s %6u %8lu\n",
                        static_cast<long long>(at.QuadPart), h->time.year, h->time.day, h->time.hours,
                        h->time.minutes, seconds, h->recordType, TypeName(h->recordType), h->device, size);
        }
    }
    const CQvFile::Stop stop = file.StopReason();
    // Only Stop::End counts as clean; a truncated last record or a read error gives status 1.
    const bool clean = stop == CQvFile::Stop::End;
    // On a clean end a negative StopOffset means no stop position is held, and the current file
    // offset is printed instead.
    if (clean)
        std::printf("end of file after %llu records, %lld bytes\n", static_cast<unsigned long long>(records),
                    static_cast<long long>(file.StopOffset() >= 0 ? file.StopOffset() : file.Offset()));
    else
        std::printf("read stopped at byte %lld after %llu records: %s (%s)\n",
                    static_cast<long long>(file.StopOffset()), static_cast<unsigned long long>(records),
                    StopText(stop), QvCheckText(file.StopCheck()));
    std::printf("%5s %-14s %8s %12s\n", "type", "", "records", "bytes");
    // Covers the records read before the stop, so a damaged file still gets totals for its
    // readable part.
    for (const auto& [type, t] : tally)
        std::printf("%5u %-14s %8llu %12llu\n", type, TypeName(type),
                    static_cast<unsigned long long>(t.count), static_cast<unsigned long long>(t.bytes));
    file.Close();
    return clean ? 0 : 1;
}
