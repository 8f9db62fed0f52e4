#pragma once

namespace platform
{
// Registers the program's built-in resources (":/res/..."). They live in a static library, whose
// registration the linker would otherwise drop; safe to call any number of times.
void InitResources();
} // namespace platform
