/*
 * Feeds numbered text reports to CSystemReport and checks both of its outputs: the rows it writes
 * into a tree widget for the current view, and the calls it makes to the pages registered as
 * receivers. The fixture prepares the list, hands over the receivers and then picks a view, in
 * that order. Recording pages keep the calls in plain lists, while logging changes arrive as
 * posted events that must be delivered before a test reads them. The last test gives each sonar a
 * page of its own to prove the routing.
 */
#include "monitor/SystemReport.h"

#include "controls/ConsolePages.h"

#include "platform/AppMessage.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTreeWidget>
#include <algorithm>
#include <gtest/gtest.h>

namespace
{
// The pages the report hands its findings to, all in one log.
struct RecordingTargets : IConnectionPageCalls, IDisplaySetupPageCalls
{
    struct EdgeTech : IEdgeTechPageCalls
    {
        // Points back to the log shared by the three pages. The constructor sets it to its own
        // address, so a copied RecordingTargets would still write into the original.
        RecordingTargets* owner = nullptr;
        int kind = 0;
        void AttachDevice(int) override {}
        void AddPulseFile(const QString& name) override { owner->pulseFiles.emplace_back(kind, name); }
    };

    std::vector<std::pair<int, int>> modules;
    QStringList folders;
    std::vector<std::pair<int, QString>> pulseFiles;
    EdgeTech edgeTech[3];

    RecordingTargets()
    {
        for (int k = 0; k < 3; ++k)
            edgeTech[k].owner = this, edgeTech[k].kind = k;
    }
    // The receivers hold bare pointers into this object, so it must outlive the report that gets
    // them. The logging object may be null, as the last test shows.
    CSystemReport::Receivers All(QObject* logging)
    {
        CSystemReport::Receivers r;
        r.displays = this;
        r.setup = this;
        for (int k = 0; k < 3; ++k)
            r.edgeTech[size_t(k)] = &edgeTech[k];
        r.logging = logging;
        return r;
    }
    void AttachSensor(int kind, int device) override { modules.emplace_back(kind, device); }
    void ResumeSubscriptions() override {}
    void SuspendSubscriptions() override {}
    void SetRecordFolderText(const QString& folder) override { folders << folder; }
};

// Collects the application messages posted to it, in order of arrival. Other events go on to
// QObject.
class MessageSink : public QObject
{
public:
    std::vector<unsigned> got;

protected:
    bool event(QEvent* e) override
    {
        // The type check is what makes the static_cast below valid.
        if (e->type() != CAppMessageEvent::EventType())
            return QObject::event(e);
        got.push_back(static_cast<CAppMessageEvent*>(e)->Message());
        return true;
    }
};

// Within an entry the first number is the device, the fourth the port and the sixth the subsystem,
// with the name last. Logger is the one entry here whose name has no module kind.
const char* const RunListText =
    "RunList: 4, Sensor =11000,0,0,5001,0,1,Edgetech SBP, Sensor =11002,0,0,5002,0,2,"
    "Edgetech SSSHF, Sensor =30,0,0,5003,0,3,Logger, Sensor =40,0,0,5004,0,4,BF Blue Nav";

class SystemReportTest : public ::testing::Test
{
protected:
    // The list, the pages and the sink stand before the report, so they are destroyed after it and
    // its pointers to them stay good.
    QTreeWidget list;
    RecordingTargets targets;
    MessageSink console;
    CSystemReport report;

    void SetUp() override
    {
        report.InitReport(&list);
        report.SetReceivers(targets.All(&console));
        report.ShowView(CSystemReport::ViewGeneral);
        report.ShowNotSynchronised();
    }

