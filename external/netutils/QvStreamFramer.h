// Cuts whole records out of a byte stream (the socket reader). Garbage before a record is skipped by
// searching for the magic. A sound header is trusted until the bytes it claims have come: a record whose
// length and CRC hold is delivered whole, whatever its payload holds; only when they fail does the search
// go on one byte after its start, finding the records a lying length took in. A reader whose link goes
// quiet while a header still waits for its bytes calls LinkQuiet, so the records behind a lie are never lost.
#pragma once

#include "netutils/QvProtocol.h"
#include <cstddef>
#include <cstdint>
#include <vector>

class CQvStreamFramer
{
public:
    CQvStreamFramer();

    // Copy bytes in.
    void Append(const unsigned char* bytes, size_t n);
    // Or read straight into the buffer: WriteArea(n) gives room for at least n bytes, Commit the count.
    unsigned char* WriteArea(size_t n);
    void Commit(size_t n);

    // The next sound record, valid until the next call of any member. False when none is whole yet.
    bool Next(const unsigned char*& record, size_t& length);

    // True while a sound header claims more bytes than have come.
    bool Waiting() const;
    // The link has been quiet for a moment: a record still short of its claimed length is taken for a lie.
    void LinkQuiet();

    uint64_t DroppedBytes() const { return m_dropped; } // garbage and damaged records skipped
    uint64_t Records() const { return m_records; }
    size_t Buffered() const { return m_end - m_begin; }
    void Reset();

private:
    void Compact(size_t room);
    void Skip(size_t n);

    std::vector<unsigned char> m_buffer;
    size_t m_begin = 0;
    size_t m_end = 0;
    uint64_t m_dropped = 0;
    uint64_t m_records = 0;
};
