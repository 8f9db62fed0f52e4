#include "app/ConsoleProgram.h"
#include "console/ConsoleDlg.h"
#include "control/ConnectionPage.h"
#include "control/DisplaySetupPage.h"
#include "controls/ConsoleTabCtrl.h"
#include "controls/ForwardingListCtrl.h"
#include "platform/MessageBox.h"
#include "platform/Sound.h"
#include "settings/Settings.h"
#include "support/PlcSimProcess.h"
#include "support/TestEnvironment.h"
#include "vehicle/AttitudeTimeSeries.h"
#include "vehicle/DepthTimeSeries.h"
#include "vehicle/HeadingDisplay.h"
#include "vehicle/HeadingTape.h"
#include "vehicle/NavigationInfo.h"
#include "vehicle/TextDisplay.h"
#include "vehicle/TimeSeriesPlot.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

// The five vehicle windows live from the PLC simulator through the whole console: connect on the
// "Setup" page, ask for the navigation stream on the "Displays" page, show the windows with the
// "Vehicle Data" buttons, and follow the vehicle from the end of its first survey line (030 degrees)
// round the turn onto the next one (210 degrees).
namespace
{
constexpr double Deg = M_PI / 180.0;
// The survey the simulator runs: its origin and the heading of its first line.
constexpr double OriginLat = 56.412, OriginLon = -5.486, LineHeading = 30.0, LineSpacing = 40.0;
constexpr double EarthRadius = 6378137.0;

bool WaitFor(const std::function<bool()>& done, int ms)
{
    for (int waited = 0; waited < ms; waited += 10)
    {
        if (done())
            return true;
        QTest::qWait(10);
    }
    return done();
}

void Click(QWidget* w)
{
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton);
    QApplication::processEvents();
}

// Where a picture goes: the test's folder, and MARL_SCREENSHOT_DIR when that is set.
void Save(const QPixmap& shot, const QString& name)
{
    shot.save(testenv::Folder() + name);
    const QString dir = qEnvironmentVariable("MARL_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        shot.save(QDir(dir).filePath(name));
}

// One row of the navigation log read back: the record time and the position in degrees.
struct LogRow
{
    double seconds = 0.0; // of the day
    double lat = 0.0, lon = 0.0;
    int format = -1;
    double minutesLat = 0.0, minutesLon = 0.0; // the decimal format's second figure
};

std::optional<double> Angle(const QString& text, int& format, double& minutes)
{
    const QString t = text.simplified();
    const QStringList parts = t.split(' ');
    const double sign = t.endsWith('S') || t.endsWith('W') ? -1.0 : 1.0;
    if (t.contains(':'))
    {
        // "d : mm : ss   H"
        format = 0;
        if (parts.size() != 6)
            return std::nullopt;
        return sign * (parts[0].toDouble() + parts[2].toDouble() / 60.0 + parts[4].toDouble() / 3600.0);
    }
    if (parts.size() == 3)
    {
        format = 1;
        minutes = parts[1].toDouble();
        return sign * parts[0].toDouble();
    }
    if (parts.size() == 1)
    {
        format = 2;
        return parts[0].toDouble() / Deg;
    }
    return std::nullopt;
}

std::vector<LogRow> ReadLog(CForwardingListCtrl* list)
{
    std::vector<LogRow> rows;
    for (int i = 0; i < list->GetItemCount(); ++i)
    {
        LogRow r;
        const QStringList time = list->GetItemText(i, 0).split(' ');
        if (time.size() != 3)
            continue;
        const QStringList hms = time[2].split(':');
        r.seconds = hms.value(0).toDouble() * 3600 + hms.value(1).toDouble() * 60 + hms.value(2).toDouble();
        int f1 = -1, f2 = -1;
        const auto lat = Angle(list->GetItemText(i, 1), f1, r.minutesLat);
        const auto lon = Angle(list->GetItemText(i, 2), f2, r.minutesLon);
        if (!lat || !lon || f1 != f2)
            continue;
        r.lat = *lat;
        r.lon = *lon;
        r.format = f1;
        rows.push_back(r);
    }
    return rows;
}

// Along and across the first survey line, metres from its start.
void LineFrame(double lat, double lon, double& along, double& across)
{
    const double north = (lat - OriginLat) * Deg * EarthRadius;
    const double east = (lon - OriginLon) * Deg * EarthRadius * std::cos(OriginLat * Deg);
    along = north * std::cos(LineHeading * Deg) + east * std::sin(LineHeading * Deg);
    across = -north * std::sin(LineHeading * Deg) + east * std::cos(LineHeading * Deg);
}
} // namespace

