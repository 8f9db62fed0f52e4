// Any bytes from a PLC into the client library's receiving half, from memory: the framer and the delivery
// to the two callbacks that the link's reader drives, then the intake the session hands its callbacks to
// (fuzz/remotemarl/ClientLinkFuzz.cpp is the same over a real loopback link). The bytes come in two reads,
// with the link's quiet moment between them when the input says so; then the link ends. Every record
// delivered must be whole and sound and reach the callback of its type, and the end is reported as a loss.
#include "CheckedDelivery.h"
#include "FuzzEntry.h"

#include "remotemarl/MarlReceiver.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// As the link's reader: at most a read's worth at a time.
void Read(CMarlReceiver& receiver, const uint8_t* bytes, size_t n)
{
    constexpr size_t Chunk = 64 * 1024;
    while (n > 0)
    {
        const size_t take = std::min(n, Chunk);
        std::memcpy(receiver.WriteArea(take), bytes, take);
        receiver.Received(take);
        bytes += take;
        n -= take;
    }
}
} // namespace

MARL_FUZZ_ENTRY(FuzzClientReceive)
{
    // One receiver, reset for each input as a new link starts: a new one zeroes its framer's few MB.
    static CCheckedDelivery delivery;
    static CMarlReceiver receiver(&CCheckedDelivery::OnStatus, &delivery, &CCheckedDelivery::OnData,
                                  &delivery);
    delivery.intake = &FuzzIntake();
    delivery.lost = false;
    receiver.Reset();
    // In two reads, so a record may be cut between them; an odd first byte lets the link go quiet between.
    const size_t first = size ? data[0] * size / 256 : 0;
    Read(receiver, data, first);
    if (size && (data[0] & 1) && receiver.Waiting())
        receiver.Quiet();
    Read(receiver, data + first, size - first);
    receiver.Ended();
    receiver.ReportLost();
    if (!delivery.lost)
    {
        std::fprintf(stderr, "the end of the link was never reported\n");
        std::abort();
    }
    DrainIntake(*delivery.intake);
    return 0;
}