    // Gives an empty list when the row does not exist, so a whole-row comparison fails cleanly.
    // Indexing the result needs a row to be there.
    QStringList Row(int r) const
    {
        QStringList cells;
        const auto* item = list.topLevelItem(r);
        for (int c = 0; item && c < list.columnCount(); ++c)
            cells << item->text(c);
        return cells;
    }
    QStringList Header() const
    {
        QStringList h;
        for (int c = 0; c < list.columnCount(); ++c)
            h << list.headerItem()->text(c);
        return h;
    }
};
} // namespace

TEST_F(SystemReportTest, StartsNotSynchronisedAndGeneralShowsNoRowBeforeALoggingReport)
{
    EXPECT_EQ(Header(), (QStringList{"Logging", "File Name", "File Size", "Version"}));
    ASSERT_EQ(list.topLevelItemCount(), 1);
    EXPECT_EQ(Row(0), (QStringList{"", "Not Synchronised", "", ""}));
    report.AddReportText(1, "3.5");
    // The digits after the point are split in pairs and padded: 3.5 becomes 3, 50, 00, and 1.0203
    // further down becomes 1, 02, 03.
    EXPECT_EQ(report.VersionText(), " 3.50.00");
    EXPECT_EQ(list.topLevelItemCount(), 0); // the General view was shown again, still without a row
}

TEST_F(SystemReportTest, LoggingReportFillsGeneralPostsTheStateAndSetsTheFolder)
{
    report.AddReportText(1, "3.5");
    report.AddReportText(5, "Logging =1,D:\\Data\\Run7\\file001.sqv,12.3456");
    ASSERT_EQ(list.topLevelItemCount(), 1);
    EXPECT_EQ(Row(0), (QStringList{"ON", "D:\\Data\\Run7\\file001.sqv", "12.346MB", " 3.50.00"}));
    // The folder loses the drive letter and the file name but keeps its closing separator. The
    // size in the row above is rounded from 12.3456 to three decimals.
    EXPECT_EQ(targets.folders, QStringList{"\\Data\\Run7\\"});

    report.AddReportText(5, "Logging =0,-,0");
    EXPECT_EQ(Row(0)[0], "OFF");
    EXPECT_EQ(targets.folders.size(), 1); // logging off leaves the folder edit alone
    // The state messages are posted, not sent, so the sink is still empty until its queue is
    // delivered here.
    QCoreApplication::sendPostedEvents(&console);
    EXPECT_EQ(console.got, (std::vector<unsigned>{AppMsg::LoggingOn, AppMsg::LoggingOff}));

    report.AddReportText(5, "Status =1,x,2"); // no logging report: nothing posted
    QCoreApplication::sendPostedEvents(&console);
    EXPECT_EQ(console.got.size(), 2u);
}

TEST_F(SystemReportTest, ColumnsWidenToTheirTextsButNeverBelowTheViewsWidths)
{
    // Logging before any version: the General row says so, whole.
    report.AddReportText(5, "Logging =1,D:\\DatastoreMarl\\survey-2026-12-05\\marl_0001_181000.sqv,12.3456");
    ASSERT_EQ(list.topLevelItemCount(), 1);
    EXPECT_EQ(Row(0)[3], "No Version Loaded");
    const QFontMetrics metrics(list.font());
    for (int c = 0; c < list.columnCount(); ++c)
        EXPECT_GE(list.columnWidth(c), metrics.horizontalAdvance(Row(0)[c])) << Row(0)[c].toStdString();
    // Short texts keep the view's own widths (or the titles' where a title needs more).
    report.AddReportText(1, "3.5");
    report.AddReportText(5, "Logging =0,-,0");
    // The view's own widths are a lower bound. A title that needs more room than its entry here
    // wins, which depends on the font, hence the maximum.
    const int widths[] = {55, 140, 100, 75};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(list.columnWidth(c), std::max(widths[c], list.header()->sectionSizeHint(c))) << c;
}

