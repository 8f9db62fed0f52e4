#pragma once

#include "intake/RecordTargets.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The multibeam's description of its own capabilities: the XML text of its configuration record,
// kept whole and asked by element and attribute name. A small scanner, not an XML parser: every query
// searches the text again from its start, and only texts written the way the sonar writes them are
// understood. An element is found only by a start tag written as its name and exactly one blank, an
// attribute only when its "=" follows the name directly; values hold at most 63 characters.
class CSonarDescription : public ISonarDescriptionTarget
{
public:
    static constexpr size_t MaxTextLength = 1048576;
    // Every query reads its attribute into a buffer of this many characters, terminator included.
    static constexpr unsigned ValueBufferChars = 64;

    CSonarDescription();
    ~CSonarDescription() override;
    CSonarDescription(const CSonarDescription&) = delete;
    CSonarDescription& operator=(const CSonarDescription&) = delete;

    // A NUL-terminated text of at most MaxTextLength characters replaces the description; null or a
    // longer text is refused and the previous description stays.
    bool LoadText(const char* text);
    bool HasText() const { return m_hasText; }
    size_t TextLength() const { return m_length; }

    bool GetAttribute(const char* element, const char* attribute, char* value, unsigned maxChars) const;
    // The characters between the ">" after the element's name and the next "<". A missing element
    // leaves out unchanged and still answers true.
    bool GetElementText(const char* element, char* out, unsigned maxChars) const;

    bool GetDeviceId(uint32_t* id) const;
    bool GetEnumerator(uint16_t* enumerator) const;
    bool GetName(char* out, unsigned maxChars) const;
    bool GetRangeMin(double* v) const;
    bool GetRangeMax(double* v) const;
    bool GetGainMin(double* v) const;
    bool GetGainMax(double* v) const;
    bool GetPowerMin(double* v) const;
    bool GetPowerMax(double* v) const;
    bool GetTxPulseLengthMin(double* v) const;
    bool GetTxPulseLengthMax(double* v) const;
    // Both limits, or 1.0 for both and false when either is missing.
    bool GetPingRate(double* min, double* max) const;
    bool GetSampleRate(float* rate) const;
    bool GetSonarType(uint32_t* type) const;
    // The uniform flag first (false and nothing set without it), then the spacing in radians (false
    // with only the flag set without it).
    bool GetRxBeamSpacing(float* spacingRadians, bool* uniform) const;

    // The record road: the text of a configuration record, length bytes without a terminator.
    void LoadText(const char* text, size_t length) override;
    bool RxBeamSpacing(double& radians) const override;

private:
    bool Load(const char* text, size_t length);
    bool FindElement(const char* name) const;
    bool FindAttribute(const char* name, char* value, unsigned maxChars) const;
    bool ReadUnsigned(const char* element, const char* attribute, uint32_t& out) const;
    bool ReadReal(const char* element, const char* attribute, double& out) const;

    std::string m_text;
    bool m_hasText = false;
    // Where the scanner stands; every query starts again from 0.
    mutable uint32_t m_searchPosition = 0;
    uint32_t m_length = 0;
};
