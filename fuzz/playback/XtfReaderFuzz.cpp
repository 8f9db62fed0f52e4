// Any bytes as an XTF file, once as they come and once behind a sound file header (format byte and a
// sample width taken from the input), so the fuzzer reaches the packet and channel checks. The file lives
// in memory (a memfd the reader opens by its /proc path), so no disk is touched.
#include "FuzzEntry.h"

#include "playback/XtfReader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace
{
#ifdef MARL_LIBFUZZER
// One reader for every input, as one serves every file a playback opens: a new reader makes its 2.5 MB of
// ping buffers anew, which would be most of the time an input takes.
constexpr bool ReaderPerInput = false;
#else
// The smoke run of the normal build: a reader per input, as a playback's first file has, whose buffers
// are not yet made.
constexpr bool ReaderPerInput = true;
#endif

volatile uint64_t g_sum = 0;

class CMemoryFile
{
public:
    CMemoryFile()
    {
        m_fd = ::memfd_create("xtf-input", MFD_CLOEXEC);
        if (m_fd < 0)
        {
            std::perror("memfd_create");
            std::abort();
        }
        m_path = "/proc/self/fd/" + std::to_string(m_fd);
    }
    // The file holds head then body, nothing else.
    const std::string& Hold(const unsigned char* head, size_t headSize, const uint8_t* body, size_t bodySize)
    {
        if (::ftruncate(m_fd, 0) != 0 || !Put(head, headSize, 0) || !Put(body, bodySize, off_t(headSize)))
            std::abort();
        return m_path;
    }

private:
    bool Put(const unsigned char* bytes, size_t n, off_t at)
    {
        while (n > 0)
        {
            const ssize_t put = ::pwrite(m_fd, bytes, n, at);
            if (put <= 0)
                return false;
            bytes += put;
            n -= size_t(put);
            at += put;
        }
        return true;
    }

    int m_fd = -1;
    std::string m_path;
};

void ReadAll(CXtfReader& reader, const std::string& path)
{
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
            for (const XtfLine& l : reader.Lines())
                sum += reader.LineData(l)[l.count - 1];
            if (reader.RawCount())
                sum += reader.RawSamples()[reader.RawCount() - 1];
            sum += reader.PingInfo().pingNumber;
        }
    if (!reader.AtEnd())
        std::abort();
    g_sum = g_sum + sum; // keeps the reads
}
} // namespace

MARL_FUZZ_ENTRY(FuzzXtfReader)
{
    static CMemoryFile file;
    static CXtfReader shared;
    std::optional<CXtfReader> own;
    CXtfReader& reader = ReaderPerInput ? own.emplace() : shared;
    ReadAll(reader, file.Hold(nullptr, 0, data, size));

    if (size >= 1)
    {
        unsigned char header[CXtfReader::FileHeaderSize] = {};
        header[0] = CXtfReader::FileFormat;
        const uint8_t widths[] = {1, 2, 4};
        header[262] = widths[data[0] % 3];
        header[264] = uint8_t(data[0] >> 2);
        ReadAll(reader, file.Hold(header, sizeof header, data + 1, size - 1));
    }
    return 0;
}
