/*
 * Drives the attitude, depth, heading, navigation log and data table windows with made-up
 * navigation records, then compares labels, rows, charts and the settings file with worked-out
 * values. Records mostly go straight to a window's OnNavigation; the last test sends raw bytes
 * through the intake, the sinks and the display manager instead. The fixture owns the settings,
 * the two attitude charts and the scripted dialogs, while the windows live inside the test bodies
 * and are gone before TearDown. A choice made in a window goes to the settings record and from
 * there to the file, so tests read the file back, or restart and open a second window, to prove
 * that it was kept.
 */
#include "app/ProgramDisplays.h"
#include "controls/ColourStatic.h"
#include "controls/CustomValueDlg.h"
#include "controls/ForwardingListCtrl.h"
#include "displays/DisplayManager.h"
#include "intake/RecordIntake.h"
#include "netutils/QvRecord.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/MessageBox.h"
#include "platform/MoveResizeWatcher.h"
#include "settings/Settings.h"
#include "support/SavedSettings.h"
#include "support/TestEnvironment.h"
#include "vehicle/AttitudeTimeSeries.h"
#include "vehicle/ChartPanes.h"
#include "vehicle/DepthTimeSeries.h"
#include "vehicle/HeadingDisplay.h"
#include "vehicle/HeadingTape.h"
#include "vehicle/NavigationInfo.h"
#include "vehicle/TextDisplay.h"
#include "vehicle/TimeSeriesPlot.h"
#include "vehicle/WindowPlace.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTest>
#include <climits>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace
{
std::string S(const QString& s)
{
    return s.toStdString();
}

// Builds a plausible record that a test bends to its needs. The fill function runs last, so what
// it sets wins over the values here; without one the record is the same on every call.
QvNavigation Nav(const std::function<void(QvNavigation&)>& fill = {})
{
    QvNavigation n;
    // The fields run year, day of the year, seconds, hour, minute: the log test below reads them
    // back as "2026 340days 18:10:" followed by the seconds.
    n.stamp = {2026, 340, 12.5f, 18, 10};
    // Angles travel in radians. West and south are negative, so -5.486 degrees appears in the log
    // with a W.
    n.latitude = 56.412 * M_PI / 180.0;
    n.longitude = -5.486 * M_PI / 180.0;
    n.depth = 48.0;
    n.altitude = 12.0;
    if (fill)
        fill(n);
    return n;
}

// Each test starts from no settings file; the windows are the program's, on scripted dialogs.
class VehicleWindows : public ::testing::Test
{
protected:
    // The file has to go before Load, or settings left by an earlier test would be read in place
    // of the defaults. The scripted dialogs are in place before a test can open a window that asks
    // something.
    void SetUp() override
    {
        QFile::remove(QString::fromStdString(CDryEndConfig::FilePath()));
        platform::SetMessageBoxes(&boxes);
        platform::SetColourDialogs(&colours);
        config.Load(); // as the program starts: a file of defaults
    }
    void TearDown() override
    {
        // The scripted dialogs are members and go with the fixture, so the platform must not keep
        // pointers to them.
        platform::SetMessageBoxes(nullptr);
        platform::SetColourDialogs(nullptr);
        QFile::remove(QString::fromStdString(CDryEndConfig::FilePath()));
    }

    // Opens a window on the fixture's two charts. They outlive it, so a second window in the same
    // test finds the history and colours the first one left in them.
    std::unique_ptr<CAttitudeTimeSeries> Attitude()
    {
        return std::make_unique<CAttitudeTimeSeries>(config.Attitude(), series1, series2);
    }
    // A restart: what waits is saved, and a fresh record in memory reads the file, as a new run would.
    void Restart()
    {
        // Flushing comes first: once the record in memory is cleared, a change still waiting to be
        // written would be lost.
        config.Flush();
        config.Store().Clear();
        config.Load();
    }
    // Gives the settings as saved, by value, so a test can tell what reached the file from what
    // merely changed in memory, and can keep the copy across a restart.
    ConfigRecord FileRecord() { return testenv::SavedRecord(config); }

    // ASSERT_NE needs a function that returns void, and on a null action it leaves just this
    // helper: the failure is recorded and the calling test carries on.
    static void Trigger(QAction* a)
    {
        ASSERT_NE(a, nullptr);
        a->trigger();
    }
    // Lists the ticked items of one scale menu in menu order, with "Other..." last. Comparing the
    // result with a one-element list proves two things at once: the expected item is marked and no
    // second one is.
    template <class W> static std::vector<int> Checked(W& w, const std::array<int, 6>& ids, int other)
    {
        std::vector<int> checked;
        for (int id : ids)
            if (w.MenuAction(id)->isChecked())
                checked.push_back(id);
        if (w.MenuAction(other)->isChecked())
            checked.push_back(other);
        return checked;
    }

    CSettings config;
    // Declared here rather than in a window because the charts must survive a window's closing, as
    // the pane test checks.
    CTimeSeriesPlot series1, series2;
    CScriptedMessageBox boxes;
    CScriptedColourDialog colours;
};
} // namespace

