// CQvStatus::Decode on any bytes, and on the same bytes as a sealed status record.
#include "FuzzEntry.h"

#include "netutils/QvStatus.h"

#include <cstdlib>

namespace
{
void Decode(std::vector<unsigned char> bytes)
{
    CQvStatus status;
    tagEMESSAGETYPE type{};
    tagEMODE mode{};
    int code = 0;
    const unsigned long n = bytes.size();
    if (status.Decode(bytes.data(), n, false, type, mode, code) && status.Message().size() > n)
        std::abort();
}
} // namespace

MARL_FUZZ_ENTRY(FuzzStatus)
{
    Decode(std::vector<unsigned char>(data, data + size));
    Decode(FuzzSealed(data, size, QvType::StatusMessage));
    return 0;
}
