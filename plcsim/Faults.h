// Damaged records for the robustness tests of the console: framing faults (bad CRC, truncated, lengths
// that lie, garbage between records) and payloads whose own counts lie under a sound CRC; and the header
// surgery the senders share (lengths, CRC, sequence number).
#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace plcsim
{

enum class FaultKind
{
    None,
    BadCrc,       // one payload byte flipped after the CRC was made
    Truncated,    // the record stops part way; the next record follows at once
    LongLength,   // the header claims more bytes than the record has
    ShortLength,  // the header claims fewer bytes than the record has (CRC resealed)
    Garbage,      // bytes that are no record, before a sound record
    CountLie,     // a count inside the payload claims more than the payload holds (CRC resealed)
    ShortPayload, // the payload is cut below its own layout (lengths and CRC resealed)
};

bool IsFramingFault(FaultKind kind);

class CFaultInjector
{
public:
    CFaultInjector(uint32_t seed, double probability);

    // Maybe damages the record; kind says what was done. Framing faults only when allowed.
    std::vector<unsigned char> Apply(std::vector<unsigned char> record, bool framing, FaultKind& kind);
    // The given damage, for tests and for the one framing fault of a recorded file.
    std::vector<unsigned char> Damage(std::vector<unsigned char> record, FaultKind kind);

private:
    std::mt19937 m_rng;
    std::uniform_real_distribution<double> m_uniform{0.0, 1.0};
    double m_probability;
};

// Recomputes the lengths (from the vector's size) and the CRC of a record after its payload was edited.
void Reseal(std::vector<unsigned char>& record);

// Gives a finished record another sequence number and moves its CRC with it (a damaged CRC stays
// damaged). Records whose length field is not their size are left alone.
void Restamp(std::vector<unsigned char>& record, uint32_t sequence);

} // namespace plcsim
