// The PLC's logger: writes the records it streams into ".sqv" files of at most the set size, in the
// record folder below the data root, starting each new file with the last records of the one before.
// Every file is opened from the root's descriptor one folder at a time without following a link, and
// created new: no earlier file is ever written over and nothing lands outside the root. Every write is
// checked: one that fails or falls short stops logging at once and cuts the file back to its last whole
// record, so what is on the disk always reads to its end.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace plcsim
{

// Why logging stopped or could not start, as the operator is told.
struct LogStop
{
    int error = 0;              // errno, or 0 for a reason of the logger's own
    std::string cause;          // "no space left on the data disk", ...
    std::string file;           // the file it stopped in, as the console is told it; empty for none
    std::filesystem::path path; // the same file on this machine
};

class CSqvLogger
{
public:
    // The one place bytes go to the disk; tests put a failing one in.
    using Writer = std::function<ssize_t(int fd, const void* bytes, size_t n)>;
    // Records every new file starts with (the multibeam's description and settings), made when it opens.
    using FileStart = std::function<std::vector<std::vector<unsigned char>>(double unixTime)>;

    explicit CSqvLogger(std::filesystem::path root);
    ~CSqvLogger();
    CSqvLogger(const CSqvLogger&) = delete;
    CSqvLogger& operator=(const CSqvLogger&) = delete;

    // False, and nothing changed, when the folder would leave the data root.
    bool SetFolder(const std::string& consoleText);
    void Setup(uint32_t maxFileSizeMB, uint32_t overlapRecords);
    // Starts logging into a new file (named after the time, or the name given last by SwitchFile). False
    // when no file can be made safely below the root.
    bool Start(double unixTime);
    void Stop();
    // A new file of this name; while logging it is opened at once. A name in use gets "_2", "_3", ...
    bool SwitchFile(const std::string& name, double unixTime);
    // False when logging had to stop: the next file could not be made, a write failed or fell short, or
    // the file or the data root went away under it. LastStop() says why.
    bool Write(const std::vector<unsigned char>& record, double unixTime);

    void SetWriter(Writer writer) { m_writer = std::move(writer); }
    void SetFileStart(FileStart start) { m_fileStart = std::move(start); }
    // Why the last Start, cut or write failed; cleared by a Start that succeeds.
    const std::optional<LogStop>& LastStop() const { return m_stop; }
    // Free bytes where the next file goes (the record folder, else the data root); none when unknown.
    std::optional<uint64_t> FreeBytes() const;

    bool Logging() const { return m_fd >= 0; }
    std::string FileText() const; // as the console is told it
    double FileSizeMB() const;
    const std::filesystem::path& Folder() const { return m_folder; }
    std::string FolderText() const;
    uint32_t MaxFileSizeMB() const { return m_maxMB; }
    uint32_t Overlap() const { return m_overlap; }

private:
    bool OpenNext(double unixTime);
    // Stops logging for this reason: the file is cut back to its whole records and closed.
    void Fail(int error, const std::string& cause);
    // False (and logging stopped) when the file was removed or the data root is no longer where it was.
    bool StillInPlace();
    bool RootInPlace(int& error) const;
    int
    OpenFolder(bool create) const; // the record folder's descriptor, -1 when a link or worse is in the way
    int CreateFile(int folder, const std::string& name) const;
    // 0, or the errno of the write that failed (ENOSPC for a write the disk took short).
    int WriteAll(const unsigned char* bytes, size_t n);
    bool WriteRecord(const std::vector<unsigned char>& record);
    void CloseFile();
    // The file's real place as the kernel has it; empty when it is no longer below the root.
    std::filesystem::path RealPath() const;
    uint64_t Limit() const { return static_cast<uint64_t>(m_maxMB) * 1024 * 1024; }

    std::filesystem::path m_root; // as resolved once at the start
    int m_rootFd = -1;
    std::filesystem::path m_folder;
    std::filesystem::path m_path;
    std::string m_nextName;
    int m_fd = -1;
    uint32_t m_maxMB = 200;
    uint32_t m_overlap = 0;
    uint64_t m_files = 0;
    uint64_t m_written = 0;
    std::deque<std::vector<unsigned char>> m_recent; // for the overlap
    uint64_t m_recentBytes = 0;
    Writer m_writer;
    FileStart m_fileStart;
    std::optional<LogStop> m_stop;
    uint64_t m_startBytes = 0; // of the file's start records and overlap
};

} // namespace plcsim
