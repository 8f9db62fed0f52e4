#pragma once

#include "gl/BathyProfile.h"
#include "gl/GLWindow.h"

#include <array>
#include <cstdint>

// The profile window of the 2D bathymetry display: the latest ping as one point per beam, across track
// against depth, coloured by depth, on labelled axes ("Swath [m]" across, "Depth [m]" down) seen in a
// slight perspective, with the ping's shallowest and deepest depth marked in red.
class CBathyDisplay : public CGLWindow
{
    Q_OBJECT
public:
    // Said in the plot until the sonar has described its beam spacing.
    static constexpr const char* WaitingText = "Waiting for the sonar's description";
    // Where the red values of the shallowest and deepest sounding start: clear of the ticks' ends (0.02).
    static constexpr double MarkerLabelX = 0.035;

    explicit CBathyDisplay(QWidget* parent = nullptr);
    ~CBathyDisplay() override;

    CBathyProfile& Profile() { return m_profile; }
    const CBathyProfile& Profile() const { return m_profile; }

    // One ping's travel times; drawn at the next paint unless refused.
    void OnPing(const float* times, unsigned count);
    void SetDepthPalette();
    const std::array<RampColour, 256>& DepthPalette() const { return m_palette; }
    // The colour chosen with "Point Color" (0x00BBGGRR); the soundings keep their depth colours.
    void SetPointColour(uint32_t colour);
    uint32_t PointColour() const { return m_pointColour; }

    bool DrawScene(bool repaintOnly) override;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void DrawAxes();
    void DrawSoundings();
    void DrawWaiting();
    void PaletteColour(int slot);
    void Label(double x, double y, double z, const char* text);

    CBathyProfile m_profile;
    uint32_t m_pointColour = 255;
    std::array<RampColour, 256> m_palette{};
};
