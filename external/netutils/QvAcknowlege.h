// The PLC's acknowledgement (record type 11000).
#pragma once

#include "netutils/QvProtocol.h"

enum tagESTATUS : uint32_t
{
    QV_STATUS_LINK_LOST = 0, // made by the client library when the link drops, never sent by a PLC
    QV_STATUS_OK = 1,
    QV_STATUS_FAILED = 2, // the command was understood but could not be carried out
    QV_STATUS_UNKNOWN_DEVICE = 3,
    QV_STATUS_BAD_COMMAND = 4, // unknown code or arguments that do not fit it
};

// Payload: u32 status, u32 id (the command id answered), i32 code (the command code answered).
constexpr uint32_t QV_ACK_PAYLOAD = 12;

class CQvAcknowlege
{
public:
    // Decodes a whole acknowledgement record (header, payload, CRC). flag is unused.
    bool Decode(unsigned char* bytes, const unsigned long& length, const bool& flag, tagESTATUS& status,
                unsigned long& id, int& code);
};
