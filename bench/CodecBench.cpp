// Decode throughput of whole records, and of the stream framer cutting them out of socket-sized reads;
// and the CRC-32 the records carry, from zlib and from libdeflate, against a memcpy of the same bytes.
#include "netutils/QvProtocol.h"
#include "netutils/QvRecord.h"
#include "netutils/QvStreamFramer.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <libdeflate.h>
#include <zlib.h>

namespace
{
// Both sides carry 8000 two-byte samples, so the samples alone take 2 x 8000 x 2 = 32000 bytes of
// the 32372 that the CRC runs below use for a ping.
std::vector<unsigned char> SideScanPing()
{
    QvSideScanPing ping;
    ping.port.assign(8000, 0x1234); // a 16 000-sample side-scan line
    ping.starboard.assign(8000, 0x2345);
    // 8000 samples at 12500 ns span 0.1 s on each side.
    ping.portIntervalNs = ping.starboardIntervalNs = 12500;
    return QvBuildSideScan(11002, {}, ping);
}

std::vector<unsigned char> ImageryRecord()
{
    const uint32_t beams = 512, samples = 1500; // a water-column image
    // The cast comes before the multiplication, so the product is formed in size_t: 512 x 1500 =
    // 768000 one-byte samples.
    return QvBuildImagery(9000, {}, beams, samples, std::vector<uint8_t>(size_t(beams) * samples, 0x55));
}

// The caller builds the record before this runs, so the loop times decoding alone. One decoder
// serves every iteration, while the output pointers start from null each time.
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
    // The framer outlives the iterations. The stream holds whole records, so each pass ends on a
    // record boundary and the next starts on one.
    CQvStreamFramer framer;
    int64_t records = 0;
    for (auto _ : state)
    {
        for (size_t at = 0; at < stream.size(); at += 65536)
        {
            // With pings of 32372 bytes the stream is 2071808 bytes: 31 full reads and a last one
            // of 40192, which is why the length is capped.
            const size_t n = std::min<size_t>(65536, stream.size() - at);
            framer.Append(stream.data() + at, n);
            const unsigned char* record = nullptr;
            size_t length = 0;
            // A read can complete several records or none, so Next is asked until it returns false
            // before more bytes are appended.
            while (framer.Next(record, length))
                ++records;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stream.size()));
    state.SetItemsProcessed(records);
}
BENCHMARK(BM_FrameSideScanStream);
// Record sizes: a small record, a side-scan ping of 2 x 8 000 samples, a water-column image, a full slot.
std::vector<unsigned char> Bytes(size_t n)
{
    std::vector<unsigned char> v(n);
    // The second term shifts the pattern by one every 512 bytes, since i * 131 alone repeats after
    // 256: byte 0 is 0, byte 512 is 67072 + 1, whose low byte is 1.
    for (size_t i = 0; i < n; ++i)
        v[i] = (unsigned char)(i * 131 + (i >> 9));
    return v;
}

// The inner crc32 call with Z_NULL returns zlib's starting value, from which the whole buffer is
// then summed in one call.
void BM_Crc32Zlib(benchmark::State& state)
{
    const auto bytes = Bytes(size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(crc32(0L, Z_NULL, 0), bytes.data(), uInt(bytes.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Crc32Zlib)->Arg(1024)->Arg(32372)->Arg(768072)->Arg(2097380);

void BM_Crc32Libdeflate(benchmark::State& state)
{
    const auto bytes = Bytes(size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(libdeflate_crc32(0, bytes.data(), bytes.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Crc32Libdeflate)->Arg(1024)->Arg(32372)->Arg(768072)->Arg(2097380);

// The codec's own, whichever library it was built with.
void BM_Crc32Codec(benchmark::State& state)
{
    const auto bytes = Bytes(size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(CQvProtocol::Crc32(bytes.data(), bytes.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Crc32Codec)->Arg(1024)->Arg(32372)->Arg(768072)->Arg(2097380);

void BM_Memcpy(benchmark::State& state)
{
    const auto bytes = Bytes(size_t(state.range(0)));
    std::vector<unsigned char> to(bytes.size());
    for (auto _ : state)
    {
        std::memcpy(to.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(to.data());
        // Makes the compiler treat the copied bytes as read, so it cannot remove the copy.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Memcpy)->Arg(1024)->Arg(32372)->Arg(768072)->Arg(2097380);
} // namespace

BENCHMARK_MAIN();
