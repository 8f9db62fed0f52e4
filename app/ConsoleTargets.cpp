/*
 * Routes calls from the record intake and the controller session to the part of the console that
 * handles them. Sonar and navigation data go to the display manager, settings values to tab page
 * 5, text to the system report and a lost connection back to the session. In the other direction
 * it passes the console's button commands to the session. It keeps no data of its own, and
 * pointers and sizes pass through unchecked. A page or report that is absent makes the call a
 * no-op.
 */
#include "app/ConsoleTargets.h"

#include "console/ConsoleDlg.h"
#include "controls/ConsolePages.h"
#include "monitor/SystemReport.h"

namespace
{
// Casts from the widget to an interface the page may also implement. The result is null both when
// there is no such page and when the page lacks the interface, so either way the call is dropped.
template <class Calls, class F> void ForwardToPage(CConsoleDlg& console, int page, F&& f)
{
    if (auto* calls = dynamic_cast<Calls*>(console.Page(page)))
        f(*calls);
}
} // namespace

// Intake, session and console are all given this object's address, so it must stay in place for as
// long as any of them may call it. The report is not known yet; report text is dropped until
// SetSystemReport() is called.
CConsoleTargets::CConsoleTargets(CConsoleDlg& console, CRecordIntake& intake, CControllerSession& session)
    : m_console(console), m_session(session)
{
    intake.SetNotify(&console);
    intake.SetTargets(this);
    session.SetHost(this);
    session.SetIntake(&intake);
    console.SetLink(this);
}

void CConsoleTargets::AddSonarLine(int index, const unsigned char* samples, int count)
{
    m_console.DisplayManager().AddSonarLine(index, samples, count);
}

void CConsoleTargets::ShowSonarRange(int index, int metres)
{
    // The braces initialise every field, so the ones not set here do not carry stray values. For
    // 75 metres, range becomes 75 and the rest keep their initial values.
    SonarStatusValues v{};
    v.range = metres;
    m_console.DisplayManager().ShowSonarStatus(index, v);
}

void CConsoleTargets::OnNavigation(const unsigned char* record, int size, const unsigned char* timeBlock,
                                   const unsigned char* navBlock)
{
    m_console.DisplayManager().OnNavigation(record, size, timeBlock, navBlock);
}

void CConsoleTargets::OnSonarSettings(const unsigned char* body, int size)
{
    m_console.DisplayManager().OnSonarSettings(body, size);
}

void CConsoleTargets::SetBeamSpacing(double degrees)
{
    m_console.DisplayManager().SetBeamSpacing(degrees);
}

void CConsoleTargets::OnBeamAngles(const unsigned char* body, int size)
{
    m_console.DisplayManager().OnBeamAngles(body, size);
}

void CConsoleTargets::OnBeamRanges(const unsigned char* body, int size)
{
    m_console.DisplayManager().OnBeamRanges(body, size);
}

void CConsoleTargets::OnImageData(const unsigned char* body, int size)
{
    m_console.DisplayManager().OnImageData(body, size);
}

void CConsoleTargets::ShowRange(float v)
{
    ForwardToPage<ISonarSettingsPageCalls>(m_console, 5, [&](auto& p) { p.ShowRange(v); });
}

void CConsoleTargets::ShowPower(float v)
{
    ForwardToPage<ISonarSettingsPageCalls>(m_console, 5, [&](auto& p) { p.ShowPower(v); });
}

void CConsoleTargets::ShowPulseWidth(float v)
{
    ForwardToPage<ISonarSettingsPageCalls>(m_console, 5, [&](auto& p) { p.ShowPulseWidth(v); });
}

void CConsoleTargets::ShowMaxPingRate(float v)
{
    ForwardToPage<ISonarSettingsPageCalls>(m_console, 5, [&](auto& p) { p.ShowMaxPingRate(v); });
}

void CConsoleTargets::ShowGain(float v)
{
    ForwardToPage<ISonarSettingsPageCalls>(m_console, 5, [&](auto& p) { p.ShowGain(v); });
}

