/*
 * Reads and sets the machine's real-time clock and hands out the clock in use. Both broken-down
 * readings start from the same kind of timespec and differ only in the time zone applied. Setting
 * runs the other way: the fields are checked, turned into seconds and then written with the
 * milliseconds added back.
 */
#include "platform/Clock.h"

#include <chrono>
#include <thread>

#include <time.h>

bool operator==(const SystemTime& a, const SystemTime& b)
{
    return a.year == b.year && a.month == b.month && a.dayOfWeek == b.dayOfWeek && a.day == b.day &&
           a.hour == b.hour && a.minute == b.minute && a.second == b.second &&
           a.milliseconds == b.milliseconds;
}

namespace
{
SystemTime FromTm(const struct tm& tm, long nanoseconds)
{
    SystemTime t;
    // struct tm counts years from 1900 and months from 0, so tm_year 126 with tm_mon 11 becomes
    // year 2026, month 12.
    t.year = static_cast<std::uint16_t>(tm.tm_year + 1900);
    t.month = static_cast<std::uint16_t>(tm.tm_mon + 1);
    t.dayOfWeek = static_cast<std::uint16_t>(tm.tm_wday);
    t.day = static_cast<std::uint16_t>(tm.tm_mday);
    t.hour = static_cast<std::uint16_t>(tm.tm_hour);
    t.minute = static_cast<std::uint16_t>(tm.tm_min);
    t.second = static_cast<std::uint16_t>(tm.tm_sec);
    // Cut, not rounded: 999999999 ns gives 999, so the field never reaches 1000.
    t.milliseconds = static_cast<std::uint16_t>(nanoseconds / 1000000);
    return t;
}
} // namespace

SystemTime CSystemClock::UtcNow()
{
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    struct tm tm;
    gmtime_r(&ts.tv_sec, &tm);
    return FromTm(tm, ts.tv_nsec);
}

SystemTime CSystemClock::LocalNow()
{
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    struct tm tm;
    localtime_r(&ts.tv_sec, &tm);
    return FromTm(tm, ts.tv_nsec);
}

std::time_t CSystemClock::Now()
{
    return ::time(nullptr);
}

bool CSystemClock::SetUtc(const SystemTime& t)
{
    // timegm would quietly roll a bad field into the next one and set the clock wrong.
    if (!platform::ValidSystemTime(t))
        return false;
    // The weekday is not passed on, because timegm ignores it and works it out from the date.
    struct tm tm = {};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    const time_t secs = timegm(&tm);
    // -1 is also the second before 1970 began, but the check above has refused that year, so here
    // it means failure.
    if (secs == static_cast<time_t>(-1))
        return false;
    struct timespec ts;
    ts.tv_sec = secs;
    ts.tv_nsec = static_cast<long>(t.milliseconds) * 1000000L;
    return clock_settime(CLOCK_REALTIME, &ts) == 0;
}

namespace platform
{
bool ValidSystemTime(const SystemTime& t)
{
    // The month must be in range before it indexes the table below; the day's upper limit waits
    // for the month's length.
    if (t.year < 1970 || t.year > 9999 || t.month < 1 || t.month > 12 || t.day < 1 || t.hour > 23 ||
        t.minute > 59 || t.second > 59 || t.milliseconds > 999)
        return false;
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (t.year % 4 == 0 && t.year % 100 != 0) || t.year % 400 == 0;
    // February 2000 gets 29 days because 400 divides the year, February 2100 only 28.
    const int inMonth = days[t.month - 1] + (t.month == 2 && leap ? 1 : 0);
    return t.day <= inMonth;
}

namespace
{
CSystemClock g_systemClock;
IClock* g_clock = nullptr;
} // namespace

IClock& Clock()
{
    return g_clock ? *g_clock : g_systemClock;
}

void SetClock(IClock* c)
{
    g_clock = c;
}
} // namespace platform

void CSystemClock::Sleep(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
