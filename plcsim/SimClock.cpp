/*
 * Reads the system clock as fractional seconds since the Unix epoch.
 */
#include "plcsim/SimClock.h"

#include <chrono>

namespace plcsim
{
double UnixNow()
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}
} // namespace plcsim