TEST(VehicleLive, ALineTurnThroughTheConsoleShowsInAllFiveWindows)
{
    const QString dataRoot = testenv::Folder() + "plc";
    QDir().mkpath(dataRoot);
    // 20 PLC seconds a second: the first line ends after about 12 s, the turn takes about 1.5 s.
    CPlcSimProcess plc;
    ASSERT_TRUE(plc.Start({"--data-root", dataRoot, "--no-alarms", "--rate", "20"}))
        << "plcsim did not start";

    QFile::remove(QString::fromStdString(CDryEndConfig::FilePath()));
    CSettings config;
    config.Store().SetDefaults();
    ConfigRecord& r = config.Store().Record();
    r.plcPort = plc.Port();
    r.queryReportOnConnect = 1;
    r.attShowRoll = r.attShowPitch = r.attShowRollRate = 1;
    r.attShowEastRate = r.attShowNorthRate = r.attShowDepthRate = 1;
    // The rates of a turn are a metre a second or two: a scale of +/-4 shows them move.
    r.att2Scale = 4;
    r.consoleLeft = r.consoleTop = 0;
    // The vehicle windows beside the console, the way a pilot would lay them out.
    r.attLeft = 870, r.attTop = 0;
    r.depthLeft = 1330, r.depthTop = 0;
    r.headingLeft = 870, r.headingTop = 372;
    r.navLeft = 870, r.navTop = 470;
    r.textLeft = 1360, r.textTop = 372;
    config.Store().Save();

    CScriptedMessageBox boxes;
    CFakeSound sound;
    platform::SetMessageBoxes(&boxes);
    platform::SetSound(&sound);
    CTimeSeriesPlot series1, series2;
    {
        CConsoleProgram program(config, nullptr, &boxes);
        program.SetAttitudeCharts({&series1, &series2});
        program.Initialise();
        CConsoleDlg& console = program.Console();
        console.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&console));

        auto* setup = dynamic_cast<CConnectionPage*>(console.TabCtrl()->Page(0));
        ASSERT_NE(setup, nullptr);
        Click(setup->Control(ConnectionId::Connect));
        ASSERT_TRUE(WaitFor([&] { return program.Session().IsConnected(); }, 10000));
        auto* displaysPage = dynamic_cast<CDisplaySetupPage*>(console.TabCtrl()->Page(1));
        ASSERT_NE(displaysPage, nullptr);
        auto* sensors = qobject_cast<QComboBox*>(displaysPage->Control(DisplaySetupId::Sensors));
        ASSERT_NE(sensors, nullptr);
        ASSERT_TRUE(WaitFor(
            [&] { return sensors->findText(QStringLiteral("BlueFin"), Qt::MatchContains) >= 0; }, 10000))
            << "the run list names the vehicle";
        console.TabCtrl()->SelectTab(1);
        sensors->setCurrentIndex(sensors->findText(QStringLiteral("BlueFin"), Qt::MatchContains));
        Click(displaysPage->Control(DisplaySetupId::Add));
        for (int id : {ConsoleId::ViewAttitudes, ConsoleId::ViewDepth, ConsoleId::ViewHeading,
                       ConsoleId::ViewNavigation, ConsoleId::ViewDataTable})
            Click(console.Control(id));

        auto* attitude = static_cast<CAttitudeTimeSeries*>(program.Displays().Display(3));
        auto* depth = static_cast<CDepthTimeSeries*>(program.Displays().Display(4));
        auto* heading = static_cast<CHeadingDisplay*>(program.Displays().Display(5));
        auto* log = static_cast<CNavigationInfo*>(program.Displays().Display(6));
        auto* table = static_cast<CTextDisplay*>(program.Displays().Display(7));
        for (CDisplayWindow* w : std::initializer_list<CDisplayWindow*>{attitude, depth, heading, log, table})
        {
            ASSERT_NE(w, nullptr);
            EXPECT_TRUE(w->isVisible());
        }
        ASSERT_TRUE(WaitFor([&] { return log->List()->GetItemCount() >= 25; }, 10000)) << "navigation flows";

        // On the first line: the heading about 030, the log's positions along the line in all three
        // formats, one after another.
        const float onLine = heading->Tape()->Heading();
        EXPECT_NEAR(onLine, 31.0, 5.0);
        auto* format = qobject_cast<QComboBox*>(log->Control(CNavigationInfo::IdFormat));
        // Waits until n records have been logged above the row that is on top now.
        auto choose = [format](int position)
        {
            format->setCurrentIndex(position);
            emit format->activated(position);
        };
        auto newRows = [&](int n)
        {
            const QString top = log->List()->GetItemText(0, 0);
            return WaitFor(
                [&]
                {
                    for (int i = 0; i < log->List()->GetItemCount(); ++i)
                        if (log->List()->GetItemText(i, 0) == top)
                            return i >= n;
                    return true; // scrolled out of the log altogether
                },
                5000);
        };
        choose(0);
        ASSERT_TRUE(newRows(25));
        choose(1);
        ASSERT_TRUE(newRows(8));
        choose(2);
        ASSERT_TRUE(newRows(6));
        const std::vector<LogRow> rows = ReadLog(log->List()); // newest first
        ASSERT_GE(rows.size(), 20u);
        int formats[3] = {0, 0, 0};
        // How far a row's text may lie from the true position along or across the line: whole seconds
        // of arc cut up to 31 m north and 17 m east; six decimals of a degree round by a few centimetres;
        // six decimals of a radian by 3.2 m and 1.8 m.
        const double resolution[3] = {31.0 + 17.0, 0.2, 3.2 + 1.8};
        for (size_t i = 0; i < rows.size(); ++i)
        {
            const LogRow& row = rows[i];
            ++formats[row.format];
            double along = 0, across = 0;
            LineFrame(row.lat, row.lon, along, across);
            EXPECT_NEAR(across, 0.0, 3.0 + resolution[row.format]) << "row " << i << " format " << row.format;
            EXPECT_GT(along, 0.0);
            EXPECT_LT(along, 520.0);
            if (row.format == 1)
            {
                EXPECT_NEAR(row.minutesLat, (std::fabs(row.lat) - std::trunc(std::fabs(row.lat))) * 60.0,
                            1e-4);
                EXPECT_NEAR(row.minutesLon, (std::fabs(row.lon) - std::trunc(std::fabs(row.lon))) * 60.0,
                            1e-4);
            }
            if (i + 1 == rows.size())
                continue;
            const LogRow& older = rows[i + 1];
            double olderAlong = 0, olderAcross = 0;
            LineFrame(older.lat, older.lon, olderAlong, olderAcross);
            const double dt = row.seconds - older.seconds;
            EXPECT_GT(dt, 0.0) << "row " << i;
            // Along the line at about 2 m/s, whatever the two rows' formats.
            EXPECT_NEAR(along - olderAlong, 2.0 * dt,
                        resolution[row.format] + resolution[older.format] + 0.1 + 0.2 * dt)
                << "row " << i << " formats " << row.format << " " << older.format;
            if (row.format == 1 && older.format == 0)
            {
                // The last row cut to whole seconds of arc holds the next exact position in its cell.
                EXPECT_GE(row.lat + 2e-5, older.lat);
                EXPECT_LT(row.lat, older.lat + 1.0 / 3600.0 + 2e-5);
                EXPECT_LE(row.lon - 2e-5, older.lon) << "west: the cut is towards zero";
                EXPECT_GT(row.lon, older.lon - 1.0 / 3600.0 - 2e-5);
            }
        }
        EXPECT_GT(formats[0], 0);
        EXPECT_GT(formats[1], 0);
        EXPECT_GT(formats[2], 0);
        // The pilot's view of the turn: decimal degrees.
        choose(1);

        // Round the turn: from about 030 through 120 to about 210, always turning to starboard.
        float last = heading->Tape()->Heading();
        float largestStep = 0.0f;
        bool pictured = false;
        const bool turned = WaitFor(
            [&]
            {
                const float now = heading->Tape()->Heading();
                largestStep = std::max(largestStep, std::fabs(now - last));
                EXPECT_GE(now - last, -4.0f) << "the heading never swings back to port";
                last = now;
                if (!pictured && now >= 110.0f && now <= 135.0f)
                {
                    pictured = true;
                    QApplication::processEvents();
                    QRect shown = console.frameGeometry();
                    for (QWidget* w : std::initializer_list<QWidget*>{attitude, depth, heading, log, table})
                        shown |= w->frameGeometry();
                    Save(QGuiApplication::primaryScreen()->grabWindow(0, shown.x(), shown.y(), shown.width(),
                                                                      shown.height()),
                         QStringLiteral("vehicle-line-turn.png"));
                    Save(attitude->grab(), QStringLiteral("vehicle-attitude.png"));
                    Save(depth->grab(), QStringLiteral("vehicle-depth.png"));
                    Save(heading->grab(), QStringLiteral("vehicle-heading.png"));
                    Save(log->grab(), QStringLiteral("vehicle-navigation.png"));
                    Save(table->grab(), QStringLiteral("vehicle-data-table.png"));
                }
                return now >= 205.0f;
            },
            40000);
        ASSERT_TRUE(turned) << "heading " << last;
        EXPECT_TRUE(pictured);
        EXPECT_LT(largestStep, 30.0f) << "the tape moved through the turn, not in one jump";
        // Settled on the next line, heading about 210, 40 m to starboard of the first.
        ASSERT_TRUE(newRows(30));
        EXPECT_NEAR(heading->Tape()->Heading(), 211.0, 5.0);
        const std::vector<LogRow> after = ReadLog(log->List());
        ASSERT_FALSE(after.empty());
        double along = 0, across = 0;
        LineFrame(after.front().lat, after.front().lon, along, across);
        EXPECT_NEAR(across, LineSpacing, 6.0);
        EXPECT_GT(along, 450.0);
        // The other windows followed the same records.
        EXPECT_FALSE(series1.History(1).empty());
        EXPECT_NEAR(depth->Profile().Depths().LastDepth(), 50.0, 15.0);
        EXPECT_GT(depth->Profile().Depths().LastAltitude(), 6.0);
        EXPECT_TRUE(table->List()->GetItemText(10, 1).startsWith(QStringLiteral("21")));

        program.Session().Disconnect();
        program.Close();
    }
    platform::SetMessageBoxes(nullptr);
    platform::SetSound(nullptr);
}
