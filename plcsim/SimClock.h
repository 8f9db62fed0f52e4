// Record times: the simulated seconds of a run laid on a UTC start instant.
#pragma once

#include "netutils/QvRecord.h"

#include <cstdint>

namespace plcsim
{
// UTC seconds since 1970 to the record time layout (year, day of year, h, m, s).
QvTime ToQvTime(double unixSeconds);
double UnixNow();
} // namespace plcsim
