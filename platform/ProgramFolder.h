#pragma once

#include <string>

namespace platform
{
// The folder of the program file with its trailing '/' (from /proc/self/exe).
std::string ProgramFolder();
// Tests point the program folder at a sandbox of their own; empty restores the real one.
void SetProgramFolder(const std::string& folder);
} // namespace platform
