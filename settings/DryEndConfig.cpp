#include "settings/DryEndConfig.h"

#include "platform/ProgramFolder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr char FileName[] = "DryEndConfig.cfg";
constexpr char DefaultRecordFolder[] = "C:\\DatastoreMarl";

std::function<bool(const std::string&)>& WritableCheck()
{
    static std::function<bool(const std::string&)> check;
    return check;
}

bool FolderWritable(const std::string& folder)
{
    if (WritableCheck())
        return WritableCheck()(folder);
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return false;
    // Root passes every permission check; a folder that grants writing to nobody is read-only for it too.
    struct stat st
    {
    };
    return ::geteuid() != 0 || (::stat(folder.c_str(), &st) == 0 && (st.st_mode & 0222) != 0);
}

// The settings file is opened so that nothing but a regular file is ever read or written: a pipe, a
// device or a folder in its place would block the start or feed it whatever it holds. The open itself
// must not wait (a pipe without a writer would), so it is non-blocking and the kind is checked on the
// open descriptor before any byte moves.
std::FILE* OpenRegular(const std::string& path, bool forWriting)
{
    const int flags = (forWriting ? O_WRONLY | O_CREAT : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0)
        return nullptr;
    struct stat st
    {
    };
    // Regular files never block; the flag goes so the stream behaves as fopen's would.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fcntl(fd, F_SETFL, 0) != 0 ||
        (forWriting && ::ftruncate(fd, 0) != 0))
    {
        ::close(fd);
        return nullptr;
    }
    std::FILE* f = ::fdopen(fd, forWriting ? "wb" : "rb");
    if (!f)
        ::close(fd);
    return f;
}

std::string UserConfigFolder()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/')
        return std::string(xdg) + "/marl-tav/";
    const char* home = std::getenv("HOME");
    std::string base = (home && home[0] == '/') ? home : "";
    if (base.empty())
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
            base = pw->pw_dir;
    if (base.empty())
        base = "/tmp";
    return base + "/.config/marl-tav/";
}
} // namespace

std::string RecordFolderText(const ConfigRecord& record)
{
    return std::string(record.recordFolder, ::strnlen(record.recordFolder, sizeof record.recordFolder));
}

void SetRecordFolder(ConfigRecord& record, std::string_view folder)
{
    const size_t n = std::min(folder.size(), sizeof record.recordFolder - 1);
    std::memset(record.recordFolder, 0, sizeof record.recordFolder);
    std::memcpy(record.recordFolder, folder.data(), n);
}

ConfigRecord DefaultRecord()
{
    CDryEndConfig fresh;
    fresh.SetDefaults();
    return fresh.Record();
}

CDryEndConfig::CDryEndConfig() = default;

CDryEndConfig::~CDryEndConfig()
{
    Close();
}

std::string CDryEndConfig::InstalledFolder()
{
#ifdef MARL_INSTALLED_FOLDER
    return MARL_INSTALLED_FOLDER;
#else
    return "/usr/bin/";
#endif
}

std::string CDryEndConfig::FilePath()
{
    const std::string folder = platform::ProgramFolder();
    // An installed program keeps its settings per user, even when run by one who may write beside it.
    if (folder != InstalledFolder() && FolderWritable(folder))
        return folder + FileName;
    const std::string fallback = UserConfigFolder();
    std::error_code ec;
    std::filesystem::create_directories(fallback, ec);
    return fallback + FileName;
}

void CDryEndConfig::SetFolderWritableCheck(std::function<bool(const std::string&)> check)
{
    WritableCheck() = std::move(check);
}

bool CDryEndConfig::Open(int mode)
{
    Close();
    if (mode != 0 && mode != 1)
        return false;
    const std::string path = FilePath();
    if (mode == 0)
    {
        m_file = OpenRegular(path, true);
        return m_file != nullptr;
    }
    m_file = OpenRegular(path, false);
    if (m_file)
        return true;
    // Unreadable or missing: replace it with a file of defaults, then read that.
    m_file = OpenRegular(path, true);
    if (!m_file)
        return false;
    SetDefaults();
    Write();
    Close();
    m_file = OpenRegular(path, false);
    return m_file != nullptr;
}

bool CDryEndConfig::Close()
{
    if (m_file)
    {
        std::fclose(m_file);
        m_file = nullptr;
    }
    return true;
}

