#pragma once

#include "controls/ConsolePages.h"
#include "settings/RecordSections.h"

#include <QTabWidget>
#include <QWidget>

class CControllerSession;
class CFilterPage;
class CSonarDescription;
class CTransceiverPage;

namespace SonarHostId
{
constexpr int Hidden = 1;
constexpr int Tabs = 1163;
} // namespace SonarHostId

// The host's own tab strip: owns the transceiver page (0) and the filter page (1).
class CSonarSettingsTabCtrl : public QTabWidget
{
    Q_OBJECT
public:
    CSonarSettingsTabCtrl(CTransceiverPage* transceiver, CFilterPage* filter, QWidget* parent);
    // The page on show, 0 or 1.
    int Current() const { return currentIndex(); }
};

// The "QV System" page: binds the multibeam's two settings pages to the sonar the run list names,
// asks the controller for its description and settings, and hands the pages what comes back.
class CSonarSettingsHost : public QWidget, public ISonarSettingsPageCalls
{
    Q_OBJECT
public:
    // description: the console's sonar description, read when 0x800E says it has been loaded.
    CSonarSettingsHost(TSettingsSection<TransceiverSettings>& transceiver,
                       TSettingsSection<FilterSettings>& filters, CControllerSession* session,
                       const CSonarDescription* description, QWidget* parent = nullptr);

    CTransceiverPage& Transceiver() { return *m_transceiver; }
    CFilterPage& Filters() { return *m_filter; }
    CSonarSettingsTabCtrl& Tabs() { return *m_tabs; }
    QWidget* Control(int id) const;

    // Binds both pages to device, subscribes its configuration, single-setting and settings records
    // and asks for its capabilities, parameters and settings.
    void AttachSonar(int device) override;
    // What the capabilities query gave at the last attach: the library's error when it failed.
    int AttachResult() const { return m_attachResult; }

    void ShowRange(float range) override;
    void ShowPower(float power) override;
    void ShowPulseWidth(float seconds) override;
    void ShowMaxPingRate(float rate) override;
    void ShowGain(float gain) override;
    void ShowFilters(float minRange, float maxRange, float minDepth, float maxDepth, int on) override;
    void ShowPingEnable(int state) override;

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    CControllerSession* m_session;
    CTransceiverPage* m_transceiver;
    CFilterPage* m_filter;
    CSonarSettingsTabCtrl* m_tabs;
    int m_attachResult = 0;
};
