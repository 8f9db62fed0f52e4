// The PLC's logger: writes the records it streams into ".sqv" files of at most the set size, in the
// record folder below the data root, starting each new file with the last records of the one before.
#pragma once

#include "netutils/QvFile.h"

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

    // False, and nothing changed, when the folder would leave the data root.
    bool SetFolder(const std::string& consoleText);
    void Setup(uint32_t maxFileSizeMB, uint32_t overlapRecords);
    // Starts logging into a new file (named after the time, or the name given last by SwitchFile).
    bool Start(double unixTime);
    void Stop();
    // A new file of this name; while logging it is opened at once.
    bool SwitchFile(const std::string& name, double unixTime);
    void Write(const std::vector<unsigned char>& record, double unixTime);

    bool Logging() const { return m_file.IsOpen(); }
    std::string FileText() const; // as the console is told it
    double FileSizeMB() const;
    const std::filesystem::path& Folder() const { return m_folder; }
    std::string FolderText() const;
    uint32_t MaxFileSizeMB() const { return m_maxMB; }
    uint32_t Overlap() const { return m_overlap; }

private:
    bool OpenNext(double unixTime);
    uint64_t Limit() const { return static_cast<uint64_t>(m_maxMB) * 1024 * 1024; }

    std::filesystem::path m_root;
    std::filesystem::path m_folder;
    std::filesystem::path m_path;
    std::string m_nextName;
    CQvFile m_file;
    uint32_t m_maxMB = 200;
    uint32_t m_overlap = 0;
    uint64_t m_files = 0;
    uint64_t m_written = 0;
    double m_lastTime = 0.0;
    std::deque<std::vector<unsigned char>> m_recent; // for the overlap
    uint64_t m_recentBytes = 0;
};

} // namespace plcsim
