#pragma once

#include "waterfall/WaterfallDisplay.h"

// The sub-bottom profiler's waterfall (display 2): each ping one column with its first sample at the top,
// the newest ping at the right edge and older pings moving left. It behaves as the side-scan window except
// that it offers no reduction rule and records a released slider only on OK. It takes the sub-bottom
// lines of the record road.
class CSbpDisplay : public CWaterfallDisplay, public ISubBottomSink
{
    Q_OBJECT
public:
    // Menu 173.
    enum SbpMenuId
    {
        IdSbpProperties = 32816,
        IdSbpGreyscale = 32817,
        IdSbpInverseGrey = 32818,
        IdSbpRed = 32771,
        IdSbpGreen = 32803,
        IdSbpBlue = 32804,
        IdSbpRust = 32819,
        IdSbpMoss = 32815,
        IdSbpSoil = 32820
    };
    static constexpr int SbpMenuResource = 173;
    static constexpr int SbpIndex = 2;

    explicit CSbpDisplay(TSettingsSection<WaterfallSettings>& settings, QWidget* parent = nullptr);

    void OnSubBottom(const SubBottomLine& line) override;

private:
    static Layout SbpLayout();
};