// Roll, pitch and their rates arrive in radians and are drawn in degrees: 0.1 x 57.29578 = 5.7296.
// The easting, northing and depth rates pass through unscaled, so 1.7 stays 1.7.
TEST_F(VehicleWindows, AttitudeWindowPlotsAnglesInDegreesAndRatesAsTheyAre)
{
    auto w = Attitude();
    const struct
    {
        const char* what;
        std::function<void(QvNavigation&, float)> set;
        CTimeSeriesPlot* chart;
        int line;
        float value;
        double plotted; // what the chart draws, in its units
    } cases[] = {
        {"roll", [](QvNavigation& n, float v) { n.roll = v; }, &series1, 1, 0.1f, 5.7296},
        {"pitch", [](QvNavigation& n, float v) { n.pitch = v; }, &series1, 2, -0.5f, -28.6479},
        {"roll rate", [](QvNavigation& n, float v) { n.rollRate = v; }, &series1, 3, -0.02f, -1.1459},
        {"pitch rate", [](QvNavigation& n, float v) { n.pitchRate = v; }, &series1, 4, 0.3f, 17.1887},
        {"easting rate", [](QvNavigation& n, float v) { n.eastingRate = v; }, &series2, 1, 1.7f, 1.7},
        {"northing rate", [](QvNavigation& n, float v) { n.northingRate = v; }, &series2, 2, -2.4f, -2.4},
        {"depth rate", [](QvNavigation& n, float v) { n.depthRate = v; }, &series2, 3, 0.4f, 0.4},
    };
    for (const auto& c : cases)
    {
        // One fresh record per case, so seven cases give every line seven values, whichever field
        // the case sets.
        w->OnNavigation(Nav([&c](QvNavigation& n) { c.set(n, c.value); }));
        // A chart's history runs oldest first, so back() belongs to the record just sent. The
        // depth window's history runs the other way.
        const float stored = c.chart->History(c.line).back();
        EXPECT_NEAR(stored, c.plotted, 1e-4) << c.what;
    }
    // Every record gives every line one value; Series 2 has no fourth line.
    EXPECT_EQ(series1.History(1).size(), 7u);
    EXPECT_EQ(series2.History(3).size(), 7u);
    EXPECT_TRUE(series2.History(4).empty());
    // The roll of the first record is still at the front after six more records.
    EXPECT_NEAR(series1.History(1)[0], 5.7296, 1e-3);
}

// The item at position p redraws on every (p + 1)th record. With 24 records that makes 24, 12, 8,
// 6, 4 and 4 redraws; at position 4 the division 24 / 5 is cut to 4 and the records left over
// cause none.
TEST_F(VehicleWindows, UpdateRateItemsRedrawOnEveryPositionPlusOnethRecord)
{
    auto w = Attitude();
    auto* combo = static_cast<QComboBox*>(w->Control(CAttitudeTimeSeries::IdUpdateRate));
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 6);
    EXPECT_EQ(S(combo->itemText(3)), "5 records");
    for (int position = 0; position < 6; ++position)
    {
        // A combo box sends activated for a user's choice, not for setCurrentIndex, so the test
        // sends it by hand. The current index does not move with it, and the window has to go by
        // the position in the signal.
        emit combo->activated(position);
        // The file holds the position in the list, not the number of records its text names.
        EXPECT_EQ(testenv::Copy(FileRecord().attUpdateRate), uint32_t(position));
        // Counted after the choice, so a redraw caused by choosing would not be mistaken for one
        // caused by a record.
        const unsigned before1 = series1.RedrawCount(), before2 = series2.RedrawCount();
        for (int i = 0; i < 24; ++i)
            w->OnNavigation(Nav());
        // "5 records" (position 3) redraws on every 4th record, not every 5th.
        EXPECT_EQ(series1.RedrawCount() - before1, unsigned(24 / (position + 1))) << position;
        EXPECT_EQ(series2.RedrawCount() - before2, unsigned(24 / (position + 1))) << position;
    }
}

// The two scale menus are separate groups: choosing in one must clear the old mark there and leave
// the other menu and chart as they were.
TEST_F(VehicleWindows, EachChartKeepsItsOwnScaleCheckMark)
{
    auto w = Attitude();
    using A = CAttitudeTimeSeries;
    // Defaults: both at +/- 15.
    EXPECT_EQ(Checked(*w, A::Scale1Ids, A::IdScale1Other), std::vector<int>{32788});
    EXPECT_EQ(Checked(*w, A::Scale2Ids, A::IdScale2Other), std::vector<int>{32793});

    Trigger(w->MenuAction(32795)); // Series 2 +/- 45
    Trigger(w->MenuAction(32797)); // Series 2 +/- 90
    // Two choices were made in a row, so a single id here shows that the mark of +/- 45 was taken
    // away again.
    EXPECT_EQ(Checked(*w, A::Scale2Ids, A::IdScale2Other), std::vector<int>{32797});
    EXPECT_EQ(Checked(*w, A::Scale1Ids, A::IdScale1Other), std::vector<int>{32788});
    EXPECT_EQ(series2.Scale(), 90);
    EXPECT_EQ(series1.Scale(), 15);
    EXPECT_EQ(testenv::Copy(FileRecord().att2Scale), 90);

    // Choosing the marked item again keeps its mark.
    Trigger(w->MenuAction(32797));
    // A checkable QAction outside an exclusive group flips on every trigger, so a second choice
    // would clear the mark if nothing set it again.
    EXPECT_EQ(Checked(*w, A::Scale2Ids, A::IdScale2Other), std::vector<int>{32797});
    Trigger(w->MenuAction(32791)); // Series 1 +/- 180
    EXPECT_EQ(Checked(*w, A::Scale1Ids, A::IdScale1Other), std::vector<int>{32791});
    EXPECT_EQ(series1.Scale(), 180);

    // A stored scale that is none of the items opens marked "Other...".
    w.reset();
    Restart();
    config.Load();
    // Put into the record directly because no fixed item stands for 60. The save and restart then
    // make the new window take it from the file.
    config.Store().Record().att1Scale = 60;
    config.Store().Save();
    Restart();
    w = Attitude();
    EXPECT_EQ(Checked(*w, A::Scale1Ids, A::IdScale1Other), std::vector<int>{A::IdScale1Other});
    // The +/- 90 chosen before the first restart has come through both restarts, untouched by the
    // edit to Series 1.
    EXPECT_EQ(Checked(*w, A::Scale2Ids, A::IdScale2Other), std::vector<int>{32797});
    EXPECT_EQ(series1.Scale(), 60);
}

