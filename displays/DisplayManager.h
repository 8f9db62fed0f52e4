#pragma once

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
// 3 attitude, 4 depth, 5 heading, 6 navigation info, 7 text display, 8 2D bathymetry, 9 imagery): their
// lifetime, showing, hiding and the waterfalls' status captions. A slot without a window is empty:
// whatever is sent to it is dropped. The records reach the windows from the record road's sinks, not
// through here.
class CDisplayManager
{
public:
    static constexpr int DisplayCount = 10;

    // Makes the window of a slot, or null for an empty slot.
    using WindowFactory = std::function<CDisplayWindow*(int index)>;

    CDisplayManager();
    ~CDisplayManager();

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

    // The caption of waterfall window 0, 1 or 2.
    void ShowSonarStatus(int index, const SonarStatusValues& values);
    // What ShowSonarStatus writes; empty for a slot without a status caption.
    static QString SonarStatusCaption(int index, const SonarStatusValues& values);

    // The title a slot's window gets at creation; empty where the window keeps its own.
    static QString DisplayTitle(int index);

private:
    std::array<CDisplayWindow*, DisplayCount> m_windows{};
    uint32_t m_ready = 0;
    WindowFactory m_factory;
    IDisplayOwner* m_owner = nullptr;
};
