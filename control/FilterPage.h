#pragma once

#include "settings/RecordSections.h"

#include <QWidget>
#include <array>

class CControllerSession;
class CShadeButton;
class CSonarDescription;
class QCheckBox;
class QLineEdit;

namespace FilterId
{
constexpr int Hidden = 1;
constexpr int Update = 1001;
constexpr int MinDepth = 1019;
constexpr int Enable = 1092;
constexpr int MaxDepth = 1164;
constexpr int MinRange = 1165;
constexpr int MaxRange = 1166;
} // namespace FilterId

// The leading decimal number of a text as the edits read it: 0 when there is none; never NaN or
// infinite (a number past a float's range reads as the largest float of its sign).
float LeadingNumber(const QString& text);

// "Sonar Settings II": the band of range and of depth the multibeam keeps its detections in. The four
// limits are checked against each other and the sonar's maximum range before they are sent.
class CFilterPage : public QWidget
{
    Q_OBJECT
public:
    static const char* const MaxRangeBelowMin;
    static const char* const MaxRangeAboveSonar;
    static const char* const MinRangeAboveSonar;
    static const char* const MinRangeBelowZero;
    static const char* const MaxDepthBelowMin;
    static const char* const MaxDepthAboveSonar;
    static const char* const MinDepthAboveSonar;
    static const char* const MinDepthBelowZero;

    // The bottom-detect flags that switch the filters on.
    static constexpr unsigned FiltersOn = 768;

    enum Limit
    {
        MinRange = 0,
        MaxRange = 1,
        MinDepth = 2,
        MaxDepth = 3
    };

    // description: its range maximum bounds the limits; may be null (no maximum: 0).
    CFilterPage(TSettingsSection<FilterSettings>& settings, CControllerSession* session,
                const CSonarDescription* description, QWidget* parent = nullptr);

    QWidget* Control(int id) const;
    void SetDevice(int device) { m_device = device; }
    int Device() const { return m_device; }

    void EnableEditing();
    int ShowFilters(float minRange, float maxRange, float minDepth, float maxDepth, int on);
    void OnUpdate();

    float Value(Limit which) const { return m_limits[size_t(which)]; }
    // The sonar's maximum range as "UPDATE" checks against it.
    double SonarMaxRange() const;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void BuildControls();
    void OnEdited(Limit which);
    void OnEnableFilters();
    void Correct(Limit which, double value);
    void StoreField(Limit which);

    TSettingsSection<FilterSettings>& m_settings;
    CControllerSession* m_session;
    const CSonarDescription* m_description;
    int m_device = 0;
    std::array<float, 4> m_limits{};

    QCheckBox* m_enable = nullptr;
    std::array<QLineEdit*, 4> m_edits{};
    CShadeButton* m_update = nullptr;
};
