/*
 * Keeps a program to one running copy by holding an exclusive flock on a named file. The lock goes
 * with the open descriptor, so closing that or ending the process frees it. The file itself stays
 * behind, and its mere presence does not mean the lock is held.
 */
#include "platform/InstanceLock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

CInstanceLock::~CInstanceLock()
{
    Release();
}

std::string CInstanceLock::PathFor(const std::string& name)
{
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    const bool runtimeDir = dir && *dir;
    std::string path = runtimeDir ? dir : "/tmp";
    path += '/';
    for (char c : name)
        path += (c == ' ' || c == '/') ? '-' : c;
    // /tmp is shared: another user's lock file there would stop this user's start for good.
    if (!runtimeDir)
        path += '-' + std::to_string(::getuid());
    path += ".lock";
    return path;
}

CInstanceLock::Result CInstanceLock::Acquire(const std::string& name)
{
    Release();
    // O_CLOEXEC keeps a program started by exec from inheriting the descriptor and holding the
    // lock on.
    const int fd = ::open(PathFor(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return Failed;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        // Saved first, since close may change errno.
        const int err = errno;
        ::close(fd);
        return err == EWOULDBLOCK ? AlreadyRunning : Failed;
    }
    m_fd = fd;
    return Acquired;
}

void CInstanceLock::Release()
{
    if (m_fd >= 0)
    {
        ::close(m_fd);
        m_fd = -1;
    }
}
