#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

// A window rectangle in screen pixels, as stored in the settings file.
#pragma pack(push, 1)
struct ConfigRect
{
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// The one settings record, laid out byte for byte as "DryEndConfig.cfg": offsetof() of every field is its
// offset in the file. The file ends before qvGain, which lives in memory only.
struct ConfigRecord
{
    uint32_t leadingWord;
    uint32_t consoleMode;
    uint32_t displayShown[10];
    int32_t consoleLeft;
    int32_t consoleTop;
    uint32_t consoleSize;
    ConfigRect hfRect;
    uint32_t hfPalette;
    uint32_t hfBrightness;
    uint32_t hfContrast;
    uint32_t reserved88;
    ConfigRect lfRect;
    uint32_t lfPalette;
    uint32_t lfBrightness;
    uint32_t lfContrast;
    uint32_t reserved120;
    ConfigRect sbpRect;
    uint32_t sbpPalette;
    uint32_t sbpBrightness;
    uint32_t sbpContrast;
    uint32_t reserved152;
    uint32_t bathyColour;
    ConfigRect bathyRect;
    ConfigRect imageryRect;
    uint32_t attShowRoll;
    uint32_t attShowRollRate;
    uint32_t attShowPitch;
    uint32_t attShowPitchRate;
    uint32_t attShowEastRate;
    uint32_t attShowNorthRate;
    uint32_t attShowDepthRate;
    uint32_t attRollColour;
    uint32_t attPitchColour;
    uint32_t attRollRateColour;
    uint32_t attPitchRateColour;
    uint32_t attEastRateColour;
    uint32_t attNorthRateColour;
    uint32_t attDepthRateColour;
    uint32_t att1Background;
    uint32_t att1Axes;
    uint32_t reserved256;
    uint32_t att1Text;
    uint32_t att2Background;
    uint32_t att2Axes;
    uint32_t reserved272;
    uint32_t att2Text;
    int32_t att1Scale;
    int32_t att2Scale;
    int32_t attLeft;
    int32_t attTop;
    int32_t attWidth;
    int32_t attHeight;
    uint32_t attUpdateRate;
    int32_t depthLeft;
    int32_t depthTop;
    uint32_t depthBackground;
    uint32_t depthVessel;
    uint32_t depthAxis;
    uint32_t depthText;
    uint32_t depthCrossLines;
    uint32_t depthHistoryLine;
    int32_t headingLeft;
    int32_t headingTop;
    int32_t navLeft;
    int32_t navTop;
    int32_t textLeft;
    int32_t textTop;
    uint32_t queryAlarmsOnConnect;
    uint8_t autoHealthCheck;
    uint32_t navFormat;
    uint32_t healthCheckInterval;
    uint32_t plcAddress; // first octet in the most significant byte
    uint32_t plcPort;
    uint32_t syncTime;
    uint32_t queryReportOnConnect;
    uint32_t syncIntervalOn;
    uint32_t syncInterval;
    uint32_t maxFileSize;
    uint32_t maxLoggingOverlap;
    char recordFolder[260]; // may hold no terminator in a damaged file: use RecordFolderText()
    uint32_t hfRangeIndex;
    uint32_t hfPowerIndex;
    uint32_t lfRangeIndex;
    uint32_t lfPowerIndex;
    float sbpPingPeriod;
    uint32_t sbpPowerIndex;
    uint32_t sbpGainIndex;
    uint32_t reserved697;
    uint32_t qvPingEnable;
    uint32_t reserved705; // read by the transceiver page, never written
    float filterMinRange;
    float filterMaxRange;
    float filterMinDepth;
    float filterMaxDepth;
    float qvRange;
    float qvPower;
    float qvMaxPingRate;
    float qvPulseWidth;
    float qvGain; // in memory only
};
#pragma pack(pop)

static_assert(std::endian::native == std::endian::little, "the settings file is a little-endian byte image");
static_assert(sizeof(ConfigRect) == 16);
static_assert(sizeof(ConfigRecord) == 745);
static_assert(offsetof(ConfigRecord, leadingWord) == 0);
static_assert(offsetof(ConfigRecord, consoleMode) == 4);
static_assert(offsetof(ConfigRecord, displayShown) == 8);
static_assert(offsetof(ConfigRecord, consoleLeft) == 48);
static_assert(offsetof(ConfigRecord, consoleTop) == 52);
static_assert(offsetof(ConfigRecord, consoleSize) == 56);
static_assert(offsetof(ConfigRecord, hfRect) == 60);
static_assert(offsetof(ConfigRecord, hfPalette) == 76);
static_assert(offsetof(ConfigRecord, hfBrightness) == 80);
static_assert(offsetof(ConfigRecord, hfContrast) == 84);
static_assert(offsetof(ConfigRecord, reserved88) == 88);
static_assert(offsetof(ConfigRecord, lfRect) == 92);
static_assert(offsetof(ConfigRecord, lfPalette) == 108);
static_assert(offsetof(ConfigRecord, lfBrightness) == 112);
static_assert(offsetof(ConfigRecord, lfContrast) == 116);
static_assert(offsetof(ConfigRecord, reserved120) == 120);
static_assert(offsetof(ConfigRecord, sbpRect) == 124);
static_assert(offsetof(ConfigRecord, sbpPalette) == 140);
static_assert(offsetof(ConfigRecord, sbpBrightness) == 144);
static_assert(offsetof(ConfigRecord, sbpContrast) == 148);
static_assert(offsetof(ConfigRecord, reserved152) == 152);
static_assert(offsetof(ConfigRecord, bathyColour) == 156);
static_assert(offsetof(ConfigRecord, bathyRect) == 160);
static_assert(offsetof(ConfigRecord, imageryRect) == 176);
static_assert(offsetof(ConfigRecord, attShowRoll) == 192);
static_assert(offsetof(ConfigRecord, attShowRollRate) == 196);
static_assert(offsetof(ConfigRecord, attShowPitch) == 200);
static_assert(offsetof(ConfigRecord, attShowPitchRate) == 204);
static_assert(offsetof(ConfigRecord, attShowEastRate) == 208);
static_assert(offsetof(ConfigRecord, attShowNorthRate) == 212);
static_assert(offsetof(ConfigRecord, attShowDepthRate) == 216);
static_assert(offsetof(ConfigRecord, attRollColour) == 220);
static_assert(offsetof(ConfigRecord, attPitchColour) == 224);
static_assert(offsetof(ConfigRecord, attRollRateColour) == 228);
static_assert(offsetof(ConfigRecord, attPitchRateColour) == 232);
static_assert(offsetof(ConfigRecord, attEastRateColour) == 236);
static_assert(offsetof(ConfigRecord, attNorthRateColour) == 240);
static_assert(offsetof(ConfigRecord, attDepthRateColour) == 244);
static_assert(offsetof(ConfigRecord, att1Background) == 248);
static_assert(offsetof(ConfigRecord, att1Axes) == 252);
static_assert(offsetof(ConfigRecord, reserved256) == 256);
static_assert(offsetof(ConfigRecord, att1Text) == 260);
static_assert(offsetof(ConfigRecord, att2Background) == 264);
static_assert(offsetof(ConfigRecord, att2Axes) == 268);
static_assert(offsetof(ConfigRecord, reserved272) == 272);
static_assert(offsetof(ConfigRecord, att2Text) == 276);
static_assert(offsetof(ConfigRecord, att1Scale) == 280);
static_assert(offsetof(ConfigRecord, att2Scale) == 284);
static_assert(offsetof(ConfigRecord, attLeft) == 288);
static_assert(offsetof(ConfigRecord, attTop) == 292);
static_assert(offsetof(ConfigRecord, attWidth) == 296);
static_assert(offsetof(ConfigRecord, attHeight) == 300);
static_assert(offsetof(ConfigRecord, attUpdateRate) == 304);
static_assert(offsetof(ConfigRecord, depthLeft) == 308);
static_assert(offsetof(ConfigRecord, depthTop) == 312);
static_assert(offsetof(ConfigRecord, depthBackground) == 316);
static_assert(offsetof(ConfigRecord, depthVessel) == 320);
static_assert(offsetof(ConfigRecord, depthAxis) == 324);
static_assert(offsetof(ConfigRecord, depthText) == 328);
static_assert(offsetof(ConfigRecord, depthCrossLines) == 332);
static_assert(offsetof(ConfigRecord, depthHistoryLine) == 336);
static_assert(offsetof(ConfigRecord, headingLeft) == 340);
static_assert(offsetof(ConfigRecord, headingTop) == 344);
static_assert(offsetof(ConfigRecord, navLeft) == 348);
static_assert(offsetof(ConfigRecord, navTop) == 352);
static_assert(offsetof(ConfigRecord, textLeft) == 356);
static_assert(offsetof(ConfigRecord, textTop) == 360);
static_assert(offsetof(ConfigRecord, queryAlarmsOnConnect) == 364);
static_assert(offsetof(ConfigRecord, autoHealthCheck) == 368);
static_assert(offsetof(ConfigRecord, navFormat) == 369);
static_assert(offsetof(ConfigRecord, healthCheckInterval) == 373);
static_assert(offsetof(ConfigRecord, plcAddress) == 377);
static_assert(offsetof(ConfigRecord, plcPort) == 381);
static_assert(offsetof(ConfigRecord, syncTime) == 385);
static_assert(offsetof(ConfigRecord, queryReportOnConnect) == 389);
static_assert(offsetof(ConfigRecord, syncIntervalOn) == 393);
static_assert(offsetof(ConfigRecord, syncInterval) == 397);
static_assert(offsetof(ConfigRecord, maxFileSize) == 401);
static_assert(offsetof(ConfigRecord, maxLoggingOverlap) == 405);
static_assert(offsetof(ConfigRecord, recordFolder) == 409);
static_assert(offsetof(ConfigRecord, hfRangeIndex) == 669);
static_assert(offsetof(ConfigRecord, hfPowerIndex) == 673);
static_assert(offsetof(ConfigRecord, lfRangeIndex) == 677);
static_assert(offsetof(ConfigRecord, lfPowerIndex) == 681);
static_assert(offsetof(ConfigRecord, sbpPingPeriod) == 685);
static_assert(offsetof(ConfigRecord, sbpPowerIndex) == 689);
static_assert(offsetof(ConfigRecord, sbpGainIndex) == 693);
static_assert(offsetof(ConfigRecord, reserved697) == 697);
static_assert(offsetof(ConfigRecord, qvPingEnable) == 701);
static_assert(offsetof(ConfigRecord, reserved705) == 705);
static_assert(offsetof(ConfigRecord, filterMinRange) == 709);
static_assert(offsetof(ConfigRecord, filterMaxRange) == 713);
static_assert(offsetof(ConfigRecord, filterMinDepth) == 717);
static_assert(offsetof(ConfigRecord, filterMaxDepth) == 721);
static_assert(offsetof(ConfigRecord, qvRange) == 725);
static_assert(offsetof(ConfigRecord, qvPower) == 729);
static_assert(offsetof(ConfigRecord, qvMaxPingRate) == 733);
static_assert(offsetof(ConfigRecord, qvPulseWidth) == 737);
static_assert(offsetof(ConfigRecord, qvGain) == 741);

// The text of recordFolder: stops at the first NUL or at the end of the field, whichever comes first.
std::string RecordFolderText(const ConfigRecord& record);
// Stores a folder, cut to 259 characters, NUL-filled to the end of the field.
void SetRecordFolder(ConfigRecord& record, std::string_view folder);
// What SetDefaults makes of a record of zero bytes: a fresh settings file.
ConfigRecord DefaultRecord();

// The settings store: the one ConfigRecord and, only while a load or save runs, the open settings file.
class CDryEndConfig
{
public:
    static constexpr uint32_t LeadingWord = 0x0043B380;
    static constexpr int FileSize = 741;
    static constexpr uint32_t DefaultPlcPort = 6510;

