/*
 * Answers questions about a sonar's capabilities by scanning its stored XML text directly. Load
 * copies the text in; after that the numeric getters go through ReadUnsigned or ReadReal to
 * GetAttribute, which rewinds m_searchPosition, lets FindElement move it to the blank after the
 * element's name and has FindAttribute go on from there. GetElementText shares the first half of
 * that path. The position is mutable state behind const methods, so two threads must not query one
 * object at the same time. Until a text has been loaded the queries answer false.
 */
#include "sonar/SonarDescription.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace
{
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Folds A to Z alone and so gives the same answer in every locale; other bytes pass through
// unchanged.
char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool SameIgnoringCase(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

// Leading blanks, a sign, decimal digits up to the first other character; 0 without digits. Too many
// digits saturate instead of overflowing.
uint32_t DecimalUnsigned(const char* s)
{
    while (IsSpace(*s))
        ++s;
    bool negative = false;
    if (*s == '+' || *s == '-')
        negative = *s++ == '-';
    uint64_t v = 0;
    // The limit is tested before multiplying, so v * 10 + 9 still fits 64 bits. For "4294967296" v
    // is 429496729 before the last digit and 4294967296 after it, which the check below the loop
    // brings down to 4294967295.
    for (; *s >= '0' && *s <= '9'; ++s)
        v = v >= 0xFFFFFFFFull ? 0xFFFFFFFFull : v * 10 + uint64_t(*s - '0');
    if (v > 0xFFFFFFFFull)
        v = 0xFFFFFFFFull;
    // A minus wraps around in unsigned arithmetic: "-1" gives 4294967295.
    return negative ? uint32_t(0 - v) : uint32_t(v);
}

// The usual decimal real conversion, whatever locale the program runs in.
double DecimalReal(const char* s)
{
    // Made once and kept for the life of the program. In a locale with a decimal comma, plain
    // strtod would read "0.5" as 0.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c ? strtod_l(s, nullptr, c) : std::strtod(s, nullptr);
}

// A value counts as yes when it is a beginning of "yes", compared without regard to case: the empty
// value too.
bool IsYes(const char* value)
{
    const size_t n = std::strlen(value);
    // Compares as many characters as value has, so "Y" and "ye" pass; the length test refuses
    // "yess" and keeps the comparison inside "yes".
    return n <= 3 && SameIgnoringCase(value, "yes", n);
}
} // namespace

CSonarDescription::CSonarDescription() = default;
CSonarDescription::~CSonarDescription() = default;

bool CSonarDescription::Load(const char* text, size_t length)
{
    // Refuses before any member changes. The limit also guarantees that the length fits the 32
    // bits of m_length and m_searchPosition.
    if (!text || length > MaxTextLength)
        return false;
    m_text.assign(text, length);
    m_length = uint32_t(length);
    m_hasText = true;
    m_searchPosition = 0;
    return true;
}

bool CSonarDescription::LoadText(const char* text)
{
    if (!text)
        return false;
    // One character more than allowed is enough to know the text is too long.
    return Load(text, strnlen(text, MaxTextLength + 1));
}

void CSonarDescription::LoadText(const char* text, size_t length)
{
    // The record's text ends at its first NUL, if it has one before the payload ends.
    if (text)
        length = strnlen(text, length);
    // A refusal is not reported from here; the previous description stays. Since the cut at the
    // NUL comes before the size test, a payload over the limit still loads when its NUL comes
    // early enough.
    Load(text, length);
}

bool CSonarDescription::RxBeamSpacing(double& radians) const
{
    float spacing = 0.0f;
    bool uniform = false;
    if (!GetRxBeamSpacing(&spacing, &uniform))
        return false;
    radians = double(spacing);
    return true;
}

bool CSonarDescription::FindElement(const char* name) const
{
    const size_t wanted = std::strlen(name);
    const char* t = m_text.data();
    bool inName = false;
    size_t start = 0;
    for (size_t i = m_searchPosition; i < m_length; ++i)
    {
        if (t[i] == '<')
        {
            inName = true;
            start = i + 1;
        }
        else if (t[i] == ' ' && inName)
        {
            // Take a tag that reads Range min="1.0" max="200" after its "<" at index 0: the name
            // starts at 1 and the blank stands at 6, so 6 - 1 = 5 is the length of "Range". The
            // position stays on that blank for the caller to go on from.
            if (i - start == wanted && std::memcmp(t + start, name, wanted) == 0)
            {
                m_searchPosition = uint32_t(i);
                return true;
            }
            // Only the first word after "<" can be the element's name; later blanks are ignored
            // until another "<" comes.
            inName = false;
        }
    }
    return false;
}

bool CSonarDescription::FindAttribute(const char* name, char* value, unsigned maxChars) const
{
    const size_t wanted = std::strlen(name);
    const char* t = m_text.data();
    bool inValue = false, inWord = false;
    size_t wordStart = 0;
    size_t i = m_searchPosition;
    for (; i < m_length; ++i)
    {
        const char c = t[i];
        if (c == '>')
            return false;
        if (c == '"')
        {
            inValue = !inValue;
            continue;
        }
        // Quoted characters never start or end a word, so an "=" or a blank inside a value is not
        // taken for part of a name.
        if (inValue)
            continue;
        if (!inWord && c != ' ')
        {
            inWord = true;
            wordStart = i;
        }
        if (inWord && c == '=')
        {
            // With "max" wanted in the tag above, "min" has the right length but other letters.
            // The next word starts at 17 and its "=" stands at 20, so the value is read from 20 +
            // 2 = 22.
            if (i - wordStart == wanted && SameIgnoringCase(t + wordStart, name, wanted))
                break;
            inWord = false;
        }
    }
    if (i >= m_length || maxChars == 0)
        return false;
    // The character after "=" is taken for the opening quote, whatever it is.
    size_t taken = 0;
    for (size_t j = i + 2;; ++j)
    {
        if (j >= m_length)
            return false;
        if (t[j] == '"')
        {
            value[taken] = 0;
            m_searchPosition = uint32_t(j);
            return true;
        }
        // Keeps one place for the terminator: with maxChars 64 a 63rd character still fits and a
        // 64th refuses the value. By then value holds an unterminated beginning, which callers
        // must not use.
        if (taken == maxChars - 1)
            return false;
        value[taken++] = t[j];
    }
}

bool CSonarDescription::GetAttribute(const char* element, const char* attribute, char* value,
                                     unsigned maxChars) const
{
    m_searchPosition = 0;
    if (!m_hasText || !element || !attribute || !value)
        return false;
    // Only the first element of that name is asked; if it lacks the attribute, later ones are not
    // tried.
    return FindElement(element) && FindAttribute(attribute, value, maxChars);
}

bool CSonarDescription::GetElementText(const char* element, char* out, unsigned maxChars) const
{
    m_searchPosition = 0;
    if (!m_hasText || !element || !out)
        return false;
    if (!FindElement(element))
        return true;
    const char* t = m_text.data();
    size_t i = m_searchPosition;
    while (i < m_length && t[i] != '>')
        ++i;
    // Without a ">" both i and end stand at m_length, and the text comes out empty.
    size_t end = i < m_length ? ++i : i;
    while (end < m_length && t[end] != '<')
        ++end;
    const size_t n = end - i;
    // Zero is tested first because maxChars - 1 would wrap to the largest unsigned value.
    if (maxChars == 0 || n > maxChars - 1)
        return false;
    std::memcpy(out, t + i, n);
    out[n] = 0;
    return true;
}

// A value without digits still succeeds, as 0; on false, out keeps what it had.
bool CSonarDescription::ReadUnsigned(const char* element, const char* attribute, uint32_t& out) const
{
    char value[ValueBufferChars];
    if (!GetAttribute(element, attribute, value, ValueBufferChars))
        return false;
    out = DecimalUnsigned(value);
    return true;
}

bool CSonarDescription::ReadReal(const char* element, const char* attribute, double& out) const
{
    char value[ValueBufferChars];
    if (!GetAttribute(element, attribute, value, ValueBufferChars))
        return false;
    out = DecimalReal(value);
    return true;
}

bool CSonarDescription::GetDeviceId(uint32_t* id) const
{
    // The null test has to come first, since *id is bound to a reference in the call; the getters
    // below follow the same order.
    return id && ReadUnsigned("Name", "deviceid", *id);
}

bool CSonarDescription::GetEnumerator(uint16_t* enumerator) const
{
    // Read at 32 bits, then cut to the low 16: 65537 becomes 1.
    uint32_t v = 0;
    if (!enumerator || !ReadUnsigned("Name", "enumerator", v))
        return false;
    *enumerator = uint16_t(v);
    return true;
}

bool CSonarDescription::GetName(char* out, unsigned maxChars) const
{
    return GetElementText("Name", out, maxChars);
}

bool CSonarDescription::GetRangeMin(double* v) const
{
    return v && ReadReal("Range", "min", *v);
}

bool CSonarDescription::GetRangeMax(double* v) const
{
    return v && ReadReal("Range", "max", *v);
}

bool CSonarDescription::GetGainMin(double* v) const
{
    return v && ReadReal("Gain", "min", *v);
}

bool CSonarDescription::GetGainMax(double* v) const
{
    return v && ReadReal("Gain", "max", *v);
}

bool CSonarDescription::GetPowerMin(double* v) const
{
    return v && ReadReal("Power", "min", *v);
}

bool CSonarDescription::GetPowerMax(double* v) const
{
    return v && ReadReal("Power", "max", *v);
}

bool CSonarDescription::GetTxPulseLengthMin(double* v) const
{
    return v && ReadReal("TxPulseLength", "min", *v);
}

bool CSonarDescription::GetTxPulseLengthMax(double* v) const
{
    return v && ReadReal("TxPulseLength", "max", *v);
}

bool CSonarDescription::GetPingRate(double* min, double* max) const
{
    if (!min || !max)
        return false;
    // Locals keep half a pair from the caller: with only "min" present lo is filled, yet both
    // outputs become 1.0.
    double lo = 0.0, hi = 0.0;
    if (ReadReal("PingRate", "min", lo) && ReadReal("PingRate", "max", hi))
    {
        *min = lo;
        *max = hi;
        return true;
    }
    *min = 1.0;
    *max = 1.0;
    return false;
}

bool CSonarDescription::GetSampleRate(float* rate) const
{
    double v = 0.0;
    if (!rate || !ReadReal("SampleRate", "rate", v))
        return false;
    *rate = float(v);
    return true;
}

bool CSonarDescription::GetSonarType(uint32_t* type) const
{
    return type && ReadUnsigned("SonarType", "type", *type);
}

bool CSonarDescription::GetRxBeamSpacing(float* spacingRadians, bool* uniform) const
{
    if (!spacingRadians || !uniform)
        return false;
    char value[ValueBufferChars];
    if (!GetAttribute("RxBeamSpacing", "uniform", value, ValueBufferChars))
        return false;
    *uniform = IsYes(value);
    double spacing = 0.0;
    if (!ReadReal("RxBeamSpacing", "angles", spacing))
        return false;
    *spacingRadians = float(spacing);
    return true;
}
