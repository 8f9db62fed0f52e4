/*
 * Makes folders of the process's own with mkdtemp, hands out paths in them and deletes them at
 * exit. Each of the two folder getters keeps its result in a static, so the work is done on the
 * first call only. They share MakeFolder and the g_folders list that RemoveFolders walks.
 */
#include "FuzzTemp.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace
{
// Never destroyed: the removal at exit still needs the names after static objects have gone.
std::vector<std::string>* g_folders = nullptr;

void RemoveFolders()
{
    std::error_code ignored;
    for (const std::string& folder : *g_folders)
        std::filesystem::remove_all(folder, ignored);
}

// A new folder below base, removed at exit.
const std::string* MakeFolder(std::string base)
{
    if (base.back() != '/')
        base += '/';
    const std::string pattern = base + "marl-fuzz-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data()))
    {
        std::perror(pattern.c_str());
        std::abort();
    }
    if (!g_folders)
    {
        // Made with the first folder, so the exit handler is registered once and the callers can
        // add their folder's name right after.
        g_folders = new std::vector<std::string>;
        std::atexit(RemoveFolders);
    }
    return new std::string(std::string(name.data()) + '/');
}
} // namespace

const std::string& FuzzTempFolder()
{
    static const std::string* folder = [&]
    {
        const char* tmp = std::getenv("TMPDIR");
        const std::string* made = MakeFolder(tmp && *tmp ? tmp : "/tmp");
        g_folders->push_back(*made);
        return made;
    }();
    return *folder;
}

std::string FuzzTempPath(const std::string& name)
{
    return FuzzTempFolder() + name;
}

const std::string& FuzzMemoryFolder()
{
    static const std::string* folder = [&]
    {
        std::error_code ec;
        // Without /dev/shm the other getter's own string is returned, so no further folder is made
        // or listed.
        if (!std::filesystem::is_directory("/dev/shm", ec))
            return &FuzzTempFolder();
        const std::string* made = MakeFolder("/dev/shm");
        g_folders->push_back(*made);
        return made;
    }();
    return *folder;
}
