#include "plcsim/Logger.h"
#include "plcsim/RecordPaths.h"

#include <algorithm>
#include <ctime>
#include <system_error>

namespace plcsim
{
namespace fs = std::filesystem;

namespace
{
constexpr uint64_t MaxOverlapBytes = 32ull * 1024 * 1024;
}

CSqvLogger::CSqvLogger(fs::path root) : m_root(std::move(root))
{
    std::error_code ec;
    fs::create_directories(m_root, ec);
    m_folder = MapRecordFolder(m_root, "C:\\DatastoreMarl").value_or(m_root);
}

CSqvLogger::~CSqvLogger()
{
    Stop();
}

bool CSqvLogger::SetFolder(const std::string& consoleText)
{
    const auto folder = MapRecordFolder(m_root, consoleText);
    if (!folder)
        return false;
    std::error_code ec;
    fs::create_directories(*folder, ec);
    if (ec || !fs::is_directory(*folder))
        return false;
    m_folder = *folder;
    return true;
}

void CSqvLogger::Setup(uint32_t maxFileSizeMB, uint32_t overlapRecords)
{
    if (maxFileSizeMB > 0)
        m_maxMB = std::min<uint32_t>(maxFileSizeMB, 4000);
    m_overlap = std::min<uint32_t>(overlapRecords, 100000);
}

bool CSqvLogger::Start(double unixTime)
{
    if (Logging())
        return true;
    return OpenNext(unixTime);
}

void CSqvLogger::Stop()
{
    if (m_file.IsOpen())
        m_file.Close();
}

bool CSqvLogger::SwitchFile(const std::string& name, double unixTime)
{
    const auto safe = SafeFileName(name);
    if (!safe)
        return false;
    m_nextName = *safe;
    if (Logging())
    {
        m_file.Close();
        return OpenNext(unixTime);
    }
    return true;
}

bool CSqvLogger::OpenNext(double unixTime)
{
    m_lastTime = unixTime;
    std::error_code ec;
    fs::create_directories(m_folder, ec);
    std::string name = m_nextName;
    m_nextName.clear();
    if (name.empty())
    {
        const auto t = static_cast<std::time_t>(unixTime);
        std::tm tm{};
        gmtime_r(&t, &tm);
        char stamp[64];
        std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &tm);
        // A PLC started again within the same second counts from 1 again: never write over an earlier log.
        for (uint64_t n = m_files + 1;; ++n)
        {
            name = "marl_" + std::string(stamp) + "_" + std::to_string(n) + ".sqv";
            if (!fs::exists(m_folder / name, ec))
                break;
        }
    }
    m_path = m_folder / name;
    if (!m_file.Open(m_path.c_str(), QV_FILE_WRITE))
        return false;
    ++m_files;
    m_written = 0;
    // The overlap goes first, as long as it leaves room for new records.
    for (const auto& r : m_recent)
    {
        if (m_written + r.size() > Limit() / 2)
            break;
        if (m_file.Write(r.data(), static_cast<unsigned long>(r.size())))
            m_written += r.size();
    }
    return true;
}

void CSqvLogger::Write(const std::vector<unsigned char>& record, double unixTime)
{
    if (!m_file.IsOpen() || record.empty())
        return;
    m_lastTime = unixTime;
    if (m_written > 0 && m_written + record.size() > Limit())
    {
        m_file.Close();
        if (!OpenNext(unixTime))
            return;
    }
    if (m_file.Write(record.data(), static_cast<unsigned long>(record.size())))
        m_written += record.size();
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
}

std::string CSqvLogger::FileText() const
{
    return m_path.empty() ? std::string() : PlcPathText(m_root, m_path);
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
