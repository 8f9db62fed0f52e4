// The stream framer fed the input in chunks whose sizes come from the input itself; every record it
// hands out must be a sound one.
#include "FuzzEntry.h"

#include "netutils/QvStreamFramer.h"

#include <cstdlib>

MARL_FUZZ_ENTRY(FuzzFramer)
{
    if (size == 0)
        return 0;
    static CQvStreamFramer framer; // its buffer is large: made once
    framer.Reset();
    const size_t step = 1 + data[0] % 97;
    size_t at = 1;
    while (at < size)
    {
        const size_t n = std::min(step + (at % 13), size - at);
        std::vector<unsigned char> piece(data + at, data + at + n); // exact size, for the sanitizers
        framer.Append(piece.data(), piece.size());
        at += n;
        const unsigned char* record = nullptr;
        size_t length = 0;
        while (framer.Next(record, length))
            if (CQvProtocol::Check(record, length) != QvCheck::Ok)
                std::abort();
    }
    return 0;
}
