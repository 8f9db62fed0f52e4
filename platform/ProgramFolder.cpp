/*
 * Finds the running program's folder from its /proc link, unless a folder has been set by hand.
 */
#include "platform/ProgramFolder.h"

#include <climits>
#include <unistd.h>

namespace platform
{
namespace
{
std::string g_override;
}

std::string ProgramFolder()
{
    if (!g_override.empty())
        return g_override;
    char buf[PATH_MAX];
    // readlink writes no terminating null, so the string below is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return "./";
    std::string path(buf, static_cast<size_t>(n));
    const auto cut = path.find_last_of('/');
    return cut == std::string::npos ? std::string("./") : path.substr(0, cut + 1);
}

void SetProgramFolder(const std::string& folder)
{
    g_override = folder;
    if (!g_override.empty() && g_override.back() != '/')
        g_override += '/';
}
} // namespace platform
