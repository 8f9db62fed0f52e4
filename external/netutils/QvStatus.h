// The PLC's status message (record type 11002).
#pragma once

#include "netutils/QvProtocol.h"
#include <string>

enum tagEMESSAGETYPE : uint32_t
{
    QV_MSG_REPORT = 0, // a report or information text, answered to a query
    QV_MSG_ALARM = 1,  // an alarm, warning or status event
};

enum tagEMODE : uint32_t
{
    QV_MODE_CLEAR = 0, // the condition has gone (or: information only)
    QV_MODE_RAISE = 1, // the condition is active
};

// Payload: u32 message type, u32 mode, i32 code, u32 text length, text bytes (no terminator needed).
constexpr uint32_t QV_STATUS_FIXED = 16;
constexpr uint32_t QV_STATUS_MAX_TEXT = QV_MAX_PAYLOAD - QV_STATUS_FIXED;

class CQvStatus
{
public:
    // Decodes a whole status record (header, payload, CRC). The text stops at its length or at a
    // NUL, whichever comes first. flag is unused.
    bool Decode(unsigned char* bytes, const unsigned long& length, const bool& flag, tagEMESSAGETYPE& type,
                tagEMODE& mode, int& code);
    // The text of the message last decoded; empty after a failed decode.
    const std::string& Message() const { return m_text; }

private:
    std::string m_text;
};