// Choosing "Other..." returns while its dialog is still open, so the test can fill in and click
// the dialog itself. The mark moves when the dialog ends, whichever way it ends, and the scale
// changes just on an accepted value.
TEST_F(VehicleWindows, OtherScaleTakesAWholeNumberFrom0To180)
{
    auto w = Attitude();
    using A = CAttitudeTimeSeries;
    Trigger(w->MenuAction(A::IdScale2Other));
    CCustomValueDlg* dlg = w->CustomValueDialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(Checked(*w, A::Scale2Ids, A::IdScale2Other), std::vector<int>{32793}) << "not yet moved";
    auto* edit = static_cast<QLineEdit*>(dlg->Control(CCustomValueDlg::IdValue));
    edit->setText(QStringLiteral("200"));
    QTest::mouseClick(static_cast<QPushButton*>(dlg->Control(CCustomValueDlg::IdOk)), Qt::LeftButton);
    // 200 is above the limit of 180: one message, and both the scale and the open dialog stay as
    // they were.
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Value Out Of Range!")});
    EXPECT_TRUE(dlg->isVisible()) << "the dialog stays open";
    EXPECT_EQ(series2.Scale(), 15);

    edit->setText(QStringLiteral("60"));
    QTest::mouseClick(static_cast<QPushButton*>(dlg->Control(CCustomValueDlg::IdOk)), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(series2.Scale(), 60);
    // ChartScale counts the charts from 0, so 1 is Series 2.
    EXPECT_EQ(w->ChartScale(1), 60);
    EXPECT_EQ(testenv::Copy(FileRecord().att2Scale), 60);
    EXPECT_EQ(Checked(*w, A::Scale2Ids, A::IdScale2Other), std::vector<int>{A::IdScale2Other});

    // Cancelled: the scale stays and the mark still moves to "Other..."; nothing changed, nothing is written.
    Trigger(w->MenuAction(32787)); // Series 1 +/- 5
    EXPECT_EQ(testenv::Copy(FileRecord().att1Scale), 5);
    // With the file removed, a write of any kind would bring it back. The Flush further down
    // pushes out whatever is waiting, so a file still absent after it proves that cancelling saved
    // nothing.
    QFile::remove(QString::fromStdString(CDryEndConfig::FilePath()));
    Trigger(w->MenuAction(A::IdScale1Other));
    ASSERT_NE(w->CustomValueDialog(), nullptr);
    QTest::mouseClick(static_cast<QPushButton*>(w->CustomValueDialog()->Control(CCustomValueDlg::IdCancel)),
                      Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(series1.Scale(), 5);
    EXPECT_EQ(Checked(*w, A::Scale1Ids, A::IdScale1Other), std::vector<int>{A::IdScale1Other});
    config.Flush();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(CDryEndConfig::FilePath())));
}

// Colours are held as 0xBBGGRR with red in the lowest byte: 0x123456 is red 0x56, green 0x34, blue
// 0x12, the order the swatch check uses.
TEST_F(VehicleWindows, ColourItemsRecolourTheirLineOrChartAndTheSwatch)
{
    auto w = Attitude();
    using A = CAttitudeTimeSeries;
    // One entry answers one picker. With the list used up, the next picker counts as cancelled,
    // which the loop below relies on.
    colours.answers = {0x123456};
    Trigger(w->MenuAction(A::IdDepthRateColour));
    EXPECT_EQ(colours.lastInitial, 0u) << "the picker starts from black";
    EXPECT_EQ(series2.LineColour(3), 0x123456u);
    EXPECT_EQ(series1.LineColour(3), 0xFF0000u) << "Series 1 untouched";
    // The swatch ids follow one another in line order from roll: four lines of Series 1, then
    // easting, northing and depth rate, so + 6 is the depth rate.
    auto* swatch = static_cast<CColourStatic*>(w->Control(A::IdRollSwatch + 6));
    ASSERT_NE(swatch, nullptr);
    EXPECT_EQ(swatch->BackgroundColour(), QColor(0x56, 0x34, 0x12));
    EXPECT_EQ(testenv::Copy(FileRecord().attDepthRateColour), 0x123456u);

    const struct
    {
        int id;
        std::function<std::uint32_t()> now;
        std::function<std::uint32_t(const ConfigRecord&)> stored;
    } chartItems[] = {
        {A::IdBackground1, [&] { return series1.BackgroundColour(); },
         [](const ConfigRecord& r) { return r.att1Background; }},
        {A::IdAxes2, [&] { return series2.AxesColour(); }, [](const ConfigRecord& r) { return r.att2Axes; }},
        {A::IdText1, [&] { return series1.TextColour(); }, [](const ConfigRecord& r) { return r.att1Text; }},
        {A::IdRollColour, [&] { return series1.LineColour(1); },
         [](const ConfigRecord& r) { return r.attRollColour; }},
    };
    std::uint32_t c = 0x010203;
    for (const auto& item : chartItems)
    {
        colours.answers = {c};
        Trigger(w->MenuAction(item.id));
        EXPECT_EQ(item.now(), c) << item.id;
        EXPECT_EQ(item.stored(FileRecord()), c) << item.id;
        // Cancelled: nothing changes.
        Trigger(w->MenuAction(item.id));
        EXPECT_EQ(item.now(), c) << item.id;
        // A new colour for each item, 0x010203, then 0x121314 and so on, so a value left by the
        // previous item cannot pass for this one's.
        c += 0x111111;
    }
}