TEST_F(SystemReportTest, RunListAttachesModulesWithAKindOncePerConnection)
{
    report.AddReportText(4, RunListText);
    // Each pair is kind and device. Device 30, the Logger, has no kind and is passed over, while
    // the others keep the order of the run list.
    EXPECT_EQ(targets.modules, (std::vector<std::pair<int, int>>{{0, 11000}, {2, 11002}, {4, 40}}));
    EXPECT_TRUE(report.PagesAttached());

    report.ShowView(CSystemReport::ViewRunlist);
    // The second run list still replaces the rows shown. Only the attaching is held back, although
    // this module does have a kind.
    report.AddReportText(4, "RunList: 1, Sensor =7,0,0,5007,0,8,Kestro QV");
    EXPECT_EQ(targets.modules.size(), 3u); // same connection: no second attach
    ASSERT_EQ(list.topLevelItemCount(), 1);
    EXPECT_EQ(Header(), (QStringList{"Name", "Index", "Port", "Subsystem ID"}));
    EXPECT_EQ(Row(0), (QStringList{"Kestro QV", "7", "5007", "8"}));

    // Clearing also lifts the block on attaching, so the same run list now reaches the pages as
    // kind 3. The recorded modules are not emptied, which is why only the last one is checked.
    report.ClearReports(); // a disconnect
    EXPECT_EQ(report.CurrentView(), CSystemReport::ViewGeneral);
    EXPECT_EQ(Row(0)[1], "Not Synchronised");
    report.AddReportText(4, "RunList: 1, Sensor =7,0,0,5007,0,8,Kestro QV");
    EXPECT_EQ(targets.modules.back(), std::make_pair(3, 7));
}

TEST_F(SystemReportTest, HealthPairsMarkMatchingModulesOnly)
{
    report.AddReportText(4, RunListText);
    report.ShowView(CSystemReport::ViewHealth);
    // The 3 counts pairs of device and result. Device 99 is not in the run list and adds no row,
    // while devices 30 and 40 have no pair and stay unknown.
    report.AddReportText(7, "Health: 3, 11000, 1, 11002, 0, 99, 1");
    ASSERT_EQ(list.topLevelItemCount(), 4);
    EXPECT_EQ(Header(), (QStringList{"Name", "ID#", "Status"}));
    EXPECT_EQ(Row(0), (QStringList{"Edgetech SBP", "11000", "PASS"}));
    EXPECT_EQ(Row(1)[2], "FAIL");
    EXPECT_EQ(Row(2)[2], "UNKNOWN");
    EXPECT_EQ(Row(3)[2], "UNKNOWN");
}

TEST_F(SystemReportTest, ModulesViewAndViewsWithoutColumns)
{
    report.AddReportText(3, "Modules: 2, Module =4,Codec,1.0203, Module =5,Client,2.5");
    report.ShowView(CSystemReport::ViewModules);
    EXPECT_EQ(Header(), (QStringList{"Name", "Version", "ID #"}));
    ASSERT_EQ(list.topLevelItemCount(), 2);
    EXPECT_EQ(Row(0), (QStringList{"Codec", " 1.02.03", "4"}));
    EXPECT_EQ(Row(1), (QStringList{"Client", " 2.50.00", "5"}));
    // The modules view is already showing, so the new report must empty the list without another
    // ShowView.
    report.AddReportText(3, "Modules: 0");
    EXPECT_EQ(list.topLevelItemCount(), 0);

    report.ShowView(2);
    EXPECT_EQ(list.columnCount(), 0);
    EXPECT_EQ(list.topLevelItemCount(), 0);
}

TEST_F(SystemReportTest, PulseFilesReachThePageOfTheirSonar)
{
    report.AddPulseFileList(1, "PulseFiles: 3,lf1.spf,notes.txt,lf2.spf");
    report.AddPulseFileList(7, "PulseFiles: 1,x.spf"); // no such sonar
    // Only names ending in .spf get through, so notes.txt is dropped although the count of 3
    // includes it.
    EXPECT_EQ(targets.pulseFiles, (std::vector<std::pair<int, QString>>{{1, "lf1.spf"}, {1, "lf2.spf"}}));
    EXPECT_EQ(report.PulseFiles(1).size(), 2u);
    // A new list replaces the stored one for that sonar, so a count of zero empties it.
    report.AddPulseFileList(1, "PulseFiles: 0");
    EXPECT_TRUE(report.PulseFiles(1).empty());
}

