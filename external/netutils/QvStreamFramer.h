// Cuts whole records out of a byte stream (the socket reader). Garbage before a record is skipped
// by searching for the magic; a candidate whose header or CRC is wrong costs one byte and the search
// goes on, so records inside a lying length are still found, without waiting for its end.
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
    size_t m_lookahead = 0; // scanned so far (from m_begin) inside a record still coming in
    uint64_t m_dropped = 0;
    uint64_t m_records = 0;
};
