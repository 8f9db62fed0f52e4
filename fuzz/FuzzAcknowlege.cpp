// CQvAcknowlege::Decode on any bytes, and on the same bytes as a sealed acknowledgement.
#include "FuzzEntry.h"

#include "netutils/QvAcknowlege.h"

namespace
{
void Decode(std::vector<unsigned char> bytes)
{
    CQvAcknowlege ack;
    tagESTATUS status{};
    unsigned long id = 0;
    int code = 0;
    const unsigned long n = bytes.size();
    ack.Decode(bytes.data(), n, false, status, id, code);
}
} // namespace

MARL_FUZZ_ENTRY(FuzzAcknowlege)
{
    Decode(std::vector<unsigned char>(data, data + size));
    Decode(FuzzSealed(data, size, QvType::Acknowledge));
    return 0;
}
