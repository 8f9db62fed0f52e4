#include "netutils/QvAcknowlege.h"

bool CQvAcknowlege::Decode(unsigned char* bytes, const unsigned long& length, const bool& flag,
                           tagESTATUS& status, unsigned long& id, int& code)
{
    CQvProtocol protocol;
    tagRECORDHEADERQVVERSION4* header = nullptr;
    unsigned char* p = nullptr;
    unsigned long n = 0;
    if (!protocol.DecodeRecord(bytes, length, flag, header, p, n))
        return false;
    if (header->recordType != QvType::Acknowledge || n < QV_ACK_PAYLOAD)
        return false;
    status = tagESTATUS(QvGetU32(p));
    id = QvGetU32(p + 4);
    code = int(QvGetU32(p + 8));
    return true;
}
