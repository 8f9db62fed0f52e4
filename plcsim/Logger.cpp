#include "plcsim/Logger.h"
#include "plcsim/RecordPaths.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace plcsim
{
namespace fs = std::filesystem;

namespace
{
// Caps the memory held by m_recent when half the file limit is larger: at 200 MB this cap rules,
// at 50 MB the half, 25 MB, does.
constexpr uint64_t MaxOverlapBytes = 32ull * 1024 * 1024;
constexpr int MaxNameTries = 10000;

// Whether a descriptor really leads below the root, as the kernel resolved it. Without /proc the walk
// that followed no link has to do.
bool LeadsBelow(const fs::path& root, int fd)
{
    std::error_code ec;
    const fs::path p = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    return ec || IsBelow(root, p);
}

// What the operator is told for an errno.
std::string CauseOf(int error)
{
    switch (error)
    {
    case ENOSPC:
    case EDQUOT:
        return "no space left on the data disk";
    case EROFS:
        return "the data disk is read-only";
    case EIO:
        return "an I/O error on the data disk";
    case EFBIG:
        return "the log file is larger than the data disk takes";
    case EACCES:
    case EPERM:
        return "no permission to write on the data disk";
    case ELOOP:
    case ENOTDIR:
        return "the record folder is not a plain folder below the data root";
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ESTALE:
        return "the data root is gone";
    default:
        return std::strerror(error);
    }
}

// The first try is the plain name, then "dive.sqv" with n = 3 gives "dive_3.sqv".
std::string NumberedName(const std::string& name, int n)
{
    if (n <= 1)
        return name;
    const std::string stem = name.substr(0, name.size() - 4); // names always end in ".sqv"
    return stem + "_" + std::to_string(n) + ".sqv";
}
} // namespace

CSqvLogger::CSqvLogger(fs::path root)
{
    std::error_code ec;
    fs::create_directories(root, ec);
    m_root = fs::weakly_canonical(root, ec);
    if (ec)
        m_root = root;
    // The root is the operator's choice and may be reached through links; below it nothing is followed.
    m_rootFd = ::open(m_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Only a path is worked out here; the folder itself is made by the first OpenFolder(true).
    m_folder = MapRecordFolder(m_root, "C:\\DatastoreMarl").value_or(m_root);
}

CSqvLogger::~CSqvLogger()
{
    Stop();
    if (m_rootFd >= 0)
        ::close(m_rootFd);
}

int CSqvLogger::OpenFolder(bool create) const
{
    if (m_rootFd < 0)
    {
        errno = ENOENT;
        return -1;
    }
    std::error_code ec;
    const fs::path rel = fs::relative(m_folder, m_root, ec);
    if (ec)
    {
        errno = ELOOP;
        return -1;
    }
    int dir = ::fcntl(m_rootFd, F_DUPFD_CLOEXEC, 0);
    for (const fs::path& part : rel)
    {
        if (dir < 0 || part == ".")
            continue;
        const std::string name = part.string();
        if (name == ".." || name.empty())
        {
            ::close(dir);
            errno = ELOOP;
            return -1;
        }
        if (create && ::mkdirat(dir, name.c_str(), 0755) != 0 && errno != EEXIST)
        {
            const int error = errno;
            ::close(dir);
            errno = error;
            return -1;
        }
        const int next = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int error = errno;
        ::close(dir);
        errno = error;
        dir = next;
    }
    if (dir >= 0 && !LeadsBelow(m_root, dir))
    {
        ::close(dir);
        errno = ELOOP;
        return -1;
    }
    return dir;
}

int CSqvLogger::CreateFile(int folder, const std::string& name) const
{
    // Created new or not at all: a file or a link already there is never opened.
    const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    if (!LeadsBelow(m_root, fd))
    {
        ::close(fd);
        ::unlinkat(folder, name.c_str(), 0);
        errno = ELOOP;
        return -1;
    }
    return fd;
}

bool CSqvLogger::SetFolder(const std::string& consoleText)
{
    const auto folder = MapRecordFolder(m_root, consoleText);
    if (!folder)
        return false;
    const fs::path before = m_folder;
    // OpenFolder reads m_folder, so the new value is set first and put back if the folder cannot
    // be opened. A file already open stays where it is; the next one goes to the new folder.
    m_folder = *folder;
    const int fd = OpenFolder(true);
    if (fd < 0)
    {
        m_folder = before;
        return false;
    }
    ::close(fd);
    return true;
}

void CSqvLogger::Setup(uint32_t maxFileSizeMB, uint32_t overlapRecords)
{
    // Zero keeps the size already set. Limit() is computed from m_maxMB, so a new size counts from
    // the next Write, even for the open file.
    if (maxFileSizeMB > 0)
        m_maxMB = std::min<uint32_t>(maxFileSizeMB, 4000);
    m_overlap = std::min<uint32_t>(overlapRecords, 100000);
}

bool CSqvLogger::Start(double unixTime)
{
    if (Logging())
        return true;
    if (!OpenNext(unixTime))
        return false;
    m_stop.reset();
    return true;
}

fs::path CSqvLogger::RealPath() const
{
    std::error_code ec;
    const fs::path p = fs::read_symlink("/proc/self/fd/" + std::to_string(m_fd), ec);
    if (ec)
        return m_path; // without /proc the name it was made under is all there is
    const std::string text = p.string();
    const std::string deleted = " (deleted)";
    if (text.size() >= deleted.size() &&
        text.compare(text.size() - deleted.size(), deleted.size(), deleted) == 0)
        return {};
    return IsBelow(m_root, p) ? p : fs::path();
}

void CSqvLogger::CloseFile()
{
    if (m_fd < 0)
        return;
    // Where the file really is now: a folder renamed or swapped under it must not make the report
    // name a place where nothing was written.
    m_path = RealPath();
    ::close(m_fd);
    m_fd = -1;
}

void CSqvLogger::Fail(int error, const std::string& cause)
{
    if (m_fd >= 0)
    {
        // Cut back to the last whole record so every byte on the disk reads. A disk that will not even
        // shrink the file leaves nothing more to be done.
        const int cut = ::ftruncate(m_fd, static_cast<off_t>(m_written));
        static_cast<void>(cut);
        CloseFile();
    }
    m_stop = LogStop{error, cause, FileText(), m_path};
}

bool CSqvLogger::RootInPlace(int& error) const
{
    // Unmounted or removed, the root's descriptor still leads to the old directory, where nothing
    // that is written would ever be seen again.
    struct stat held
    {
    }, named{};
    if (m_rootFd < 0 || ::fstat(m_rootFd, &held) != 0 || held.st_nlink == 0)
    {
        error = ENOENT;
        return false;
    }
    if (::stat(m_root.c_str(), &named) != 0 || named.st_dev != held.st_dev || named.st_ino != held.st_ino)
    {
        error = ENODEV;
        return false;
    }
    return true;
}

bool CSqvLogger::StillInPlace()
{
    int error = 0;
    if (!RootInPlace(error))
    {
        Fail(error, "the data root is gone");
        return false;
    }
    struct stat file
    {
    };
    if (::fstat(m_fd, &file) != 0 || file.st_nlink == 0)
    {
        Fail(ENOENT, "the log file was removed");
        return false;
    }
    return true;
}

std::optional<uint64_t> CSqvLogger::FreeBytes() const
{
    struct statvfs v
    {
    };
    bool known = m_fd >= 0 && ::fstatvfs(m_fd, &v) == 0;
    if (!known)
        known = ::statvfs(m_folder.c_str(), &v) == 0;
    if (!known)
        known = m_rootFd >= 0 && ::fstatvfs(m_rootFd, &v) == 0;
    if (!known)
        return std::nullopt;
    return static_cast<uint64_t>(v.f_bavail) * static_cast<uint64_t>(v.f_frsize);
}

void CSqvLogger::Stop()
{
    CloseFile();
}

bool CSqvLogger::SwitchFile(const std::string& name, double unixTime)
{
    const auto safe = SafeFileName(name);
    if (!safe)
        return false;
    // Without an open file the name waits here for the next Start.
    m_nextName = *safe;
    if (Logging())
    {
        CloseFile();
        return OpenNext(unixTime);
    }
    return true;
}

bool CSqvLogger::OpenNext(double unixTime)
{
    const std::string named = m_nextName;
    m_nextName.clear();
    int error = 0;
    if (!RootInPlace(error))
    {
        Fail(error, "the data root is gone");
        return false;
    }
    const int folder = OpenFolder(true);
    if (folder < 0)
    {
        error = errno;
        Fail(error, CauseOf(error));
        return false;
    }
    std::string stamp;
    if (named.empty())
    {
        const auto t = static_cast<std::time_t>(unixTime);
        std::tm tm{};
        gmtime_r(&t, &tm);
        char text[64];
        std::strftime(text, sizeof text, "%Y%m%d_%H%M%S", &tm);
        stamp = text;
    }
    std::string name;
    int fd = -1;
    // A name in use (an earlier log, a PLC started again within the same second, or anything planted
    // there) is passed over for the next free one.
    for (int n = 1; n <= MaxNameTries && fd < 0; ++n)
    {
        name = named.empty() ? "marl_" + stamp + "_" + std::to_string(m_files + n) + ".sqv"
                             : NumberedName(named, n);
        fd = CreateFile(folder, name);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    error = errno;
    ::close(folder);
    if (fd < 0)
    {
        Fail(error, CauseOf(error));
        return false;
    }
    m_fd = fd;
    m_path = m_folder / name;
    ++m_files;
    m_written = 0;
    // A file readable alone: it opens with the sonar's description and settings as they stand.
    if (m_fileStart)
        for (const auto& r : m_fileStart(unixTime))
            if (!WriteRecord(r))
                return false;
    // The overlap goes next, as long as it leaves room for new records.
    for (const auto& r : m_recent)
    {
        if (m_written + r.size() > Limit() / 2)
            break;
        if (!WriteRecord(r))
            return false;
    }
    m_startBytes = m_written;
    return true;
}

int CSqvLogger::WriteAll(const unsigned char* bytes, size_t n)
{
    while (n > 0)
    {
        const ssize_t w = m_writer ? m_writer(m_fd, bytes, n) : ::write(m_fd, bytes, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0)
            return errno != 0 ? errno : EIO;
        if (w == 0)
            return ENOSPC; // the disk took nothing more
        bytes += w;
        n -= static_cast<size_t>(w);
    }
    return 0;
}

bool CSqvLogger::WriteRecord(const std::vector<unsigned char>& record)
{
    const int error = WriteAll(record.data(), record.size());
    if (error != 0)
    {
        Fail(error, CauseOf(error));
        return false;
    }
    m_written += record.size();
    return true;
}

bool CSqvLogger::Write(const std::vector<unsigned char>& record, double unixTime)
{
    if (!Logging() || record.empty())
        return true;
    if (!StillInPlace())
        return false;
    if (m_written > m_startBytes && m_written + record.size() > Limit())
    {
        CloseFile();
        if (!OpenNext(unixTime))
            return false;
    }
    if (!WriteRecord(record))
        return false;
    if (m_overlap > 0)
    {
        m_recent.push_back(record);
        m_recentBytes += record.size();
        while (m_recent.size() > m_overlap ||
               m_recentBytes > std::min<uint64_t>(Limit() / 2, MaxOverlapBytes))
        {
            m_recentBytes -= m_recent.front().size();
            m_recent.pop_front();
        }
    }
    return true;
}

std::string CSqvLogger::FileText() const
{
    const fs::path p = m_fd >= 0 ? RealPath() : m_path;
    return p.empty() ? std::string() : PlcPathText(m_root, p);
}

std::string CSqvLogger::FolderText() const
{
    return PlcPathText(m_root, m_folder);
}

double CSqvLogger::FileSizeMB() const
{
    return m_written / (1024.0 * 1024.0);
}

} // namespace plcsim
