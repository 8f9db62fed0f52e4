// Decode throughput of whole records, and of the stream framer cutting them out of socket-sized reads.
#include "netutils/QvProtocol.h"
#include "netutils/QvRecord.h"
#include "netutils/QvStreamFramer.h"

#include <benchmark/benchmark.h>

namespace
{
std::vector<unsigned char> SideScanPing()
{
    QvSideScanPing ping;
    ping.port.assign(8000, 0x1234); // a 16 000-sample side-scan line
    ping.starboard.assign(8000, 0x2345);
    ping.portIntervalNs = ping.starboardIntervalNs = 12500;
    return QvBuildSideScan(11002, {}, ping);
}

std::vector<unsigned char> ImageryRecord()
{
    const uint32_t beams = 512, samples = 1500; // a water-column image
    return QvBuildImagery(9000, {}, beams, samples, std::vector<uint8_t>(size_t(beams) * samples, 0x55));
}

void Decode(benchmark::State& state, const std::vector<unsigned char>& record)
{
    CQvProtocol protocol;
    const unsigned long n = record.size();
    for (auto _ : state)
    {
        tagRECORDHEADERQVVERSION4* header = nullptr;
        unsigned char* data = nullptr;
        unsigned long length = 0;
        bool ok = protocol.DecodeRecord(record.data(), n, false, header, data, length);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(data);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(record.size()));
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["record_bytes"] = double(record.size());
}

void BM_DecodeSideScanPing(benchmark::State& state)
{
    Decode(state, SideScanPing());
}
BENCHMARK(BM_DecodeSideScanPing);

void BM_DecodeImagery(benchmark::State& state)
{
    Decode(state, ImageryRecord());
}
BENCHMARK(BM_DecodeImagery);

void BM_FrameSideScanStream(benchmark::State& state)
{
    const auto ping = SideScanPing();
    std::vector<unsigned char> stream;
    for (int i = 0; i < 64; ++i)
        stream.insert(stream.end(), ping.begin(), ping.end());
    CQvStreamFramer framer;
    int64_t records = 0;
    for (auto _ : state)
    {
        for (size_t at = 0; at < stream.size(); at += 65536)
        {
            const size_t n = std::min<size_t>(65536, stream.size() - at);
            framer.Append(stream.data() + at, n);
            const unsigned char* record = nullptr;
            size_t length = 0;
            while (framer.Next(record, length))
                ++records;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stream.size()));
    state.SetItemsProcessed(records);
}
BENCHMARK(BM_FrameSideScanStream);
} // namespace

BENCHMARK_MAIN();