void CConsoleTargets::ShowFilters(float minRange, float maxRange, float minDepth, float maxDepth, int on)
{
    ForwardToPage<ISonarSettingsPageCalls>(
        m_console, 5, [&](auto& p) { p.ShowFilters(minRange, maxRange, minDepth, maxDepth, on); });
}

void CConsoleTargets::ShowPingEnable(uint32_t state)
{
    // The page takes a signed int: 0 and 1 arrive unchanged, while 0xFFFFFFFF would arrive as -1.
    ForwardToPage<ISonarSettingsPageCalls>(m_console, 5, [&](auto& p) { p.ShowPingEnable(int(state)); });
}

void CConsoleTargets::AddReportText(int category, std::string_view text)
{
    if (m_report)
        m_report->AddReportText(category, text);
}

void CConsoleTargets::AddPulseFileList(int kind, std::string_view text)
{
    if (m_report)
        m_report->AddPulseFileList(kind, text);
}

void CConsoleTargets::RaiseAlarmAlert()
{
    m_console.RaiseAlarmAlert();
}

// Closes the loop between the two: the session feeds the intake, and the intake reports a lost
// link back through here without knowing the session.
void CConsoleTargets::MarkDisconnected()
{
    m_session.MarkDisconnected();
}

void CConsoleTargets::PostToPage(int page, unsigned msg)
{
    m_console.PostToPage(page, msg);
}

QWidget* CConsoleTargets::MessageParent()
{
    // Message boxes raised by the intake or the session thus belong to the console window.
    return &m_console;
}

void CConsoleTargets::SetModeBoxEnabled(bool enabled)
{
    // Control() gives null for an id it does not know, and then nothing is switched.
    if (QWidget* box = m_console.Control(ConsoleId::Mode))
        box->setEnabled(enabled);
}

// The "Displays" page may offer either interface; it is asked once.
void CConsoleTargets::ResumeSubscriptions()
{
    QWidget* page = m_console.Page(1);
    // With else-if, a page offering both interfaces resumes once, not twice. Without a page both
    // casts give null and nothing happens.
    if (auto* calls = dynamic_cast<IDisplaySetupPageCalls*>(page))
        calls->ResumeSubscriptions();
    else if (auto* subscriptions = dynamic_cast<ISubscriptionPage*>(page))
        subscriptions->ResumeSubscriptions();
}

// Tries the interfaces in the same order as ResumeSubscriptions(), so a page is suspended and
// resumed through the same one. Keep the two in step.
void CConsoleTargets::SuspendSubscriptions()
{
    QWidget* page = m_console.Page(1);
    if (auto* calls = dynamic_cast<IDisplaySetupPageCalls*>(page))
        calls->SuspendSubscriptions();
    else if (auto* subscriptions = dynamic_cast<ISubscriptionPage*>(page))
        subscriptions->SuspendSubscriptions();
}

void CConsoleTargets::ResetReport()
{
    // Without a report the console's own view is left alone too, so the two do not drift apart.
    if (!m_report)
        return;
    // Clearing comes first, so that it cannot wipe what the later calls show.
    m_report->ClearReports();
    m_report->ShowView(CSystemReport::ViewGeneral);
    m_report->ShowNotSynchronised();
    m_console.ReportBackToGeneral();
}

void CConsoleTargets::SetIdleTitle()
{
    m_console.setWindowTitle(QString::fromLatin1(CConsoleDlg::IdleTitle));
}

// From here down are the calls of the console's buttons. Results come from the session unchanged,
// so a false from Logging() is for the caller to handle.
bool CConsoleTargets::IsConnected() const
{
    return m_session.IsConnected();
}

bool CConsoleTargets::Logging(bool on)
{
    return m_session.Logging(on);
}

void CConsoleTargets::Report()
{
    m_session.Report();
}

void CConsoleTargets::RunList()
{
    m_session.RunList();
}

void CConsoleTargets::Modules()
{
    m_session.Modules();
}

void CConsoleTargets::CheckHealth()
{
    m_session.CheckHealth();
}
