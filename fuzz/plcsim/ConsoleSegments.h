// What the plcsim targets read from an input: how many consoles (1 + the first byte % 4), then segments,
// each a byte (the console, and in its top bit whether to seal the bytes as a command record), a length
// byte and the bytes; and the commands they probe the PLC with afterwards.
#pragma once

#include "FuzzEntry.h"

#include "netutils/QvCommand.h"
#include "netutils/QvProtocol.h"
#include "netutils/QvRecord.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace consolesegments
{
constexpr uint32_t ProbeId = 0xFFFFFF00;

inline size_t Consoles(const uint8_t* data, size_t size)
{
    return size ? 1 + data[0] % 4 : 0;
}

// send(console, bytes, count) for each segment, the sealed ones as a whole command record.
template <typename Send> void ForEach(const uint8_t* data, size_t size, Send send)
{
    const size_t consoles = Consoles(data, size);
    size_t at = 1;
    while (at + 2 <= size)
    {
        const uint8_t how = data[at];
        size_t length = data[at + 1];
        at += 2;
        if (length > size - at)
            length = size - at;
        if (how & 0x80)
        {
            const std::vector<unsigned char> record = FuzzSealed(data + at, length, QvType::Command);
            send(how % consoles, record.data(), record.size());
        }
        else
            send(how % consoles, data + at, length);
        at += length;
    }
}

inline std::vector<unsigned char> Command(QvCommand code, uint32_t id, bool flag = false)
{
    CQvRecordWriter w = QvCommandWriter(uint32_t(code), id, 0);
    if (code == QvCommand::Logging)
        w.U32(flag ? 1 : 0);
    return w.Finish();
}
} // namespace consolesegments
