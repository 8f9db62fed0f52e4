// A small file system of a test's own: a tmpfs mounted in a mount namespace private to the test's thread
// (and every thread or process it starts afterwards), so nothing stays mounted on the machine, whatever
// becomes of the test. Needs root; where it cannot be made, the reason says why.
#pragma once

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace plctest
{
// Empty when dir is now a fresh file system of that many bytes; otherwise why not.
inline std::string MountSmallDisk(const std::filesystem::path& dir, size_t bytes)
{
    if (::geteuid() != 0)
        return "not root";
    static bool own = false;
    if (!own)
    {
        if (::unshare(CLONE_NEWNS) != 0)
            return std::string("no mount namespace of its own: ") + std::strerror(errno);
        // Nothing mounted from here on reaches the machine's namespace.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("mounts stay shared: ") + std::strerror(errno);
        own = true;
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("marltav-small-disk", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
        return std::string("no tmpfs: ") + std::strerror(errno);
    return {};
}

// Makes dir read-only where it stands (a read-only bind mount over it); empty, or why not.
inline std::string MakeReadOnly(const std::filesystem::path& dir)
{
    if (::mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        return std::string("no read-only bind mount: ") + std::strerror(errno);
    return {};
}
} // namespace plctest
