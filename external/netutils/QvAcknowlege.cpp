/*
 * Unpacks an acknowledgement once TypedPayload has returned its payload, reading three consecutive
 * 32-bit words; on failure the output arguments stay untouched.
 */
#include "netutils/QvAcknowlege.h"

bool CQvAcknowlege::Decode(unsigned char* bytes, const unsigned long& length, const bool& /*flag*/,
                           tagESTATUS& status, unsigned long& id, int& code)
{
    size_t n = 0;
    const unsigned char* p = CQvProtocol::TypedPayload(bytes, length, QvType::Acknowledge, QV_ACK_PAYLOAD, n);
    if (p == nullptr)
        return false;
    status = tagESTATUS(QvGetU32(p));
    id = QvGetU32(p + 4);
    code = int(QvGetU32(p + 8));
    return true;
}
