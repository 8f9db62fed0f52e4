/*
 * Creates a uniquely named folder on the first call, keeps its name in a static pointer for later
 * calls, and removes the whole tree through an exit handler.
 */
#include "FuzzTemp.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace
{
// Never destroyed: the removal at exit still needs the name after static objects have gone.
const std::string* g_folder = nullptr;

void RemoveFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(*g_folder, ignored);
}
} // namespace

const std::string& FuzzTempFolder()
{
    if (g_folder)
        return *g_folder;
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && *tmp ? tmp : "/tmp";
    if (base.back() != '/')
        base += '/';
    const std::string pattern = base + "marl-fuzz-XXXXXX";
    // mkdtemp overwrites the six X's in place, so it gets a writable, NUL-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data()))
    {
        std::perror(pattern.c_str());
        std::abort();
    }
    g_folder = new std::string(std::string(name.data()) + '/');
    // Registered after g_folder is set, because the handler dereferences it unchecked.
    std::atexit(RemoveFolder);
    return *g_folder;
}

std::string FuzzTempPath(const std::string& name)
{
    return FuzzTempFolder() + name;
}
