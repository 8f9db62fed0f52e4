// One XTF ping per call, read and stretched to the 8-bit line: the work of one playback tick.
#include "playback/XtfReader.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// A file of pings with two channels of samplesPerChannel values of the given width.
std::string MakeFile(int width, int samplesPerChannel, int pings)
{
    // Process id, sample width and sample count are all in the name, so another process or
    // argument set writes its own file.
    const std::string path = "/tmp/marl_bench_" + std::to_string(getpid()) + "_" + std::to_string(width) +
                             "_" + std::to_string(samplesPerChannel) + ".xtf";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::vector<unsigned char> header(1024, 0);
    header[0] = 123;
    header[262] = uint8_t(width);
    std::fwrite(header.data(), 1, header.size(), f);
    // A channel is 64 bytes followed by its samples: width 2 with 1024 samples gives 64 + 2048 =
    // 2112 bytes, and the packet 256 + 2 * 2112 = 4480.
    const size_t channelBytes = 64 + size_t(samplesPerChannel) * size_t(width);
    std::vector<unsigned char> packet(256 + 2 * channelBytes, 0);
    // Stores the low byte first, one byte at a time, so neither the host's byte order nor an
    // unaligned offset matters.
    auto put32 = [&](size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            packet[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    packet[0] = 0xCE;
    packet[1] = 0xFA;
    put32(10, uint32_t(packet.size()));
    uint32_t seed = 12345;
    for (int ping = 0; ping < pings; ++ping)
    {
        for (int c = 0; c < 2; ++c)
        {
            const size_t at = 256 + size_t(c) * channelBytes;
            put32(at + 42, uint32_t(samplesPerChannel));
            for (size_t i = 0; i < size_t(samplesPerChannel) * size_t(width); ++i)
            {
                // The seed runs on from ping to ping, so their samples differ, yet each run gets
                // the same file. The low bits of such a generator repeat quickly, hence the shift.
                seed = seed * 1103515245u + 12345u;
                packet[at + 64 + i] = uint8_t(seed >> 16);
            }
        }
        std::fwrite(packet.data(), 1, packet.size(), f);
    }
    std::fclose(f);
    return path;
}

void BM_ReadPing(benchmark::State& state)
{
    const int width = int(state.range(0));
    const int samples = int(state.range(1));
    const std::string path = MakeFile(width, samples, 200);
    CXtfReader reader;
    reader.Open(path, nullptr);
    for (auto _ : state)
    {
        const unsigned char* line = reader.ReadPing();
        // On a null line the reader goes back to the start with the clock stopped; the iteration
        // still counts, with the null call in its time.
        if (!line)
        {
            state.PauseTiming();
            reader.Rewind();
            state.ResumeTiming();
            continue;
        }
        benchmark::DoNotOptimize(line[0]);
    }
    reader.Close();
    std::remove(path.c_str());
}
BENCHMARK(BM_ReadPing)
    ->Args({1, 1024})
    ->Args({2, 1024})
    ->Args({2, 8192})
    ->Args({4, 8192})
    ->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
