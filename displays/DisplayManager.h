#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class CDisplayWindow;

// The sonar status values of ShowSonarStatus, laid out as they travel.
#pragma pack(push, 1)
struct SonarStatusValues
{
    int32_t range; // metres
    int32_t gain;
    int32_t power;
    int32_t unused;
    float pingPeriod; // ms
};
#pragma pack(pop)
static_assert(sizeof(SonarStatusValues) == 20);

// Owns the ten display windows, by display index (0 HF side-scan, 1 LF side-scan, 2 sub-bottom,
// 3 attitude, 4 depth, 5 heading, 6 navigation info, 7 text display, 8 2D bathymetry, 9 imagery).
// A slot without a window is empty: whatever is sent to it is dropped.
// Record operations take the record's size so that nothing is read past its end.
class CDisplayManager
{
public:
    static constexpr int DisplayCount = 10;
    static constexpr int SettingsCopySize = 156;

    // Makes the window of a slot, or null for an empty slot.
    using WindowFactory = std::function<CDisplayWindow*(int index)>;

    CDisplayManager();
    virtual ~CDisplayManager();

    CDisplayManager(const CDisplayManager&) = delete;
    CDisplayManager& operator=(const CDisplayManager&) = delete;

    // Tests hand in their own windows; null restores the windows the program has.
    void SetWindowFactory(WindowFactory factory);

    void CreateDisplays();
    void DestroyDisplays();
    bool IsReady() const { return m_ready != 0; }

    void ShowDisplay(int index);
    void HideDisplay(int index);
    void BringDisplaysToTop();
    CDisplayWindow* Display(int index) const;

    int AddSonarLine(int index, const unsigned char* samples, int count);
    void ShowSonarStatus(int index, const SonarStatusValues& values);
    void OnNavigation(const unsigned char* record, int size, const unsigned char* timeBlock,
                      const unsigned char* navBlock);
    void OnSonarSettings(const unsigned char* body, int size);
    void SetBeamSpacing(double degrees);
    void OnBeamAngles(const unsigned char* body, int size);
    void OnBeamRanges(const unsigned char* body, int size);
    void OnImageData(const unsigned char* body, int size);

    // The sound speed of the last multibeam settings record, 0 before the first.
    double SoundSpeed() const;

    // The title a slot's window gets at creation; empty where the window keeps its own.
    static QString DisplayTitle(int index);

private:
    std::array<CDisplayWindow*, DisplayCount> m_windows{};
    unsigned char m_settings[SettingsCopySize]{};
    // Aligned copy of a record's float array, reused so that records do not allocate once it has grown.
    std::vector<float> m_floats;
    uint32_t m_ready = 0;
    WindowFactory m_factory;
};
