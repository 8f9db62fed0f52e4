#pragma once

#include <cstdint>
#include <ctime>
#include <vector>

// The workstation clock as the system sees it: read and set in UTC, read in local time.
struct SystemTime
{
    std::uint16_t year = 0;
    std::uint16_t month = 0;     // 1..12
    std::uint16_t dayOfWeek = 0; // 0 Sunday
    std::uint16_t day = 0;       // 1..31
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    std::uint16_t second = 0;
    std::uint16_t milliseconds = 0;
};

bool operator==(const SystemTime& a, const SystemTime& b);

class IClock
{
public:
    virtual ~IClock() = default;
    virtual SystemTime UtcNow() = 0;
    virtual SystemTime LocalNow() = 0;
    // Seconds since the epoch.
    virtual std::time_t Now() = 0;
    // Fails silently (false) without the right to set the clock.
    virtual bool SetUtc(const SystemTime& t) = 0;
    // Blocks the calling thread.
    virtual void Sleep(int ms) = 0;
};

// clock_gettime / clock_settime.
class CSystemClock : public IClock
{
public:
    SystemTime UtcNow() override;
    SystemTime LocalNow() override;
    std::time_t Now() override;
    bool SetUtc(const SystemTime& t) override;
    void Sleep(int ms) override;
};

// For tests: a clock that stands still until told, and remembers every SetUtc and every sleep
// (which returns at once).
class CFakeClock : public IClock
{
public:
    SystemTime utc{2026, 12, 5, 18, 10, 0, 0, 0};
    SystemTime local{2026, 12, 5, 18, 10, 0, 0, 0};
    std::time_t now = 1797588000;
    int setCount = 0;
    SystemTime lastSet{};
    std::vector<int> sleeps;

    void Sleep(int ms) override { sleeps.push_back(ms); }

    SystemTime UtcNow() override { return utc; }
    SystemTime LocalNow() override { return local; }
    std::time_t Now() override { return now; }
    bool SetUtc(const SystemTime& t) override
    {
        ++setCount;
        lastSet = t;
        utc = t;
        return true;
    }
};

namespace platform
{
// Whether t names a real instant (1970 on, every field in its range, the day within its month); the
// system clock is never set from anything else, since record headers come from outside.
bool ValidSystemTime(const SystemTime& t);
// The clock every part of the system uses; the system clock unless a test installed another.
IClock& Clock();
// Installs c (not owned); null restores the system clock.
void SetClock(IClock* c);
} // namespace platform
