#pragma once

#include <cstddef>
#include <cstdint>

// How many of something were refused, by why: Why is an enum whose None is 0 and whose Count ends it.
template <class Why> class CRefusalCounts
{
public:
    void Count(Why why)
    {
        if (why != Why::None)
            ++m_counts[size_t(why)];
    }
    uint64_t Of(Why why) const { return m_counts[size_t(why)]; }
    uint64_t Total() const
    {
        uint64_t n = 0;
        for (uint64_t c : m_counts)
            n += c;
        return n;
    }

private:
    uint64_t m_counts[size_t(Why::Count)] = {};
};
