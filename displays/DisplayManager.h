#pragma once

#include "intake/RecordTargets.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>

class CDisplayWindow;
class IDisplayOwner;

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
// A slot without a window is empty: whatever is sent to it is dropped. The records come decoded and
// checked by the record road.
class CDisplayManager : public IDisplayRecords
{
public:
    static constexpr int DisplayCount = 10;

    // Makes the window of a slot, or null for an empty slot.
    using WindowFactory = std::function<CDisplayWindow*(int index)>;

    CDisplayManager();
    ~CDisplayManager() override;

    CDisplayManager(const CDisplayManager&) = delete;
    CDisplayManager& operator=(const CDisplayManager&) = delete;

    // The windows the program has (or a test's own); set before CreateDisplays.
    void SetWindowFactory(WindowFactory factory);
    // Told when the operator closes a window.
    void SetOwner(IDisplayOwner* owner) { m_owner = owner; }

    void CreateDisplays();
    void DestroyDisplays();
    bool IsReady() const { return m_ready != 0; }

    void ShowDisplay(int index);
    void HideDisplay(int index);
    void BringDisplaysToTop();
    CDisplayWindow* Display(int index) const;

    // Returns 1, as the system's operation does.
    int AddLine(int index, const unsigned char* samples, int count);
    void ShowSonarStatus(int index, const SonarStatusValues& values);

    // The record road.
    void AddSonarLine(int index, const unsigned char* samples, int count) override;
    void AddSonarPing(int index, const unsigned char* samples, int count, const SonarPing& ping) override;
    void ShowSonarRange(int index, int metres) override;
    void OnNavigation(const QvNavigation& nav) override;
    void OnSonarSettings(const QvSonarSettings& settings) override;
    void SetBeamSpacing(double degrees) override;
    void OnBeamAngles(const float* across, uint32_t count) override;
    void OnBeamRanges(const float* times, uint32_t count) override;
    void OnImageData(const unsigned char* data, uint32_t beams, uint32_t samples) override;

    // The sound speed of the last multibeam settings record, 0 before the first.
    double SoundSpeed() const;

    // The title a slot's window gets at creation; empty where the window keeps its own.
    static QString DisplayTitle(int index);

private:
    std::array<CDisplayWindow*, DisplayCount> m_windows{};
    // The last multibeam settings, zero until the first arrives.
    QvSonarSettings m_settings;
    uint32_t m_ready = 0;
    WindowFactory m_factory;
    IDisplayOwner* m_owner = nullptr;
};