TEST_F(VehicleWindows, CheckBoxesSwitchTheirLinesAndAreSaved)
{
    auto w = Attitude();
    w->show();
    using A = CAttitudeTimeSeries;
    const std::pair<int, int> boxesAndLines[] = {{A::IdRoll, 1},      {A::IdPitch, 2},    {A::IdRollRate, 3},
                                                 {A::IdPitchRate, 4}, {A::IdEastRate, 1}, {A::IdNorthRate, 2},
                                                 {A::IdDepthRate, 3}};
    for (auto [id, line] : boxesAndLines)
    {
        auto* box = qobject_cast<QCheckBox*>(w->Control(id));
        ASSERT_NE(box, nullptr) << id;
        CTimeSeriesPlot& chart =
            id == A::IdEastRate || id == A::IdNorthRate || id == A::IdDepthRate ? series2 : series1;
        EXPECT_FALSE(chart.LineEnabled(line));
        // A QCheckBox reacts to clicks on its indicator and text. The default click lands in the
        // middle of the widget, which may be bare, so this one aims near the left edge.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        EXPECT_TRUE(box->isChecked()) << id;
        EXPECT_TRUE(chart.LineEnabled(line)) << id;
    }
    const ConfigRecord r = FileRecord();
    // Each of the seven flags is stored as 1 when on, hence a sum of 7. One missed line would give
    // 6.
    EXPECT_EQ(testenv::Copy(r.attShowRoll) + r.attShowPitch + r.attShowRollRate + r.attShowPitchRate +
                  r.attShowEastRate + r.attShowNorthRate + r.attShowDepthRate,
              7u);
    // A second click switches the line off again, and its flag alone goes to 0 while roll keeps
    // its 1.
    QTest::mouseClick(qobject_cast<QCheckBox*>(w->Control(A::IdPitch)), Qt::LeftButton, {}, QPoint(6, 8));
    EXPECT_FALSE(series1.LineEnabled(2));
    EXPECT_EQ(testenv::Copy(FileRecord().attShowPitch), 0u);
    EXPECT_EQ(testenv::Copy(FileRecord().attShowRoll), 1u);
}

// The window saves its place and its size but restores just the place: after growing by 100 x 80
// it reopens where it was, at the size it first had.
TEST_F(VehicleWindows, AttitudeWindowReopensAtItsPlaceWithItsTemplateSize)
{
    auto w = Attitude();
    const QSize templateSize = w->size();
    EXPECT_EQ(w->minimumSize(), templateSize) << "never smaller than it opened";
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    const QRect split = w->Splitter()->geometry();
    // QRect::right() is the last column inside, one less than left plus width, so these gaps come
    // out one larger than the bare space. That does no harm, as the same sum is taken again after
    // the resize.
    const int rightGap = w->width() - split.right(), bottomGap = w->height() - split.bottom();
    w->setGeometry(140, 160, templateSize.width() + 100, templateSize.height() + 80);
    QApplication::processEvents();
    // Has the watcher deal with the move now, so the file can be read at once.
    w->MoveResizeWatcher()->FlushForTest();
    const ConfigRecord r = FileRecord();
    // The place and size on file are those of the frame, title bar included, not of the client
    // area.
    EXPECT_EQ(testenv::Copy(r.attLeft), w->frameGeometry().x());
    EXPECT_EQ(testenv::Copy(r.attTop), w->frameGeometry().y());
    EXPECT_EQ(testenv::Copy(r.attWidth), w->frameGeometry().width());
    EXPECT_EQ(testenv::Copy(r.attHeight), w->frameGeometry().height());
    // The split keeps its top left and its distances to the right and bottom edges.
    EXPECT_EQ(w->Splitter()->pos(), split.topLeft());
    EXPECT_EQ(w->width() - w->Splitter()->geometry().right(), rightGap);
    EXPECT_EQ(w->height() - w->Splitter()->geometry().bottom(), bottomGap);
    // With both margins fixed, all of the 100 extra pixels go to the split.
    EXPECT_EQ(w->Splitter()->width(), split.width() + 100);

    w.reset();
    Restart();
    w = Attitude();
    // Compared with the copy taken before the restart. For a top-level window pos() is the frame's
    // corner, the same point that was saved.
    EXPECT_EQ(w->pos(), QPoint(r.attLeft, r.attTop));
    EXPECT_EQ(w->size(), templateSize);
}

// The settings file is outside input: a stored place of any value opens each vehicle window on the screen.
TEST_F(VehicleWindows, StoredPlacesOfAnyValueOpenOnTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    using Field = int32_t ConfigRecord::*;
    // One row per window: the two record fields that hold its place, as pointers to members so
    // that a single loop can write them all, and how to open it from its own part of the settings.
    struct Window
    {
        const char* name;
        Field left, top;
        std::function<std::unique_ptr<QWidget>()> open;
    };
    const Window windows[] = {
        {"attitude", &ConfigRecord::attLeft, &ConfigRecord::attTop, [&] { return Attitude(); }},
        {"depth", &ConfigRecord::depthLeft, &ConfigRecord::depthTop,
         [&] { return std::make_unique<CDepthTimeSeries>(config.Depth()); }},
        {"heading", &ConfigRecord::headingLeft, &ConfigRecord::headingTop,
         [&] { return std::make_unique<CHeadingDisplay>(config.Heading()); }},
        {"navigation", &ConfigRecord::navLeft, &ConfigRecord::navTop,
         [&] { return std::make_unique<CNavigationInfo>(config.Navigation()); }},
        {"text", &ConfigRecord::textLeft, &ConfigRecord::textTop,
         [&] { return std::make_unique<CTextDisplay>(config.TextDisplay()); }},
    };
    // Far off the lower right, the two ends of int, large values of mixed sign, and just off the
    // top left. INT_MAX plus a window's width no longer fits an int, so working out the right edge
    // by a plain sum would overflow.
    const QPoint places[] = {{20000, 20000}, {INT_MAX, INT_MIN}, {-31999, 31999}, {-5, -5}};
    for (const Window& w : windows)
        for (const QPoint& place : places)
        {
            SCOPED_TRACE(std::string(w.name) + " at " + std::to_string(place.x()) + "," +
                         std::to_string(place.y()));
            // Back to defaults in every round, so the place under test is the one odd value. The
            // window of the previous round is already closed and cannot save over it.
            config.Store().SetDefaults();
            config.Store().Record().*w.left = place.x();
            config.Store().Record().*w.top = place.y();
            config.Store().Save();
            Restart();
            const auto window = w.open();
            const QRect frame = window->frameGeometry();
            // The whole frame must lie inside the available area, which leaves out room taken by a
            // task bar. A window with just a corner showing would fail.
            EXPECT_TRUE(screen.contains(frame))
                << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        }
}

