#include "plcsim/SimClock.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace plcsim
{
QvTime ToQvTime(double unixSeconds)
{
    const double whole = std::floor(unixSeconds);
    const auto t = static_cast<std::time_t>(whole);
    std::tm tm{};
    gmtime_r(&t, &tm);
    QvTime q;
    q.year = static_cast<uint16_t>(tm.tm_year + 1900);
    q.day = static_cast<uint16_t>(tm.tm_yday + 1);
    q.hours = static_cast<uint8_t>(tm.tm_hour);
    q.minutes = static_cast<uint8_t>(tm.tm_min);
    q.seconds = static_cast<float>(tm.tm_sec + (unixSeconds - whole));
    // A float that rounds up to 60 would read as a minute too many.
    if (q.seconds >= 60.0f)
        q.seconds = 59.999f;
    return q;
}

double UnixNow()
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}
} // namespace plcsim
