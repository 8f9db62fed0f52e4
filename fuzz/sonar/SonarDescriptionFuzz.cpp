// The sonar description's scanner on any text: every query, and names and buffer sizes taken from the
// input itself. Nothing may be read past the text or written past a buffer, and every value answered
// must fit the buffer it was asked for.
#include "fuzz/FuzzEntry.h"

#include "sonar/SonarDescription.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
void Check(bool ok, const char* value, unsigned maxChars)
{
    if (ok && std::strlen(value) >= maxChars)
        std::abort();
}

void Ask(const CSonarDescription& d, const std::string& element, const std::string& attribute,
         unsigned maxChars)
{
    // Exactly maxChars bytes, so the sanitizer sees a write past the end.
    std::string value(maxChars, '\x7f');
    Check(d.GetAttribute(element.c_str(), attribute.c_str(), value.data(), maxChars), value.c_str(),
          maxChars);
    // An unchanged buffer reads as the empty string; a written one must be terminated inside it.
    std::string text(maxChars, '\x7f');
    text.push_back(0);
    text[0] = 0;
    Check(d.GetElementText(element.c_str(), text.data(), maxChars), text.c_str(), maxChars ? maxChars : 1);
}

void Query(const CSonarDescription& d)
{
    uint32_t u = 0;
    uint16_t e = 0;
    double v = 0, w = 0;
    float f = 0;
    bool flag = false;
    char name[128] = {};
    d.GetDeviceId(&u);
    d.GetEnumerator(&e);
    Check(d.GetName(name, sizeof name), name, sizeof name);
    d.GetRangeMin(&v);
    d.GetRangeMax(&v);
    d.GetGainMin(&v);
    d.GetGainMax(&v);
    d.GetPowerMin(&v);
    d.GetPowerMax(&v);
    d.GetTxPulseLengthMin(&v);
    d.GetTxPulseLengthMax(&v);
    if (!d.GetPingRate(&v, &w) && (v != 1.0 || w != 1.0))
        std::abort();
    d.GetSampleRate(&f);
    d.GetSonarType(&u);
    d.GetRxBeamSpacing(&f, &flag);
    d.RxBeamSpacing(v);
}
} // namespace

MARL_FUZZ_ENTRY(FuzzSonarDescription)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    CSonarDescription d;
    // As the record road hands it: length bytes, no terminator.
    const std::string exact = input;
    d.LoadText(exact.data(), exact.size());
    Query(d);

    // Names and a buffer size from the input's last bytes, the text before them.
    const size_t cut = input.rfind('\x01');
    if (cut != std::string::npos && cut + 1 < input.size())
    {
        const std::string tail = input.substr(cut + 1);
        const size_t split = tail.find('\x02');
        const std::string element = tail.substr(0, split);
        const std::string attribute = split == std::string::npos ? "min" : tail.substr(split + 1);
        const unsigned maxChars = unsigned(uint8_t(tail[0])) % 80;
        const std::string text = input.substr(0, cut);
        if (d.LoadText(text.c_str()))
            Ask(d, element.c_str(), attribute.c_str(), maxChars);
    }
    return 0;
}
