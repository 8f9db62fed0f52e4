// A short run of every fuzz entry under the normal build: sound records of each type, their
// prefixes, and a few thousand pseudo-random mutations of them. Built with the sanitizers, so a read
// past the bytes or undefined behaviour ends the run with an error.
#include "FuzzEntry.h"

#include "netutils/QvRecord.h"

#include <cstdio>
#include <random>

// No header declares these entries, so each name must match the one given to MARL_FUZZ_ENTRY in
// its own source; a mismatch shows only at link time.
int FuzzDecodeRecord(const uint8_t* data, size_t size);
int FuzzStatus(const uint8_t* data, size_t size);
int FuzzAcknowlege(const uint8_t* data, size_t size);
int FuzzFramer(const uint8_t* data, size_t size);
int FuzzFile(const uint8_t* data, size_t size);

namespace
{
using Bytes = std::vector<unsigned char>;

std::vector<Bytes> Seeds()
{
    QvSideScanPing ss;
    ss.port.assign(40, 0x1234);
    ss.starboard.assign(40, 0x0fff);
    QvSubBottomPing sbp;
    sbp.re.assign(30, 3);
    sbp.im.assign(30, 4);
    QvRemoteSettings rs;
    rs.filterFlags = 0x300;
    auto command = QvCommandWriter(213, 5, 0);
    command.I32(1).I32(2).I32(3).Text("name");
    return {QvBuildSideScan(11002, {}, ss),
            QvBuildSubBottom(11000, {}, sbp),
            QvBuildNavigation(5000, {}, QvNavigation{}),
            QvBuildSonarSettings(9000, {}, {50.0f, 1500.0f}),
            QvBuildSonarConfig(9000, {}, "<Sonar><Name deviceid=\"7125\"/></Sonar>"),
            QvBuildBeamGeometry(9000, {}, {0.1f, 0.2f}, {1.0f, 2.0f}),
            QvBuildBathymetry(9000, {}, {0.1f, 0.2f, 0.3f}),
            QvBuildImagery(9000, {}, 4, 3, Bytes(12, 7)),
            QvBuildRemoteControl(9000, {}, 1003, 25.0f),
            QvBuildRemoteSettings(9000, {}, rs),
            QvBuildAcknowledge(0, {}, 1, 2, 3),
            QvBuildStatus(0, {}, 1, 1, 4, "7,2,33,Pump"),
            command.Finish()};
}

// Works on a copy, so the seeds stay sound for later calls. Seeds must not be empty, because its
// size is the divisor that picks one.
Bytes Mutate(const std::vector<Bytes>& seeds, std::mt19937& random)
{
    Bytes b = seeds[random() % seeds.size()];
    switch (random() % 6)
    {
    case 0: // flip a few bytes
        // The XOR value is 1 to 255 and never 0, so each flip changes its byte, though a second
        // flip at the same place can undo the first.
        for (int i = 0, n = 1 + int(random() % 4); i < n && !b.empty(); ++i)
            b[random() % b.size()] ^= uint8_t(1 + random() % 255);
        break;
    case 1: // cut
        // The + 1 lets the length run from 0 up to the whole record.
        b.resize(random() % (b.size() + 1));
        break;
    case 2: // a lying 32-bit field: length, count or text length
        if (b.size() >= 8)
        {
            // Picks a 4-byte aligned offset: 44 bytes give 11 slots, so offsets 0 to 40. The size
            // check above keeps the divisor from being zero.
            const size_t at = (random() % (b.size() / 4)) * 4;
            const uint32_t lies[] = {
                0, 1, 0x7fffffff, 0xffffffff, uint32_t(b.size()), uint32_t(b.size() * 2)};
            const uint32_t v = lies[random() % std::size(lies)];
            // Writes the value lowest byte first, whatever the byte order of the host.
            for (int i = 0; i < 4 && at + i < b.size(); ++i)
                b[at + i] = uint8_t(v >> (8 * i));
        }
        break;
    case 3: // splice two records with garbage between
    {
        const Bytes& other = seeds[random() % seeds.size()];
        for (int i = 0, n = int(random() % 20); i < n; ++i)
            b.push_back(uint8_t(random()));
        // Appends only a prefix of the second record, from nothing to all of it, so the splice
        // often ends in the middle of a record.
        b.insert(b.end(), other.begin(), other.begin() + long(random() % (other.size() + 1)));
        break;
    }
    case 4: // noise
        // Discards the seed's content; only its buffer is reused, at 0 to 399 bytes.
        b.resize(random() % 400);
        for (auto& x : b)
            x = uint8_t(random());
        break;
    default: // grow with zeros
        b.resize(b.size() + random() % 64, 0);
        break;
    }
    return b;
}
} // namespace

int main()
{
    struct Entry
    {
        const char* name;
        int (*run)(const uint8_t*, size_t);
    };
    const Entry entries[] = {{"DecodeRecord", FuzzDecodeRecord},
                             {"CQvStatus", FuzzStatus},
                             {"CQvAcknowlege", FuzzAcknowlege},
                             {"framer", FuzzFramer},
                             {"CQvFile", FuzzFile}};
    const auto seeds = Seeds();
    // The fixed seed makes runs repeat. All entries share this one generator, so reordering the
    // table or changing a count alters the inputs of the entries after it.
    std::mt19937 random(20261218);
    for (const Entry& e : entries)
    {
        size_t inputs = 0;
        for (const Bytes& s : seeds)
        {
            // Seeds of up to 200 bytes are tried at every length, including empty and whole.
            // Longer ones go in steps of 7: 205 bytes gives 0, 7 and so on up to 203.
            for (size_t n = 0; n <= s.size(); n += (s.size() > 200 ? 7 : 1))
            {
                const Bytes prefix(s.begin(), s.begin() + long(n)); // exact size, for the sanitizers
                e.run(prefix.data(), prefix.size());
                ++inputs;
            }
        }
        // FuzzFile writes and rereads a temporary file on each run, so it gets fewer rounds.
        const int mutations = e.run == FuzzFile ? 1000 : 4000;
        for (int i = 0; i < mutations; ++i)
        {
            const Bytes b = Mutate(seeds, random);
            e.run(b.data(), b.size());
            ++inputs;
        }
        std::printf("%-14s %zu inputs\n", e.name, inputs);
    }
    // Return values of the entries are ignored: a failed check aborts the process, so getting here
    // means that none failed.
    return 0;
}
