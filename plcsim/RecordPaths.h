// Where the PLC's log files go: a folder named by a console is always kept below the data root.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace plcsim
{
// The folder below root that a console's folder text stands for. Drive letters and leading slashes are
// dropped (absolute paths are taken from the root), both slash kinds separate; "..", empty names with
// control characters or colons, and anything that a link would carry out of the root are refused.
std::optional<std::filesystem::path> MapRecordFolder(const std::filesystem::path& root,
                                                     const std::string& text);

// True when p is root or lies below it, part by part (both already resolved).
bool IsBelow(const std::filesystem::path& root, const std::filesystem::path& p);

// A path below root as the console shows it: "C:\" and the parts joined by backslashes.
std::string PlcPathText(const std::filesystem::path& root, const std::filesystem::path& path);

// A file name a console asks for: a bare name (no folder part), ".sqv" added when missing.
std::optional<std::string> SafeFileName(const std::string& text);
} // namespace plcsim
