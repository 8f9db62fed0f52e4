// The wall clock a run starts from when no start instant is given.
#pragma once

namespace plcsim
{
double UnixNow();
} // namespace plcsim