TEST_F(VehicleWindows, PanesPaintTheirChartsAtTheirOwnSizes)
{
    auto w = Attitude();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    QApplication::processEvents();
    CRollView* upper = w->RollView();
    CPitchView* lower = w->PitchView();
    EXPECT_EQ(series1.Window(), upper);
    EXPECT_EQ(series2.Window(), lower);
    EXPECT_EQ(upper->height(), 130) << "the upper pane starts 130 high";
    // Dragging the split bar: both panes repaint at their new sizes.
    QSplitter* split = w->Splitter();
    const int total = upper->height() + lower->height();
    // The second size is the remainder, not another half, so an odd total still adds up and the
    // splitter has no reason to rescale the sizes.
    split->setSizes({total / 2, total - total / 2});
    // repaint() paints before it returns, while update() would only queue it, so the pane images
    // are current in the checks that follow.
    upper->repaint();
    lower->repaint();
    EXPECT_EQ(series1.PaneImage().size(), upper->size());
    EXPECT_EQ(series2.PaneImage().size(), lower->size());
    EXPECT_EQ(series1.PaneImage().height(), total / 2);

    // The window goes, the charts stay with their history and are bound again by the next window.
    series1.AddValue(3.0f, 1);
    w.reset();
    // The chart lives on, so a closing window has to unbind it: a pane pointer left behind would
    // dangle.
    EXPECT_EQ(series1.Window(), nullptr);
    // No record was sent in this test, so the one value is the 3.0 added by hand.
    EXPECT_EQ(series1.History(1).size(), 1u);
    w = Attitude();
    EXPECT_EQ(series1.Window(), w->RollView());
}

TEST_F(VehicleWindows, DepthWindowColoursSurviveARestart)
{
    using D = CDepthTimeSeries;
    // The getters take the profile as an argument instead of capturing one, because the same table
    // is used again on the second window after the restart.
    const struct
    {
        int id;
        std::function<std::uint32_t(CDepthProfile&)> now;
        std::function<std::uint32_t(const ConfigRecord&)> stored;
    } items[] = {
        {D::IdBackground, [](CDepthProfile& p) { return p.BackgroundColour(); },
         [](const ConfigRecord& r) { return r.depthBackground; }},
        {D::IdHistoryLine, [](CDepthProfile& p) { return p.HistoryColour(); },
         [](const ConfigRecord& r) { return r.depthHistoryLine; }},
        {D::IdDepthAxis, [](CDepthProfile& p) { return p.AxisColour(); },
         [](const ConfigRecord& r) { return r.depthAxis; }},
        {D::IdText, [](CDepthProfile& p) { return p.TextColour(); },
         [](const ConfigRecord& r) { return r.depthText; }},
        {D::IdCrossLines, [](CDepthProfile& p) { return p.CrossLineColour(); },
         [](const ConfigRecord& r) { return r.depthCrossLines; }},
        {D::IdVessel, [](CDepthProfile& p) { return p.VehicleColour(); },
         [](const ConfigRecord& r) { return r.depthVessel; }},
    };
    auto w = std::make_unique<D>(config.Depth());
    // No file at opening: the defaults were written and applied.
    EXPECT_EQ(w->Profile().BackgroundColour(), 0xC81919u);
    EXPECT_EQ(w->Profile().VehicleColour(), 0x0000FFu);
    // The colours run from 0x102030 in steps of 0x050505, so all six differ and none is 0, a value
    // the profile takes for the vehicle as "keep the colour you have".
    std::uint32_t c = 0x102030;
    for (const auto& item : items)
    {
        colours.answers = {c};
        Trigger(w->MenuAction(item.id));
        EXPECT_EQ(item.now(w->Profile()), c) << item.id;
        EXPECT_EQ(item.stored(FileRecord()), c) << item.id;
        Trigger(w->MenuAction(item.id)); // cancelled
        EXPECT_EQ(item.now(w->Profile()), c) << item.id;
        c += 0x050505;
    }
    w.reset();
    Restart();
    w = std::make_unique<D>(config.Depth());
    // Rebuilds the same series of colours, so the start and step must stay equal to those of the
    // first loop.
    c = 0x102030;
    for (const auto& item : items)
    {
        EXPECT_EQ(item.now(w->Profile()), c) << item.id;
        c += 0x050505;
    }
}

