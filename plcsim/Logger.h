// The PLC's logger: writes the records it streams into ".sqv" files of at most the set size, in the
// record folder below the data root, starting each new file with the last records of the one before.
// Every file is opened from the root's descriptor one folder at a time without following a link, and
// created new: no earlier file is ever written over and nothing lands outside the root.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

namespace plcsim
{

class CSqvLogger
{
public:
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
    // False when logging had to stop because the next file could not be made.
    bool Write(const std::vector<unsigned char>& record, double unixTime);

    bool Logging() const { return m_fd >= 0; }
    std::string FileText() const; // as the console is told it
    double FileSizeMB() const;
    const std::filesystem::path& Folder() const { return m_folder; }
    std::string FolderText() const;
    uint32_t MaxFileSizeMB() const { return m_maxMB; }
    uint32_t Overlap() const { return m_overlap; }

private:
    bool OpenNext(double unixTime);
    int
    OpenFolder(bool create) const; // the record folder's descriptor, -1 when a link or worse is in the way
    int CreateFile(int folder, const std::string& name) const;
    bool WriteAll(const unsigned char* bytes, size_t n);
    void CloseFile();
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
};

} // namespace plcsim
