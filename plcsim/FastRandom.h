// The sensors' noise source: a SplitMix64 sequence. A ping draws a few hundred thousand numbers, and
// the standard engine with its canonical doubles was most of the multibeam's time.
#pragma once

#include <cstdint>

namespace plcsim
{
class CFastRandom
{
public:
    explicit CFastRandom(uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ULL + 0x632BE59BD9B4E019ULL) {}

    uint64_t Next()
    {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1), 53 bits.
    double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

private:
    uint64_t m_state;
};
} // namespace plcsim