    CDryEndConfig();
    virtual ~CDryEndConfig();
    CDryEndConfig(const CDryEndConfig&) = delete;
    CDryEndConfig& operator=(const CDryEndConfig&) = delete;

    // 1: open for reading, creating a file of defaults when it cannot be read; 0: create/truncate for
    // writing. Returns whether a file is now open.
    bool Open(int mode);
    bool Close();
    bool IsOpen() const { return m_file != nullptr; }
    // Reads the 741 bytes of the file; a short file clears the record to zeros.
    bool Read();
    bool Write();
    void SetDefaults();
    void Clear();
    ConfigRecord& Record() { return m_record; }
    const ConfigRecord& Record() const { return m_record; }
    static int RecordSize() { return FileSize; }

    // The load and save sequences. Load returns whether the file could be opened, Save whether the
    // record was written whole.
    bool Load();
    bool Save();

    // Where the settings file lives: "DryEndConfig.cfg" in the program folder, or, when that folder is
    // not writable or is the folder the package installs the programs to, in $XDG_CONFIG_HOME/marl-tav/
    // (default ~/.config/marl-tav/).
    static std::string FilePath();
    // The folder the package installs the programs to, with its trailing '/'.
    static std::string InstalledFolder();
    // Tests force the program folder's writability; an empty function restores the real check.
    static void SetFolderWritableCheck(std::function<bool(const std::string& folder)> check);

private:
    ConfigRecord m_record{};
    std::FILE* m_file = nullptr;
};