TEST_F(VehicleWindows, DepthWindowFollowsTheRecordsAndReopensAtItsPlace)
{
    auto w = std::make_unique<CDepthTimeSeries>(config.Depth());
    const QSize templateSize = w->size();
    EXPECT_EQ(templateSize.width(), place::FromDialogUnits(267, 199).width());
    w->OnNavigation(Nav([](QvNavigation& n) { n.depth = 812.4, n.altitude = 31.5; }));
    // The profile keeps the depth as a float and the altitude as a double. 812.4 has no exact
    // binary form, so the comparison needs the f; 31.5 is exact either way.
    EXPECT_EQ(w->Profile().Depths().LastDepth(), 812.4f);
    EXPECT_EQ(w->Profile().Depths().LastAltitude(), 31.5);
    // 812.4 m lies below a new window that starts at the surface, so the window moves down until
    // the vehicle is at its top, at the whole metre 812.
    EXPECT_EQ(w->Profile().Depths().TopDepth(), 812) << "the vehicle at the top edge";

    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    w->setGeometry(210, 230, templateSize.width() + 60, templateSize.height() + 120);
    QApplication::processEvents();
    w->MoveResizeWatcher()->FlushForTest();
    // Resizing the window must reach the profile, whose height also sets how many metres of depth
    // are in view.
    EXPECT_EQ(w->Profile().Area().size(), w->Canvas()->size()) << "the profile takes the new area";
    EXPECT_EQ(w->Profile().Depths().Height(), w->Canvas()->height());
    const QPoint placed = w->pos();
    w.reset(); // saves
    Restart();
    w = std::make_unique<CDepthTimeSeries>(config.Depth());
    EXPECT_EQ(w->pos(), placed);
    EXPECT_EQ(w->size(), templateSize);
}

// The tape gets whole degrees by floor(x + 0.5), the labels two decimals. For a yaw of -0.5 rad,
// -28.648 + 0.5 = -28.148, whose floor is -29, while the label reads -28.65. The tape keeps the
// sign; it is not turned into 331.
TEST_F(VehicleWindows, HeadingDisplayShowsTheRoundedHeadingAndTheRate)
{
    CHeadingDisplay w(config.Heading());
    auto* heading = qobject_cast<QLabel*>(w.Control(CHeadingDisplay::IdHeading));
    auto* rate = qobject_cast<QLabel*>(w.Control(CHeadingDisplay::IdHeadingRate));
    ASSERT_NE(heading, nullptr);
    ASSERT_NE(rate, nullptr);
    // Before the first record the rate shows this plain text; later ones have two decimals and a
    // degree sign.
    EXPECT_EQ(S(rate->text()), "0 deg/s");
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Heading Display"));
    EXPECT_EQ(w.Tape()->TickStyle(), 2);
    EXPECT_EQ(w.Tape()->width(), 300);
    const struct
    {
        float yaw, yawRate;
        // For NaN the tape is expected to stay at the 210 of the case before, so the order of the
        // cases matters. For 1e30 rad the whole turns are taken off with fmod, as a heading that
        // large says nothing else.
        float tape;
        const char* heading;
        const char* rate;
    } cases[] = {{-0.5f, 0.01f, -29.0f, "-28.65\u00B0", "0.57\u00B0/s"},
                 {0.5236f, -0.02f, 30.0f, "30.00\u00B0", "-1.15\u00B0/s"},
                 {3.6652f, 0.0f, 210.0f, "210.00\u00B0", "0.00\u00B0/s"},
                 {std::nanf(""), std::nanf(""), 210.0f, "nan\u00B0", "nan\u00B0/s"}, // the tape stays
                 {1e30f, 0.0f, float(std::fmod(std::floor(double(1e30f) * 57.29577951308232 + 0.5), 360.0)),
                  nullptr, nullptr}};
    for (const auto& c : cases)
    {
        w.OnNavigation(Nav([&c](QvNavigation& n) { n.yaw = c.yaw, n.yawRate = c.yawRate; }));
        EXPECT_EQ(w.Tape()->Heading(), c.tape) << c.yaw;
        // The 1e30 case gives no label texts; it checks the tape alone.
        if (c.heading)
        {
            EXPECT_EQ(S(heading->text()), c.heading);
            EXPECT_EQ(S(rate->text()), c.rate);
        }
    }
    auto* readout = static_cast<CColourStatic*>(w.Control(CHeadingDisplay::IdHeadingRate));
    EXPECT_EQ(readout->BackgroundColour(), QColor(0, 0, 0));
    EXPECT_EQ(readout->TextColour(), QColor(0x00, 0xEB, 0x37));
}

TEST_F(VehicleWindows, HeadingDisplayKeepsItsPlaceAfterAMove)
{
    CHeadingDisplay w(config.Heading());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.move(321, 123);
    QApplication::processEvents();
    w.MoveResizeWatcher()->FlushForTest();
    EXPECT_EQ(testenv::Copy(FileRecord().headingLeft), w.pos().x());
    EXPECT_EQ(testenv::Copy(FileRecord().headingTop), w.pos().y());
    Restart();
    // The first window is still open here, so the place it reads was saved by the move itself and
    // not on closing.
    CHeadingDisplay again(config.Heading());
    EXPECT_EQ(again.pos(), w.pos());
}

TEST_F(VehicleWindows, LogAndTableSaveTheirPlaceAfterAMoveAndOpenThere)
{
    {
        // Both windows close at the end of this block, so the second pair opens after the restart
        // with the first gone.
        CNavigationInfo log(config.Navigation());
        CTextDisplay table(config.TextDisplay());
        for (CDisplayWindow* w : std::initializer_list<CDisplayWindow*>{&log, &table})
        {
            w->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        }
        log.move(250, 260);
        table.move(560, 120);
        QApplication::processEvents();
        log.MoveResizeWatcher()->FlushForTest();
        table.MoveResizeWatcher()->FlushForTest();
        const ConfigRecord r = FileRecord();
        // Compares the file with where the window really is, so a place altered by the window
        // system would still match here.
        EXPECT_EQ(QPoint(r.navLeft, r.navTop), log.pos());
        EXPECT_EQ(QPoint(r.textLeft, r.textTop), table.pos());
    }
    Restart();
    CNavigationInfo log(config.Navigation());
    CTextDisplay table(config.TextDisplay());
    EXPECT_EQ(log.pos(), QPoint(250, 260));
    EXPECT_EQ(table.pos(), QPoint(560, 120));
}