bool CDryEndConfig::Read()
{
    unsigned char buf[FileSize];
    if (!m_file || std::fread(buf, FileSize, 1, m_file) != 1)
    {
        Clear();
        return false;
    }
    // qvGain lies past the file's end and keeps its value.
    std::memcpy(&m_record, buf, FileSize);
    return true;
}

bool CDryEndConfig::Write()
{
    if (!m_file)
        return false;
    unsigned char buf[FileSize];
    std::memcpy(buf, &m_record, FileSize);
    const uint32_t word = LeadingWord;
    std::memcpy(buf, &word, sizeof word);
    return std::fwrite(buf, FileSize, 1, m_file) == 1 && std::fflush(m_file) == 0;
}

void CDryEndConfig::SetDefaults()
{
    ConfigRecord& r = m_record;
    r.consoleMode = 0;
    for (int i = 0; i < 9; ++i) // index 9 keeps its value
        r.displayShown[i] = 0;
    r.consoleLeft = 100;
    r.consoleTop = 100;
    r.consoleSize = 0;
    r.hfPalette = r.hfBrightness = r.hfContrast = r.reserved88 = 0;
    r.lfPalette = r.lfBrightness = r.lfContrast = r.reserved120 = 0;
    r.sbpPalette = r.sbpBrightness = r.sbpContrast = r.reserved152 = 0;
    r.bathyColour = 0xFF0000;
    r.attShowRoll = r.attShowRollRate = r.attShowPitch = r.attShowPitchRate = 0;
    r.attShowEastRate = r.attShowNorthRate = r.attShowDepthRate = 0;
    r.attRollColour = 0x0000FF;
    r.attPitchColour = 0x00FF00;
    r.attRollRateColour = 0xFF0000;
    r.attPitchRateColour = 0x000000;
    r.attEastRateColour = 0x0000FF;
    r.attNorthRateColour = 0x00FF00;
    r.attDepthRateColour = 0xFF0000;
    r.att1Background = 0x373737;
    r.att1Axes = 0x00E2E7;
    r.reserved256 = 0xFFFFFF;
    r.att1Text = 0xFFFFFF;
    r.att2Background = 0x373737;
    r.att2Axes = 0x00E2E7;
    r.reserved272 = 0xFFFFFF;
    r.att2Text = 0xFFFFFF;
    r.att1Scale = 15;
    r.att2Scale = 15;
    r.attLeft = 0;
    r.attTop = 0;
    r.attWidth = 400;
    r.attHeight = 300;
    r.attUpdateRate = 0;
    r.depthLeft = 200;
    r.depthTop = 200;
    r.depthBackground = 0xC81919;
    r.depthVessel = 0x0000FF;
    r.depthAxis = 0xFFFFFF;
    r.depthText = 0xFFFFFF;
    r.depthCrossLines = 0xBEBEBE;
    r.depthHistoryLine = 0x82C814;
    r.headingLeft = r.headingTop = 0;
    r.navLeft = r.navTop = 0;
    r.textLeft = r.textTop = 0;
    r.queryAlarmsOnConnect = 0;
    r.autoHealthCheck = 0;
    r.healthCheckInterval = 10;
    r.plcAddress = 0x7F000001;
    r.plcPort = DefaultPlcPort;
    r.syncTime = 0;
    r.queryReportOnConnect = 0;
    r.syncIntervalOn = 0;
    r.syncInterval = 10;
    r.maxFileSize = 200;
    r.maxLoggingOverlap = 100;
    SetRecordFolder(r, DefaultRecordFolder);
    r.hfRangeIndex = r.hfPowerIndex = 0;
    r.lfRangeIndex = r.lfPowerIndex = 0;
    r.sbpPingPeriod = 0.0f;
    r.sbpPowerIndex = r.sbpGainIndex = 0;
    r.filterMinRange = r.filterMaxRange = 0.0f;
    r.filterMinDepth = r.filterMaxDepth = 0.0f;
    r.qvRange = 100.0f;
    r.qvPower = 0.0f;
    r.qvMaxPingRate = 1.0f;
    r.qvPulseWidth = 0.0f;
    r.qvGain = 0.0f;
}

void CDryEndConfig::Clear()
{
    std::memset(&m_record, 0, sizeof m_record);
}

bool CDryEndConfig::Load()
{
    const bool opened = Open(1);
    if (opened)
    {
        Read();
        Close();
    }
    return opened;
}

bool CDryEndConfig::Save()
{
    if (!Open(0))
        return false;
    const bool written = Write();
    Close();
    return written;
}
