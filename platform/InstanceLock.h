#pragma once

#include <string>

// The named single-instance lock: a file named after the lock in the user's runtime folder
// ($XDG_RUNTIME_DIR, else /tmp with the user's id in the name), held with flock for the life of the process.
class CInstanceLock
{
public:
    enum Result
    {
        Acquired,       // this is the only copy
        AlreadyRunning, // another process holds the lock
        Failed          // the lock could not be made
    };

    CInstanceLock() = default;
    CInstanceLock(const CInstanceLock&) = delete;
    CInstanceLock& operator=(const CInstanceLock&) = delete;
    ~CInstanceLock();
    Result Acquire(const std::string& name);
    void Release();
    // The lock file's path for a name (blanks become '-').
    static std::string PathFor(const std::string& name);

private:
    int m_fd = -1;
};