namespace
{
// Unlike the page inside RecordingTargets, this one also keeps the attached devices.
struct FakeEdgeTech : IEdgeTechPageCalls
{
    std::vector<int> devices;
    QStringList pulses;
    void AttachDevice(int index) override { devices.push_back(index); }
    void AddPulseFile(const QString& name) override { pulses << name; }
};
struct FakeMultibeam : ISonarSettingsPageCalls
{
    std::vector<int> sonars;
    void ShowRange(float) override {}
    void ShowPower(float) override {}
    void ShowPulseWidth(float) override {}
    void ShowMaxPingRate(float) override {}
    void ShowGain(float) override {}
    void ShowPingEnable(int) override {}
    void ShowFilters(float, float, float, float, int) override {}
    void AttachSonar(int device) override { sonars.push_back(device); }
};
} // namespace

TEST(ReportReceivers, ModulesFolderAndPulseFilesReachTheirPages)
{
    RecordingTargets pages;
    FakeEdgeTech hf, lf, sbp;
    FakeMultibeam multibeam;
    CSystemReport::Receivers to = pages.All(nullptr);
    // The position is the sonar's kind, the same number AddPulseFileList takes first: 0, 1 and 2.
    to.edgeTech = {&sbp, &lf, &hf};
    to.multibeam = &multibeam;

    QTreeWidget list;
    CSystemReport report;
    report.InitReport(&list);
    report.SetReceivers(to);
    report.AddReportText(
        4, "RunList: 5, Sensor =11000,0,0,1,0,1,Edgetech SBP, Sensor =11001,0,0,2,0,2,Edgetech SSSLF"
           ", Sensor =11002,0,0,3,0,3,Edgetech SSSHF, Sensor =11003,0,0,4,0,4,Kestro QV"
           ", Sensor =11004,0,0,5,0,5,Vehicle BlueFin Navigation");
    // The shared display page hears of all five modules, including the navigation one, while the
    // sonar pages below each get only their own device.
    EXPECT_EQ(pages.modules,
              (std::vector<std::pair<int, int>>{{0, 11000}, {1, 11001}, {2, 11002}, {3, 11003}, {4, 11004}}));
    EXPECT_EQ(sbp.devices, std::vector<int>{11000});
    EXPECT_EQ(lf.devices, std::vector<int>{11001});
    EXPECT_EQ(hf.devices, std::vector<int>{11002});
    EXPECT_EQ(multibeam.sonars, std::vector<int>{11003});

    report.AddReportText(5, "Logging =1,/srv/plc/run1/a.sqv,1.0");
    // A path without a drive letter keeps its whole folder. With no logging receiver set, the
    // state change has nowhere to go and the folder must still arrive.
    EXPECT_EQ(pages.folders, QStringList{"/srv/plc/run1/"});
    report.AddPulseFileList(2, "PulseFiles: 1,hf.spf");
    report.AddPulseFileList(0, "PulseFiles: 1,sbp.spf");
    EXPECT_EQ(hf.pulses, QStringList{"hf.spf"});
    EXPECT_EQ(sbp.pulses, QStringList{"sbp.spf"});
    EXPECT_TRUE(lf.pulses.isEmpty());

    // Without receivers the report still keeps what it parsed.
    CSystemReport alone;
    alone.InitReport(&list);
    alone.AddReportText(4, "RunList: 1, Sensor =11000,0,0,1,0,1,Edgetech SBP");
    alone.AddPulseFileList(0, "PulseFiles: 1,sbp.spf");
    EXPECT_EQ(alone.RunList().size(), 1u);
}
