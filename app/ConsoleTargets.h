#pragma once

#include "app/ConsoleSeams.h"
#include "link/ControllerSession.h"
#include "intake/RecordIntake.h"

class CConsoleDlg;
class CSystemReport;

// The console as the record intake and the controller session see it: each call goes to the display
// manager, a tab page, the system report, the alarm alert or the session. It also lends the session to
// the console's own buttons. Parts of the console that do not exist yet drop what they get.
class CConsoleTargets : public IIntakeTargets, public ISessionHost, public IConsoleLink
{
public:
    // Wires itself in: the intake posts to the console and dispatches here, the session uses this
    // host and feeds the intake, and the console's buttons reach the session.
    CConsoleTargets(CConsoleDlg& console, CRecordIntake& intake, CControllerSession& session);

    void SetSystemReport(CSystemReport* report) { m_report = report; }

    // Intake.
    void AddSonarLine(int index, const unsigned char* samples, int count) override;
    void ShowSonarRange(int index, int metres) override;
    void OnNavigation(const unsigned char* record, int size, const unsigned char* timeBlock,
                      const unsigned char* navBlock) override;
    void OnSonarSettings(const unsigned char* body, int size) override;
    void SetBeamSpacing(double degrees) override;
    void OnBeamAngles(const unsigned char* body, int size) override;
    void OnBeamRanges(const unsigned char* body, int size) override;
    void OnImageData(const unsigned char* body, int size) override;
    void ShowRange(float v) override;
    void ShowPower(float v) override;
    void ShowPulseWidth(float v) override;
    void ShowMaxPingRate(float v) override;
    void ShowGain(float v) override;
    void ShowFilters(float minRange, float maxRange, float minDepth, float maxDepth, int on) override;
    void ShowPingEnable(uint32_t state) override;
    void AddReportText(int category, std::string_view text) override;
    void AddPulseFileList(int kind, std::string_view text) override;
    void RaiseAlarmAlert() override;
    void MarkDisconnected() override;

    // Both.
    void PostToPage(int page, unsigned msg) override;
    QWidget* MessageParent() override;
    void Wait(int ms) override { IIntakeTargets::Wait(ms); }

    // Session.
    void SetModeBoxEnabled(bool enabled) override;
    void ResumeSubscriptions() override;
    void SuspendSubscriptions() override;
    void ResetReport() override;
    void SetIdleTitle() override;

    // The console's buttons.
    bool IsConnected() const override;
    bool Logging(bool on) override;
    void Report() override;
    void RunList() override;
    void Modules() override;
    void CheckHealth() override;

private:
    CConsoleDlg& m_console;
    CControllerSession& m_session;
    CSystemReport* m_report = nullptr;
};
