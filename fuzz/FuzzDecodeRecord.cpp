// CQvProtocol::DecodeRecord, then the payload readers and the command reader on what it accepts.
#include "FuzzEntry.h"

#include "netutils/QvCommand.h"
#include "netutils/QvProtocol.h"
#include "netutils/QvRecord.h"

#include <cstdlib>

namespace
{
void Decode(const unsigned char* bytes, size_t size)
{
    CQvProtocol protocol;
    tagRECORDHEADERQVVERSION4* header = nullptr;
    unsigned char* payload = nullptr;
    unsigned long length = 0;
    const unsigned long n = size;
    // Arbitrary input mostly stops here; the payload readers below run only on bytes the decoder
    // accepted.
    if (!protocol.DecodeRecord(bytes, n, false, header, payload, length))
        return;
    // What was accepted lies inside the bytes given.
    if (reinterpret_cast<const unsigned char*>(header) != bytes || payload != bytes + QV_HEADER_SIZE ||
        length + QV_MIN_RECORD > size)
        std::abort();
    // All three readers get the same payload whatever the record type, so each must cope with
    // bytes laid out for another.
    QvSideScanPing ping;
    QvReadSideScan(payload, length, ping);
    QvSubBottomPing sbp;
    QvReadSubBottom(payload, length, sbp);
    QvNavigation nav;
    QvReadNavigation(payload, length, nav);
    CQvCommandReader reader(payload, length);
    // Ends only because a read either uses up bytes or sets Failed. The bytes left choose the
    // read: 12 left takes a text, 8 a float.
    while (!reader.Failed() && reader.Remaining() > 0)
    {
        if (reader.Remaining() % 3 == 0)
            reader.Text();
        else
            reader.F32();
    }
}
} // namespace

MARL_FUZZ_ENTRY(FuzzDecodeRecord)
{
    Decode(data, size);
    // Type 0 keeps the type bytes from the input.
    const auto sealed = FuzzSealed(data, size, 0);
    Decode(sealed.data(), sealed.size());
    return 0;
}
