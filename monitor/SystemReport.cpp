/*
 * Keeps the latest parsed form of each PLC report and shows one of them at a time in a tree widget
 * used as a table. A text arrives with its category, is parsed and stored, and the list is redrawn
 * only if the view it belongs to is on screen; ShowView can therefore switch views at any time
 * from the stored data. The run list is the centre: health reports are merged into its entries,
 * and the first non-empty one after a new connection or a clear hands the modules to the console's
 * pages.
 */
#include "monitor/SystemReport.h"

#include "controls/ConsolePages.h"
#include "platform/AppMessage.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTreeWidget>
#include <algorithm>

namespace
{
struct Column
{
    const char* title;
    int width;
};

// ShowView takes titles and count from here and FitColumns the smallest widths, so both must ask
// for the same view. ViewNone and unknown numbers give no columns.
std::vector<Column> ColumnsOf(int view)
{
    switch (view)
    {
    case CSystemReport::ViewGeneral:
        return {{"Logging", 55}, {"File Name", 140}, {"File Size", 100}, {"Version", 75}};
    case CSystemReport::ViewModules:
        return {{"Name", 260}, {"Version", 65}, {"ID #", 48}};
    case CSystemReport::ViewRunlist:
        return {{"Name", 210}, {"Index", 43}, {"Port", 40}, {"Subsystem ID", 80}};
    case CSystemReport::ViewHealth:
        return {{"Name", 200}, {"ID#", 65}, {"Status", 100}};
    default:
        return {};
    }
}

QString Text(const std::string& s)
{
    // Latin-1 maps each byte to one character, so no byte in a PLC text can fail to decode.
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

QString HealthText(int health)
{
    switch (health)
    {
    case 1:
        return QStringLiteral("PASS");
    case 0:
        return QStringLiteral("FAIL");
    case -1:
        return QStringLiteral("UNKNOWN");
    default:
        // Other codes are shown as they came: 7 reads "CODE 7".
        return QStringLiteral("CODE %1").arg(health);
    }
}

} // namespace

void CSystemReport::InitReport(QTreeWidget* list)
{
    m_list = list;
    // Makes the next ShowView count as a change of view, which is what sets up the columns of the
    // new list.
    m_currentView = ViewNone;
    if (!m_list)
        return;
    QPalette pal = m_list->palette();
    const QColor back(0, 35, 0), text(0, 255, 55);
    pal.setColor(QPalette::Base, back);
    // Both row colours are the same, so alternating rows would not show as stripes.
    pal.setColor(QPalette::AlternateBase, back);
    pal.setColor(QPalette::Window, back);
    pal.setColor(QPalette::Text, text);
    pal.setColor(QPalette::WindowText, text);
    m_list->setPalette(pal);
    m_list->setRootIsDecorated(false);
    m_list->setColumnCount(0);
}

void CSystemReport::AddReportText(int category, std::string_view text)
{
    switch (category)
    {
    case 1:
        m_versionText = QString::fromStdString(report::ParseVersion(text));
        RefreshIfShown(ViewGeneral);
        break;
    case 3:
        m_modules = report::ParseModules(text);
        RefreshIfShown(ViewModules);
        break;
    case 4:
        // The old entries are replaced together with the health merged into them; the next health
        // report fills it in again.
        m_runList = report::ParseRunList(text);
        // An empty run list does not use up the one hand-over, so a later one with modules still
        // reaches the pages. NewConnection and ClearReports allow it again.
        if (!m_runList.empty() && !m_pagesAttached)
        {
            AttachModules();
            m_pagesAttached = true;
        }
        RefreshIfShown(ViewRunlist);
        break;
    case 5:
    {
        // Parsed into a local first, so a text that is no logging report leaves the last good
        // state untouched.
        LoggingState state;
        if (!report::ParseLogging(text, state))
            return;
        m_logging = state;
        m_haveLogging = true;
        // The folder is passed on only while logging is on.
        if (m_logging.logging != 0 && m_to.setup)
            m_to.setup->SetRecordFolderText(Text(report::FolderOf(m_logging.fileName)));
        PostAppMessage(m_to.logging, m_logging.logging != 0 ? AppMsg::LoggingOn : AppMsg::LoggingOff);
        RefreshIfShown(ViewGeneral);
        break;
    }
    case 7:
    {
        // A pair names a module by its run-list index. Every entry with that index takes the
        // status, the last pair wins if an id repeats, and an id not in the run list is dropped.
        // Health that comes before any run list is thus not kept.
        const auto pairs = report::ParseHealth(text);
        for (const auto& p : pairs)
            for (auto& r : m_runList)
                if (r.index == p.id)
                    r.health = p.status;
        if (!pairs.empty())
            RefreshIfShown(ViewHealth);
        break;
    }
    default:
        break;
    }
}

void CSystemReport::AddPulseFileList(int kind, std::string_view text)
{
    // kind indexes two arrays of three, so it is checked before either is touched.
    if (kind < 0 || kind > 2)
        return;
    m_pulseFiles[kind] = report::ParsePulseFiles(text);
    if (IEdgeTechPageCalls* page = m_to.edgeTech[size_t(kind)])
        for (const auto& name : m_pulseFiles[kind])
            page->AddPulseFile(Text(name));
}

void CSystemReport::AttachModules()
{
    for (const auto& r : m_runList)
    {
        if (r.kind == KindNone)
            continue;
        if (m_to.displays)
            m_to.displays->AttachSensor(r.kind, r.index);
        // The kinds 0 to 2 double as indexes into edgeTech. An entry of kind 2 with index 7 goes
        // to the displays as sensor (2, 7) and then to edgeTech[2] as device 7. A vehicle goes to
        // the displays alone.
        if (r.kind >= KindSbp && r.kind <= KindSssHf)
        {
            if (IEdgeTechPageCalls* page = m_to.edgeTech[size_t(r.kind)])
                page->AttachDevice(r.index);
        }
        else if (r.kind == KindMultibeam && m_to.multibeam)
            m_to.multibeam->AttachSonar(r.index);
    }
}

void CSystemReport::RefreshIfShown(int view)
{
    if (m_currentView == view)
        ShowView(view);
}

void CSystemReport::AddRow(const QStringList& cells)
{
    auto* item = new QTreeWidgetItem(cells);
    for (int i = 0; i < cells.size(); ++i)
        item->setTextAlignment(i, Qt::AlignCenter);
    // The list owns the item from here on and deletes it at the next clear().
    m_list->addTopLevelItem(item);
}

// Rows are rebuilt at each call, but titles and the watcher's notice come only with a change of
// view, so a refresh does not notify again. Without a list nothing happens, and the current view
// stays as it was.
void CSystemReport::ShowView(int view)
{
    if (!m_list)
        return;
    m_list->clear();
    if (view != m_currentView)
    {
        // Set before the watcher is told, so CurrentView() already gives the new view if it asks.
        m_currentView = view;
        if (m_to.viewWatcher)
            m_to.viewWatcher->ReportViewShown(view);
        const auto columns = ColumnsOf(view);
        m_list->setColumnCount(int(columns.size()));
        QStringList titles;
        for (const auto& c : columns)
            titles << QString::fromLatin1(c.title);
        if (!columns.empty())
        {
            m_list->setHeaderLabels(titles);
            for (int i = 0; i < int(columns.size()); ++i)
            {
                m_list->headerItem()->setTextAlignment(i, Qt::AlignCenter);
                m_list->setColumnWidth(i, columns[i].width);
            }
        }
    }
    switch (view)
    {
    case ViewGeneral:
        // The version has no row of its own: it appears only once a logging report has come.
        if (m_haveLogging)
            AddRow({m_logging.logging == 1 ? QStringLiteral("ON") : QStringLiteral("OFF"),
                    Text(m_logging.fileName), QString::asprintf("%.3lfMB", double(m_logging.fileSize)),
                    m_versionText});
        break;
    case ViewModules:
        for (const auto& m : m_modules)
            AddRow({Text(m.name), QString::fromStdString(report::FormatVersion(m.version)),
                    QString::number(static_cast<long long>(m.id))});
        break;
    case ViewRunlist:
        for (const auto& r : m_runList)
            AddRow({Text(r.name), QString::number(r.index), QString::number(static_cast<unsigned>(r.port)),
                    QString::number(r.subsystemId)});
        break;
    case ViewHealth:
        for (const auto& r : m_runList)
            AddRow({Text(r.name), QString::number(r.index), HealthText(r.health)});
        break;
    default:
        break;
    }
    FitColumns();
}

void CSystemReport::FitColumns()
{
    // The view's own widths at least, and as wide as the texts shown: a version or file name cut to
    // "No Versio..." in a list with room to spare tells nothing.
    const auto columns = ColumnsOf(m_currentView);
    const QFontMetrics metrics(m_list->font());
    // The room an item's text takes beside the text itself.
    const int margins =
        2 * (m_list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_list) + 1) + 4;
    // Each pass starts again from the view's own widths, so a column also shrinks back when a long
    // text is gone. A text 180 pixels wide in the 140 pixel file name column makes it 180 plus the
    // margins.
    for (int i = 0; i < int(columns.size()) && i < m_list->columnCount(); ++i)
    {
        int width = std::max(columns[size_t(i)].width, m_list->header()->sectionSizeHint(i));
        for (int r = 0; r < m_list->topLevelItemCount(); ++r)
            width = std::max(width, metrics.horizontalAdvance(m_list->topLevelItem(r)->text(i)) + margins);
        m_list->setColumnWidth(i, width);
    }
}

// The version text and the last logging report are kept; run list, modules and pulse files go.
// "General" is shown first because the "Not Synchronised" row is then laid out in its columns.
void CSystemReport::ClearReports()
{
    m_runList.clear();
    m_modules.clear();
    for (auto& files : m_pulseFiles)
        files.clear();
    m_pagesAttached = false;
    ShowView(ViewGeneral);
    ShowNotSynchronised();
}

void CSystemReport::ResetReport()
{
    ClearReports();
    ShowView(ViewGeneral);
    ShowNotSynchronised();
}

void CSystemReport::ShowNotSynchronised()
{
    if (!m_list)
        return;
    m_list->clear();
    // The first cell is left empty so that the words fall in the second column, which in "General"
    // is the wide file name.
    AddRow({QString(), QStringLiteral("Not Synchronised")});
    FitColumns();
}
