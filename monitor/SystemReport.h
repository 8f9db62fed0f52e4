#pragma once

#include "intake/RecordTargets.h"
#include "link/ControllerSession.h"
#include "monitor/ReportParsers.h"

#include <QString>
#include <array>
#include <string_view>
#include <vector>

class QObject;
class QTreeWidget;
class QWidget;

class IConnectionPageCalls;
class IDisplaySetupPageCalls;
class IEdgeTechPageCalls;
class ISonarSettingsPageCalls;

// Who follows the report's view (the console's view lamps).
class IReportViewWatcher
{
public:
    virtual ~IReportViewWatcher() = default;
    virtual void ReportViewShown(int view) = 0;
};

// The PLC's system report: parses its report texts and shows one view at a time in the console's list.
class CSystemReport : public IReportTexts, public ISessionReport
{
public:
    // Who the report hands its findings to; any may be absent.
    struct Receivers
    {
        // Every run-list module with a kind, then the page of its kind; the record folder; pulse files.
        IDisplaySetupPageCalls* displays = nullptr;
        IConnectionPageCalls* setup = nullptr;
        // By EdgeTech kind: 0 SBP, 1 SSS LF, 2 SSS HF.
        std::array<IEdgeTechPageCalls*, 3> edgeTech{};
        ISonarSettingsPageCalls* multibeam = nullptr;
        // Gets 0x8008 / 0x8009 as the controller's logging report says.
        QObject* logging = nullptr;
        IReportViewWatcher* viewWatcher = nullptr;
    };

    enum View
    {
        ViewNone = 0,
        ViewGeneral = 1,
        ViewModules = 3,
        ViewRunlist = 4,
        ViewHealth = 7
    };

    void InitReport(QTreeWidget* list);
    void SetReceivers(const Receivers& receivers) { m_to = receivers; }

    // category 1 version, 3 module report, 4 run list, 5 logging report, 7 health report.
    void AddReportText(int category, std::string_view text) override;
    // kind 0 SBP, 1 SSS LF, 2 SSS HF.
    void AddPulseFileList(int kind, std::string_view text) override;
    void ShowView(int view);
    void ClearReports();
    void ShowNotSynchronised();
    // After a disconnect: cleared, "General", "Not Synchronised".
    void ResetReport() override;
    // A new link: its first run list hands the modules to the pages again, also after a lost link,
    // which clears no report.
    void NewConnection() override { m_pagesAttached = false; }

    int CurrentView() const { return m_currentView; }
    bool PagesAttached() const { return m_pagesAttached; }
    const QString& VersionText() const { return m_versionText; }
    const LoggingState& Logging() const { return m_logging; }
    bool HasLoggingReport() const { return m_haveLogging; }
    const std::vector<RunListEntry>& RunList() const { return m_runList; }
    const std::vector<ModuleEntry>& Modules() const { return m_modules; }
    const std::vector<std::string>& PulseFiles(int kind) const { return m_pulseFiles.at(kind); }

private:
    void AttachModules();
    void AddRow(const QStringList& cells);
    void FitColumns();
    void RefreshIfShown(int view);

    int m_currentView = ViewNone;
    bool m_pagesAttached = false;
    QTreeWidget* m_list = nullptr;
    Receivers m_to;
    QString m_versionText = QStringLiteral("No Version Loaded");
    LoggingState m_logging;
    bool m_haveLogging = false;
    std::vector<RunListEntry> m_runList;
    std::vector<ModuleEntry> m_modules;
    std::array<std::vector<std::string>, 3> m_pulseFiles;
};
