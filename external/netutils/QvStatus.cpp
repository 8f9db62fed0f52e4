/*
 * Decodes a status record into type, mode, code and text, clearing the stored text first so that a
 * failure leaves none behind.
 */
#include "netutils/QvStatus.h"

#include <cstring>

bool CQvStatus::Decode(unsigned char* bytes, const unsigned long& length, const bool& /*flag*/,
                       tagEMESSAGETYPE& type, tagEMODE& mode, int& code)
{
    m_text.clear();
    size_t n = 0;
    const unsigned char* p =
        CQvProtocol::TypedPayload(bytes, length, QvType::StatusMessage, QV_STATUS_FIXED, n);
    if (p == nullptr)
        return false;
    uint32_t textLength = QvGetU32(p + 12);
    // Adding QV_STATUS_FIXED to textLength could wrap in 32 bits, so it is subtracted from n
    // instead.
    if (textLength > n - QV_STATUS_FIXED)
        return false;
    const char* text = reinterpret_cast<const char*>(p + QV_STATUS_FIXED);
    const void* nul = std::memchr(text, 0, textLength);
    size_t used = nul ? size_t(static_cast<const char*>(nul) - text) : textLength;
    // The outputs are written only after the checks above.
    type = tagEMESSAGETYPE(QvGetU32(p));
    mode = tagEMODE(QvGetU32(p + 4));
    code = int(QvGetU32(p + 8));
    m_text.assign(text, used);
    return true;
}