// 26 records numbered 0 to 25 go into a log of 25 rows. Each goes in at the top, so record 25 ends
// in row 0, record 1 in row 24, and record 0 drops off the bottom.
TEST_F(VehicleWindows, NavigationLogKeeps25RowsNewestFirst)
{
    CNavigationInfo w(config.Navigation());
    CForwardingListCtrl* list = w.List();
    ASSERT_EQ(list->columnCount(), 3);
    EXPECT_EQ(S(list->headerItem()->text(0)), "Time");
    EXPECT_EQ(S(list->headerItem()->text(2)), "Longitude");
    for (int i = 0; i < 26; ++i)
        w.OnNavigation(Nav([i](QvNavigation& n) { n.stamp.seconds = float(i) + 0.006f; }));
    EXPECT_EQ(list->GetItemCount(), 25);
    EXPECT_EQ(S(list->GetItemText(0, 0)), "2026 340days 18:10:25.006") << "newest on top";
    EXPECT_EQ(S(list->GetItemText(24, 0)), "2026 340days 18:10:01.006") << "the first record is gone";
    // Seconds of arc are cut, not rounded: 56.412 degrees is 56 degrees 24.72 minutes, and 0.72 x
    // 60 = 43.2 gives 43. For the longitude 9.6 seconds gives 09, not 10.
    EXPECT_EQ(S(list->GetItemText(0, 1)), "56 : 24 : 43   N");
    EXPECT_EQ(S(list->GetItemText(0, 2)), "5 : 29 : 09   W");

    // A new format applies to new rows; the logged rows keep their text. The choice is kept.
    auto* format = qobject_cast<QComboBox*>(w.Control(CNavigationInfo::IdFormat));
    ASSERT_NE(format, nullptr);
    emit format->activated(2);
    w.OnNavigation(Nav());
    // Position 2 writes radians to six decimals, without a hemisphere letter: 56.412 / 57.29578 =
    // 0.984575.
    EXPECT_EQ(S(list->GetItemText(0, 1)), "0.984575");
    EXPECT_EQ(S(list->GetItemText(1, 1)), "56 : 24 : 43   N");
    EXPECT_EQ(testenv::Copy(FileRecord().navFormat), 2u);

    QTest::mouseClick(static_cast<QPushButton*>(w.Control(CNavigationInfo::IdClearAll)), Qt::LeftButton);
    EXPECT_EQ(list->GetItemCount(), 0);
    // Clearing empties the rows but does not stop the log: the next record starts it afresh.
    w.OnNavigation(Nav());
    EXPECT_EQ(list->GetItemCount(), 1);
}

// The list has positions 0 to 2. A stored 7 is none of them, so the window falls back to 0, in its
// own state and in the combo box alike.
TEST_F(VehicleWindows, NavigationLogOpensWithTheStoredFormat)
{
    for (auto [stored, expected] : {std::pair<uint32_t, int>{1, 1}, {2, 2}, {7, 0}})
    {
        config.Load();
        config.Store().Record().navFormat = stored;
        config.Store().Save();
        Restart();
        CNavigationInfo w(config.Navigation());
        EXPECT_EQ(w.Format(), expected) << stored;
        EXPECT_EQ(qobject_cast<QComboBox*>(w.Control(CNavigationInfo::IdFormat))->currentIndex(), expected);
    }
}

TEST_F(VehicleWindows, DataTableShowsEveryFigureInItsRow)
{
    CTextDisplay w(config.TextDisplay());
    CForwardingListCtrl* list = w.List();
    ASSERT_EQ(list->GetItemCount(), CTextDisplay::RowCount);
    EXPECT_EQ(S(list->GetItemText(1, 0)), "Roll");
    // Before the first record a figure row shows a bare 0 without a unit, and row 0 has no figure
    // at all, then or later.
    EXPECT_EQ(S(list->GetItemText(1, 1)), "0");
    EXPECT_EQ(S(list->GetItemText(0, 1)), "");
    EXPECT_FALSE(list->topLevelItem(2)->icon(0).isNull());

    w.OnNavigation(Nav(
        [](QvNavigation& n)
        {
            n.roll = 0.1f, n.rollRate = -0.02f, n.pitch = 0.05f, n.pitchRate = 0.01f;
            // 48.125 is exact in binary and lies midway between 48.12 and 48.13. The table must
            // round it up to 48.13, where rounding halves to the even digit would give 48.12.
            n.depth = 48.125, n.depthRate = -0.25f, n.yaw = 3.6652f, n.yawRate = 0.1f;
            n.altitude = 11.996, n.speed = 2.0f, n.eastingRate = -1.0f, n.northingRate = 1.732f;
        }));
    const std::pair<int, const char*> rows[] = {{0, ""},
                                                {1, "5.73\u00B0"},
                                                {2, "-1.15\u00B0/s"},
                                                {3, ""},
                                                {4, "2.86\u00B0"},
                                                {5, "0.57\u00B0/s"},
                                                {7, "48.13 m"},
                                                {8, "-0.25 m/s"},
                                                {10, "210.00\u00B0"},
                                                {11, "5.73\u00B0/s"},
                                                {13, "12.00 m"},
                                                {15, "2.00 m/s"},
                                                {17, "-1.00 m/s"},
                                                {18, "1.73 m/s"}};
    for (auto [row, text] : rows)
        EXPECT_EQ(S(list->GetItemText(row, 1)), text) << "row " << row;
    // A figure and its rate can carry the same name, as rows 4 and 5 do; the unit in the second
    // column tells them apart.
    const std::pair<int, const char*> items[] = {{4, "Pitch"},    {5, "Pitch"},     {7, "Depth"},
                                                 {10, "Yaw"},     {13, "Altitude"}, {15, "Speed"},
                                                 {17, "Easting"}, {18, "Northing"}};
    for (auto [row, text] : items)
        EXPECT_EQ(S(list->GetItemText(row, 0)), text) << "row " << row;
}

