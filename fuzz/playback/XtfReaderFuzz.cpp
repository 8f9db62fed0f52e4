// Any bytes as an XTF file, once as they come and once behind a sound file header (format byte and
// a sample width taken from the input), so the fuzzer reaches the packet and channel checks.
#include "FuzzTemp.h"
#include "playback/XtfReader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
void ReadAll(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);

    CXtfReader reader;
    if (!reader.Open(path, nullptr))
        return;
    // Every packet moves the file on by at least its start, so this ends; the bound is a backstop.
    uint64_t sum = 0;
    for (int i = 0; i < 100000 && !reader.AtEnd(); ++i)
        if (const unsigned char* line = reader.ReadPing())
        {
            const int n = reader.SamplesPerLine();
            if (n <= 0 || n > CXtfReader::PingDataSize)
                std::abort();
            sum += line[0] + line[n - 1];
        }
    if (!reader.AtEnd())
        std::abort();
    if (sum == 1) // keeps the reads
        std::fputc(0, stderr);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = FuzzTempPath("input.xtf");
    ReadAll(path, std::vector<unsigned char>(data, data + size));

    if (size >= 1)
    {
        std::vector<unsigned char> file(CXtfReader::FileHeaderSize, 0);
        file[0] = 123;
        const uint16_t widths[] = {1, 2, 4};
        file[262] = uint8_t(widths[data[0] % 3]);
        file[264] = uint8_t(data[0] >> 2);
        file.insert(file.end(), data + 1, data + size);
        ReadAll(path, file);
    }
    std::remove(path.c_str());
    return 0;
}
