// A short run of the XTF reader's fuzz entry under the normal build's sanitizers: small files of every
// sample width and channel layout (the seeds of the fuzz corpus too, when their folder is given), their
// prefixes, and a few thousand mutations of them. A read past the bytes or undefined behaviour in the
// reader ends the run with an error.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

int FuzzXtfReader(const uint8_t* data, size_t size);

namespace
{
using Bytes = std::vector<unsigned char>;

void Put16(Bytes& b, size_t at, uint16_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

void Put32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

Bytes FileHeader(uint16_t width, uint32_t samples, const std::vector<uint8_t>& types = {})
{
    Bytes h(1024, 0);
    h[0] = 123;
    Put16(h, 262, width);
    Put32(h, 264, samples);
    Put16(h, 166, uint16_t(types.size()));
    for (size_t i = 0; i < types.size(); ++i)
        h[256 + 128 * i] = types[i];
    return h;
}

// A sonar packet: channels given by their sample counts (0: keep the last count), each sample a byte value.
Bytes Ping(int width, const std::vector<uint32_t>& counts, uint16_t channelsField)
{
    Bytes p(256, 0);
    Put16(p, 0, 0xFACE);
    Put16(p, 4, channelsField);
    uint32_t last = 0;
    for (size_t c = 0; c < counts.size(); ++c)
    {
        const size_t at = p.size();
        p.resize(at + 64, 0);
        Put16(p, at, uint16_t(c));
        Put32(p, at + 42, counts[c]);
        if (counts[c])
            last = counts[c];
        for (uint32_t i = 0; i < last * uint32_t(width); ++i)
            p.push_back(uint8_t(i * 37 + c));
    }
    Put32(p, 10, uint32_t(p.size()));
    return p;
}

Bytes Other(uint8_t type)
{
    Bytes p(40, 0x5A);
    Put16(p, 0, 0xFACE);
    p[2] = type;
    Put32(p, 10, uint32_t(p.size()));
    return p;
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& b : parts)
        all.insert(all.end(), b.begin(), b.end());
    return all;
}

std::vector<Bytes> Seeds()
{
    return {
        Join({FileHeader(1, 8), Ping(1, {8, 8}, 2), Other(3), Ping(1, {4, 0}, 0)}),
        Join({FileHeader(2, 0), Ping(2, {16, 16}, 2), Ping(2, {16, 0}, 2)}),
        Join({FileHeader(4, 0, {1, 2, 1, 2, 0}), Ping(4, {6, 6, 3, 3, 5}, 5), Other(0x2A)}),
        Join({FileHeader(2, 0, {2, 1}), Ping(2, {10, 10, 2, 2, 2, 2}, 6)}),
        // An empty first channel of 1-byte samples while the file header counts none either.
        Join({FileHeader(1, 0), Ping(1, {0, 5}, 2), Ping(1, {0, 0}, 2)}),
    };
}

Bytes Mutate(const std::vector<Bytes>& seeds, std::mt19937& random)
{
    Bytes b = seeds[random() % seeds.size()];
    if (b.empty())
        return b;
    switch (random() % 4)
    {
    case 0: // flip a few bytes
        for (int i = 0, n = 1 + int(random() % 4); i < n; ++i)
            b[random() % b.size()] ^= uint8_t(1 + random() % 255);
        break;
    case 1: // cut
        b.resize(random() % (b.size() + 1));
        break;
    default: // a lying field in a header: a count, a length, a width, the channel count
    {
        const size_t at = (random() % (b.size() / 2)) * 2;
        const uint32_t lies[] = {0, 1, 2, 7, 0xFFFF, 0x7FFFFFFF, 0xFFFFFFFF, uint32_t(b.size())};
        const uint32_t v = lies[random() % std::size(lies)];
        for (size_t i = 0; i < 4 && at + i < b.size(); ++i)
            b[at + i] = uint8_t(v >> (8 * i));
        break;
    }
    }
    return b;
}
} // namespace

int main(int argc, char** argv)
{
    std::vector<Bytes> seeds = Seeds();
    for (int i = 1; i < argc; ++i)
        for (const auto& entry : std::filesystem::directory_iterator(argv[i]))
        {
            std::ifstream in(entry.path(), std::ios::binary);
            seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    size_t inputs = 0;
    auto run = [&](const Bytes& b)
    {
        // Exactly the bytes, so a read past the end shows.
        const Bytes exact(b);
        FuzzXtfReader(exact.data(), exact.size());
        ++inputs;
    };
    for (const Bytes& s : seeds)
        for (size_t n = 0; n <= s.size(); n += s.size() > 2000 ? 509 : 3)
            run(Bytes(s.begin(), s.begin() + long(n)));
    std::mt19937 random(22);
    for (int i = 0; i < 1500; ++i)
        run(Mutate(seeds, random));
    std::printf("xtf reader: %zu inputs\n", inputs);
    return 0;
}