// Bad records on the record road to all five windows, shown and painting; the next good record shows.
TEST_F(VehicleWindows, BadNavigationRecordsBreakNothing)
{
    CFakeClock clock;
    CRecordIntake intake(boxes, clock);
    CDisplayManager displays;
    // Windows are made by number: 3 attitude, 4 depth, 5 heading, 6 navigation log, 7 data table.
    // The casts further down depend on this order.
    displays.SetWindowFactory([this](int i) { return MakeProgramDisplay(i, config, {&series1, &series2}); });
    displays.CreateDisplays();
    for (int i = 3; i <= 7; ++i)
        ASSERT_NE(displays.Display(i), nullptr) << i;
    CRecordSinks sinks;
    // Links the road from end to end: the intake passes records to the sinks, and the sinks pass
    // them to the displays.
    SubscribeDisplays(sinks, displays);
    CRecordIntake::Receivers to;
    to.sinks = &sinks;
    intake.SetReceivers(to);
    for (int i = 3; i <= 7; ++i)
        displays.ShowDisplay(i);
    // Every line on, so every value is drawn.
    auto* attitude = static_cast<CAttitudeTimeSeries*>(displays.Display(3));
    for (int id : {1147, 1118, 1148, 1120, 1122, 1123, 1124})
        QTest::mouseClick(qobject_cast<QCheckBox*>(attitude->Control(id)), Qt::LeftButton, {}, QPoint(6, 8));

    // Sends one record the whole way: packed into bytes, handed to the intake, then taken up by
    // OnDataReady. Running the event loop after each one makes the windows paint while the bad
    // value is still the newest.
    auto feed = [&intake](const QvNavigation& nav)
    {
        std::vector<unsigned char> record = QvBuildNavigation(11004, nav.stamp, nav);
        CRecordIntake::DataCallback(&intake, record.data(), (unsigned long)record.size());
        intake.OnDataReady();
        QApplication::processEvents();
    };
    const float fnan = std::numeric_limits<float>::quiet_NaN(), finf = std::numeric_limits<float>::infinity();
    const double dnan = std::nan(""), dinf = std::numeric_limits<double>::infinity();
    // Each entry spoils a few fields of an otherwise good record. Together they bring NaN, both
    // infinities, depths above the surface and figures far too large; 1e38f is near the top of the
    // float range, so multiplying it by ten would overflow.
    const std::function<void(QvNavigation&)> bad[] = {
        [&](QvNavigation& n)
        { n.roll = n.pitch = n.yaw = fnan, n.rollRate = n.pitchRate = n.yawRate = fnan; },
        [&](QvNavigation& n) { n.roll = finf, n.pitch = -finf, n.yaw = finf, n.yawRate = -finf; },
        [&](QvNavigation& n) { n.depth = dnan, n.altitude = dinf, n.depthRate = fnan; },
        [&](QvNavigation& n) { n.depth = -1000.0, n.altitude = -1e9; },
        [&](QvNavigation& n) { n.depth = 1e9, n.altitude = 1e9, n.speed = finf; },
        [&](QvNavigation& n) { n.depth = dinf; },
        [&](QvNavigation& n) { n.latitude = dnan, n.longitude = dinf, n.stamp.seconds = fnan; },
        [&](QvNavigation& n) { n.latitude = 1e300, n.longitude = -1e300, n.eastingRate = 1e38f; },
    };
    for (const auto& b : bad)
        feed(Nav(b));
    // A record of another subtype is not a navigation record: nothing of it reaches the windows.
    auto* log = static_cast<CNavigationInfo*>(displays.Display(6));
    const int rows = log->List()->GetItemCount();
    // Bad records are logged too, one row each. Eight rows and the one to come stay below the
    // log's 25, so the row count is still a true count of records.
    EXPECT_EQ(rows, int(std::size(bad)));
    feed(Nav([](QvNavigation& n) { n.subtype = 3, n.yaw = 1.0f; }));
    EXPECT_EQ(log->List()->GetItemCount(), rows);

    // The next good record shows in every window.
    feed(Nav([](QvNavigation& n) { n.yaw = 0.5236f, n.depth = 61.5, n.roll = 0.1f; }));
    auto* heading = static_cast<CHeadingDisplay*>(displays.Display(5));
    EXPECT_EQ(heading->Tape()->Heading(), 30.0f);
    EXPECT_EQ(S(qobject_cast<QLabel*>(heading->Control(CHeadingDisplay::IdHeading))->text()), "30.00\u00B0");
    EXPECT_EQ(static_cast<CDepthTimeSeries*>(displays.Display(4))->Profile().Depths().LastDepth(), 61.5f);
    // The infinite depth had sent the window down to 1000000000. The 48 m of the records after it
    // brought it back up, with its top held at the surface, and 61.5 m is still inside.
    EXPECT_EQ(static_cast<CDepthTimeSeries*>(displays.Display(4))->Profile().Depths().TopDepth(), 0);
    EXPECT_EQ(log->List()->GetItemCount(), rows + 1);
    EXPECT_EQ(S(log->List()->GetItemText(0, 1)), "56 : 24 : 43   N");
    EXPECT_EQ(S(static_cast<CTextDisplay*>(displays.Display(7))->List()->GetItemText(1, 1)), "5.73\u00B0");
    EXPECT_NEAR(series1.History(1).back(), 5.7296, 1e-4);
    // Eight bad records and the last good one make nine values. NaN and infinity take their place
    // in the history like any other value, and the record of the other subtype added none.
    EXPECT_EQ(series1.History(1).size(), std::size(bad) + 1);
    displays.DestroyDisplays();
}
