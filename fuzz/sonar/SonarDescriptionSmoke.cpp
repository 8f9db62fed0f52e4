// A short run of the description scanner's fuzz entry under the normal build's sanitizers: the sonar's
// own texts, their prefixes, and a few thousand mutations of them.
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

int FuzzSonarDescription(const uint8_t* data, size_t size);

namespace
{
std::vector<std::string> Seeds()
{
    return {"<Sonar><Name deviceid=\"7125\" enumerator=\"0\">Kestro QV</Name>\n"
            "<Range min=\"5\" max=\"500\"/><PingRate min=\"1\" max=\"50\"/>"
            "<RxBeamSpacing uniform=\"yes\" angles=\"0.0082\"/></Sonar>",
            "<Range min=\"5\x01Range\x02min",
            "<Name deviceid=\"1\">abc\x01\x05Name",
            std::string(2000, '<'),
            "<Range unit=\"a>b\" min=\"" + std::string(70, '9') + "\"\x01\x40Range\x02min",
            "<Gain min=x\x01\x00Gain\x02min"};
}
} // namespace

int main()
{
    // A fixed seed and plain remainders, with no library distribution, give the same mutations on
    // each run, so a failure can be repeated.
    std::mt19937 random(1294);
    size_t inputs = 0;
    auto run = [&](const std::string& s)
    {
        // Exactly the bytes, so a read past the end shows.
        const std::vector<uint8_t> bytes(s.begin(), s.end());
        FuzzSonarDescription(bytes.data(), bytes.size());
        ++inputs;
    };
    const auto seeds = Seeds();
    // Seeds of up to 300 characters are cut at each length from 0 to the whole; the 2000-character
    // one steps by 37, giving 55 prefixes that end at 1998.
    for (const std::string& s : seeds)
        for (size_t n = 0; n <= s.size(); n += s.size() > 300 ? 37 : 1)
            run(s.substr(0, n));
    // Holds the bytes 1 and 2 as well, so a mutation can move the places where the entry splits
    // off its names.
    const char alphabet[] = "<> =\"\x01\x02RangeminNamexyz/";
    for (int i = 0; i < 20000; ++i)
    {
        std::string s = seeds[random() % seeds.size()];
        // One to six edits; a string erased to nothing ends them, since the remainder by its size
        // would divide by zero.
        for (int k = 0, n = 1 + int(random() % 6); k < n && !s.empty(); ++k)
        {
            const size_t at = random() % s.size();
            switch (random() % 3)
            {
            case 0:
                s[at] = alphabet[random() % (sizeof alphabet - 1)];
                break;
            case 1:
                // A count reaching past the end is cut to what is left.
                s.erase(at, 1 + random() % 8);
                break;
            default:
                s.insert(at, 1, alphabet[random() % (sizeof alphabet - 1)]);
                break;
            }
        }
        run(s);
    }
    std::printf("sonar description: %zu inputs\n", inputs);
    return 0;
}
