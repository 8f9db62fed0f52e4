#pragma once

#include "app/ConsoleSeams.h"
#include "monitor/ReportParsers.h"

#include <QString>
#include <array>
#include <functional>
#include <string_view>
#include <vector>

class QObject;
class QTreeWidget;
class QWidget;

// What the report hands on to the console's pages; the console routes each call through its tab control.
class IReportTargets
{
public:
    virtual ~IReportTargets() = default;
    // A run-list module with a kind: the "Displays" page, then the page of its kind.
    virtual void ModuleFound(int kind, int device) = 0;
    // The controller's record folder, for the "Setup" page's folder edit.
    virtual void SetRecordFolderText(const QString& folder) = 0;
    // One pulse file of an EdgeTech sonar (0 SBP, 1 SSS LF, 2 SSS HF).
    virtual void AddPulseFile(int kind, const QString& name) = 0;
};

// The targets as the console's tab pages: each call goes to the page that implements it; a page that
// does not (a placeholder) drops it.
class CPageReportTargets : public IReportTargets
{
public:
    explicit CPageReportTargets(std::function<QWidget*(int)> page) : m_page(std::move(page)) {}
    void ModuleFound(int kind, int device) override;
    void SetRecordFolderText(const QString& folder) override;
    void AddPulseFile(int kind, const QString& name) override;

private:
    std::function<QWidget*(int)> m_page;
};

// The PLC's system report: parses its report texts and shows one view at a time in the console's list.
class CSystemReport : public IConsoleReport
{
public:
    enum View
    {
        ViewNone = 0,
        ViewGeneral = 1,
        ViewModules = 3,
        ViewRunlist = 4,
        ViewHealth = 7
    };

    void InitReport(QTreeWidget* list, IReportTargets* targets, QObject* console);

    // category 1 version, 3 module report, 4 run list, 5 logging report, 7 health report.
    void AddReportText(int category, std::string_view text);
    // kind 0 SBP, 1 SSS LF, 2 SSS HF.
    void AddPulseFileList(int kind, std::string_view text);
    void ShowView(int view) override;
    void ClearReports();
    void ShowNotSynchronised();
    // A new link: its first run list hands the modules to the pages again, also after a lost link,
    // which clears no report.
    void NewConnection() { m_pagesAttached = false; }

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
    void RefreshIfShown(int view);

    int m_currentView = ViewNone;
    bool m_pagesAttached = false;
    QTreeWidget* m_list = nullptr;
    IReportTargets* m_targets = nullptr;
    QObject* m_console = nullptr;
    QString m_versionText = QStringLiteral("No Version Loaded");
    LoggingState m_logging;
    bool m_haveLogging = false;
    std::vector<RunListEntry> m_runList;
    std::vector<ModuleEntry> m_modules;
    std::array<std::vector<std::string>, 3> m_pulseFiles;
};
