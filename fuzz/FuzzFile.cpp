// CQvFile::Read over a temporary file holding the input.
#include "FuzzEntry.h"
#include "FuzzTemp.h"

#include "netutils/QvFile.h"

#include <cstdio>
#include <cstdlib>
#include <string>

MARL_FUZZ_ENTRY(FuzzFile)
{
    // One path serves all runs: each rewrites the file from empty and removes it afterwards.
    static const std::string path = FuzzTempPath("input.sqv");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return 0;
    if (size > 0)
        std::fwrite(data, 1, size, f);
    std::fclose(f);

    static std::vector<unsigned char> buffer(QV_MAX_RECORD);
    CQvFile file;
    if (!file.Open(path.c_str(), QV_FILE_READ))
    {
        std::remove(path.c_str());
        return 0;
    }
    unsigned long got = 0;
    // The parity of the input size picks the limit: 101 bytes read with QV_MAX_RECORD, 100 bytes
    // with 4096.
    const unsigned long maxSize = (size % 2) ? QV_MAX_RECORD : 4096;
    // Whatever Read accepts must fit the limit and pass the record check by itself.
    while (file.Read(buffer.data(), got, maxSize, false, nullptr))
        if (got > maxSize || CQvProtocol::Check(buffer.data(), got) != QvCheck::Ok)
            std::abort();
    file.Close();
    std::remove(path.c_str());
    return 0;
}
