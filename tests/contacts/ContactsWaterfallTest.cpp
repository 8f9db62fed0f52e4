// Contacts as the operator makes them: clicks on a side-scan waterfall fed pings of a known geometry, the
// markers while the ping is on screen, and the contact list's editing, deleting and export.
#include "contacts/ContactBook.h"
#include "contacts/ContactExport.h"
#include "contacts/ContactsWindow.h"
#include "contacts/NavigationTrack.h"
#include "platform/Dialogs.h"
#include "platform/MessageBoxService.h"
#include "platform/MoveResizeWatcher.h"
#include "playback/XtfPlayer.h"
#include "settings/DryEndConfig.h"
#include "settings/Settings.h"
#include "support/TestEnvironment.h"
#include "waterfall/WaterfallDisplay.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTreeView>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace
{
constexpr double Pi = 3.14159265358979323846;
constexpr uint32_t Samples = 500;          // a side
constexpr uint32_t IntervalNs = 66667;     // 5 cm of slant range a sample at 1500 m/s
constexpr double Altitude = 10.0;          // m
constexpr double Start = 1797552000.0;     // 2026-12-18 00:00:00 UTC
// Start, Year and Day name the same midnight and must be changed together, since TimeAt takes the
// date from here and works out just the time of day.
constexpr uint16_t Year = 2026, Day = 352; // that day

// Splits seconds since 1970 into a time on the fixed day, with nothing carried into the next: t
// must lie from Start to less than 86400 s after it. Start + 200 gives 0 h, 3 min, 20 s.
QvTime TimeAt(double t)
{
    const double s = t - Start;
    QvTime q;
    q.year = Year;
    q.day = Day;
    q.hours = uint8_t(s / 3600);
    q.minutes = uint8_t(std::fmod(s, 3600.0) / 60);
    q.seconds = float(std::fmod(s, 60.0));
    return q;
}

// Feeds navigation to the track and pings to the waterfall on one clock, seconds after Start, so
// that a click on a picture row can be matched to a fix. Track and boxes are declared before the
// book, which is built from them.
class ContactsOnTheWaterfall : public ::testing::Test
{
protected:
    CSettings config;
    CScriptedMessageBox boxes;
    CNavigationTrack track;
    CContactBook book{track, boxes, testenv::Folder() + "contacts.json"};
    std::unique_ptr<CWaterfallDisplay> hf;
    int listsShown = 0;
    // The number of the newest ping, so picture row r shows ping number pings - r. It runs on when
    // a test builds a new window.
    uint32_t pings = 0;

    void SetUp() override
    {
        QFile::remove(QString::fromStdString(CDryEndConfig::FilePath()));
        QFile::remove(book.Path());
        hf = std::make_unique<CWaterfallDisplay>(0, config.Waterfall(0));
        hf->SetContacts(&book, [this] { ++listsShown; });
        hf->resize(500, 418);
        hf->show();
        // The picture is sized here directly, so that its rows are settled before the first ping
        // arrives and At can work from them.
        hf->Image().Resize(hf->PictureArea());
    }
    void TearDown() override
    {
        // The window goes before the settings file is deleted, so that anything it might store on
        // closing is removed too.
        hf.reset();
        QFile::remove(QString::fromStdString(CDryEndConfig::FilePath()));
    }
    // Fixes every 0.1 s over the given seconds after Start, heading north at the origin.
    void Navigate(double from, double to, double headingDeg = 0.0)
    {
        // The small allowance keeps the last fix although repeated steps of 0.1 do not add up
        // exactly. With from greater than to, no fix is added.
        for (double t = from; t <= to + 1e-9; t += 0.1)
        {
            QvNavigation nav;
            nav.stamp = TimeAt(Start + t);
            nav.latitude = 56.0 * Pi / 180.0;
            nav.longitude = -5.0 * Pi / 180.0;
            nav.yaw = float(headingDeg * Pi / 180.0);
            nav.altitude = Altitude;
            track.AddFix(nav);
        }
    }
    // Pings of a flat grey line at 0.1 s steps from the given second.
    void Ping(double from, int count, uint32_t interval = IntervalNs)
    {
        // One byte a sample, the port half first and then starboard, which is the order At
        // assumes.
        std::vector<unsigned char> line(2 * Samples, 90);
        for (int i = 0; i < count; ++i)
        {
            SonarPing p;
            p.time = TimeAt(Start + from + 0.1 * i);
            p.number = ++pings;
            p.portSamples = p.starboardSamples = Samples;
            p.portIntervalNs = p.starboardIntervalNs = interval;
            hf->AddPing(line.data(), int(line.size()), p);
        }
    }
    // The canvas place of a sample of a side on picture row r.
    QPoint At(int side, uint32_t sample, uint32_t row) const
    {
        // Port samples run outwards to the left, so port sample 0 is line sample 499 and port
        // sample 499 is line sample 0; starboard sample 400 is line sample 900. The added half
        // aims at the middle of the sample and of the row, which keeps rounding to whole pixels
        // from slipping to a neighbour. The sizes are read from the window at each call, so the
        // result holds after a resize.
        const ImageRect a = hf->PictureArea();
        const double lineSample = side < 0 ? Samples - 1.0 - sample : double(Samples) + sample;
        return QPoint(int(a.left + (lineSample + 0.5) * a.Width() / (2.0 * Samples)),
                      int(a.top + (row + 0.5) * a.Height() / hf->Image().ShownImage().Rows()));
    }
};

TEST_F(ContactsOnTheWaterfall, AClickMarksAContactAtTheSamplesGroundRangeOnItsSide)
{
    Navigate(0.0, 20.0);
    Ping(5.0, 30); // the newest ping at 7.9 s on row 0
    struct Case
    {
        int side;
        uint32_t sample;
        double eastSign;
    } cases[] = {{1, 400, 1.0}, {-1, 300, -1.0}};
    for (const Case& c : cases)
    {
        uint32_t id = 0;
        ASSERT_EQ(hf->MarkAt(At(c.side, c.sample, 4), &id), contactgeo::Refusal::None)
            << hf->LastRefusal().toStdString();
        const Contact* made = book.Find(id);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->side, c.side);
        EXPECT_EQ(made->ping, pings - 4); // row 4: the fifth newest
        // A pixel spans some two samples of the line; the contact takes the one under the pointer.
        EXPECT_NEAR(double(made->sample), c.sample, 2.0);
        // Worked from the sample the contact took, not the one asked for, so that pixel rounding
        // does not enter the tight tolerances. Sample 400 gives 400.5 x 0.05 = 20.025 m of slant
        // range, and with 10 m of altitude sqrt(401.0 - 100) = 17.35 m over the ground.
        const double slant = (made->sample + 0.5) * IntervalNs * 1e-9 * 750.0;
        EXPECT_NEAR(made->slantRange, slant, 1e-6);
        EXPECT_NEAR(made->groundRange, std::sqrt(slant * slant - Altitude * Altitude), 1e-6);
        // Heading north: starboard is east, port west, the latitude unchanged.
        const double east = contactgeo::Distance(56.0 * Pi / 180, -5.0 * Pi / 180, 56.0 * Pi / 180,
                                                 made->longitude * Pi / 180);
        EXPECT_NEAR(east, made->groundRange, 0.01);
        EXPECT_NEAR(made->latitude, 56.0, 1e-7);
        // Distance has no sign, so the side is checked apart: a longitude above -5 lies east of
        // the track.
        EXPECT_EQ(made->longitude > -5.0 ? 1.0 : -1.0, c.eastSign);
        EXPECT_FALSE(made->chip.isEmpty());
        EXPECT_TRUE(hf->LastRefusal().isEmpty());
    }
    EXPECT_EQ(book.Contacts().size(), 2u);
}

// Each case spoils one thing about a click that could otherwise be placed, so the refusal can come
// from that alone. Sample 100, for example, lies at 100.5 x 0.05 = 5.0 m, short of the 10 m
// altitude, and fixes from 30 s on come 22.5 s after the ping on row 4.
TEST_F(ContactsOnTheWaterfall, AClickThatCannotBePlacedIsRefusedAndSaysWhy)
{
    struct Case
    {
        const char* what;
        double navFrom, navTo; // no navigation when navFrom > navTo
        uint32_t interval;
        int side;
        uint32_t sample;
        uint32_t row;
        QPoint offset;
        contactgeo::Refusal expected;
    } cases[] = {
        {"below the pings taken", 0, 20, IntervalNs, 1, 400, 200, {}, contactgeo::Refusal::OutsidePicture},
        {"left of the picture",
         0,
         20,
         IntervalNs,
         -1,
         Samples - 1,
         4,
         {-40, 0},
         contactgeo::Refusal::OutsidePicture},
        {"below the canvas", 0, 20, IntervalNs, 1, 400, 4, {0, 2000}, contactgeo::Refusal::OutsidePicture},
        {"no navigation yet", 1, 0, IntervalNs, 1, 400, 4, {}, contactgeo::Refusal::NoNavigation},
        {"navigation only long after", 30, 40, IntervalNs, 1, 400, 4, {}, contactgeo::Refusal::NoNavigation},
        {"sample interval 0", 0, 20, 0, 1, 400, 4, {}, contactgeo::Refusal::NoSampleInterval},
        {"the nadir gap", 0, 20, IntervalNs, 1, 100, 4, {}, contactgeo::Refusal::NadirGap},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Fixes and ping rows left by the case before could make this click placeable, so both the
        // track and the window start afresh. The book is not emptied, as no case may add to it.
        track.Clear();
        hf = std::make_unique<CWaterfallDisplay>(0, config.Waterfall(0));
        hf->SetContacts(&book, {});
        hf->show();
        if (c.navFrom <= c.navTo)
            Navigate(c.navFrom, c.navTo);
        Ping(5.0, 30, c.interval);
        EXPECT_EQ(hf->MarkAt(At(c.side, c.sample, c.row) + c.offset), c.expected);
        EXPECT_FALSE(hf->LastRefusal().isEmpty());
        EXPECT_TRUE(book.Contacts().empty());
    }
}

TEST_F(ContactsOnTheWaterfall, APressAndReleaseMarksAndAPressThatMovesDoesNot)
{
    Navigate(0.0, 20.0);
    Ping(5.0, 30);
    // Real mouse events go to the canvas here, because MarkAt called directly would skip the
    // telling of a click from a drag.
    QWidget* canvas = hf->Canvas();
    const QPoint p = At(1, 400, 6);
    QTest::mousePress(canvas, Qt::LeftButton, {}, p);
    // Built by hand so that it says the left button is held during the move: no button changes,
    // but LeftButton is among those down.
    QMouseEvent move(QEvent::MouseMove, QPointF(p + QPoint(40, 0)),
                     canvas->mapToGlobal(QPointF(p + QPoint(40, 0))), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(canvas, &move);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, p + QPoint(40, 0));
    EXPECT_TRUE(book.Contacts().empty()) << "a drag moves the window";

    // The same point as the press that began the drag, so the movement alone makes the difference
    // between the two outcomes.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, p);
    ASSERT_EQ(book.Contacts().size(), 1u);
    EXPECT_EQ(book.Contacts()[0].ping, pings - 6);
}

TEST_F(ContactsOnTheWaterfall, TheMarkerFollowsItsPingDownAndGoesWithIt)
{
    Navigate(0.0, 200.0);
    Ping(5.0, 30);
    uint32_t id = 0;
    const QPoint click = At(1, 400, 2);
    ASSERT_EQ(hf->MarkAt(click, &id), contactgeo::Refusal::None);
    // The reference is kept to the end of the test, which neither adds nor removes a contact after
    // this.
    const Contact& c = *book.Find(id);
    std::optional<QPointF> marker = hf->MarkerPosition(c);
    ASSERT_TRUE(marker.has_value());
    EXPECT_LT(std::abs(marker->x() - click.x()), 2.0);
    EXPECT_LT(std::abs(marker->y() - click.y()), 2.0);

    // The times go on from the last ping at 7.9 s. Ten new rows on top take the marked ping from
    // row 2 to row 12.
    Ping(8.0, 10); // ten rows further down
    marker = hf->MarkerPosition(c);
    ASSERT_TRUE(marker.has_value());
    EXPECT_NEAR(marker->y(), At(1, 400, 12).y(), 2.0);

    const uint32_t rows = hf->Image().ShownImage().Rows();
    // As many new pings as the picture has rows push out whatever was on it. The contact stays in
    // the book; it just has no place on the picture.
    Ping(9.0, int(rows)); // the ping has scrolled off the picture
    EXPECT_FALSE(hf->MarkerPosition(c).has_value());
    // The other sonar's window never shows it.
    CWaterfallDisplay lf(1, config.Waterfall(1));
    lf.SetContacts(&book, {});
    EXPECT_FALSE(lf.MarkerPosition(c).has_value());
}

TEST_F(ContactsOnTheWaterfall, ANameAtThePicturesEdgeIsDrawnWhole)
{
    Navigate(0.0, 200.0);
    Ping(5.0, 30);
    // The name's yellow outside the marker's ring.
    auto namePixels = [&](const Contact& c)
    {
        // Counts on what the canvas really paints. The marker must be on the picture, as its
        // position is used without a check, and the 10 pixel radius leaves out the ring, which
        // would otherwise add to the count.
        const QImage shot = hf->Canvas()->grab().toImage();
        const QPointF m = *hf->MarkerPosition(c);
        int n = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
            {
                const QRgb p = shot.pixel(x, y);
                if (std::hypot(x - m.x(), y - m.y()) > 10.0 && qRed(p) > 200 && qGreen(p) > 160 &&
                    qBlue(p) < 90)
                    ++n;
            }
        return n;
    };
    // The first place is the measure for the others, so it must stay one where the name has room
    // on both sides.
    const struct
    {
        const char* where;
        int side;
        uint32_t sample, row;
    } places[] = {{"port, mid-range", -1, 250, 15},
                  {"port, far range at the left edge, top row", -1, Samples - 3, 0},
                  {"starboard, far range at the right edge", 1, Samples - 3, 15}};
    std::vector<int> counts;
    for (const auto& p : places)
    {
        uint32_t id = 0;
        ASSERT_EQ(hf->MarkAt(At(p.side, p.sample, p.row), &id), contactgeo::Refusal::None) << p.where;
        // The same name at each place makes the pixel counts comparable.
        ASSERT_TRUE(book.Rename(id, QStringLiteral("Wreck of the Marl")));
        counts.push_back(namePixels(*book.Find(id)));
        // Removed before the next place is tried, or its name would be counted again there.
        ASSERT_TRUE(book.Remove(id));
    }
    // Without this floor, names that were not drawn at all would give equal counts of 0 and pass
    // the comparison below.
    ASSERT_GT(counts[0], 40) << "the name beside a marker mid-picture";
    // A tenth is allowed for differences in how the letters fall on the pixels; a name cut off at
    // the edge would lose more. The division is in whole numbers, so 255 pixels allow 25.
    for (size_t i = 1; i < counts.size(); ++i)
        EXPECT_NEAR(counts[i], counts[0], counts[0] / 10) << places[i].where;
}

TEST_F(ContactsOnTheWaterfall, AfterAResizeOnlyTheRowsBroughtBackKeepTheirPings)
{
    Navigate(0.0, 200.0);
    // Settles whatever the watcher still holds from the window's first showing, so that the Sizing
    // check below speaks of this test's resize.
    hf->MoveResizeWatcher()->FlushForTest();
    Ping(5.0, 150); // more than the history keeps
    hf->resize(hf->width() + 40, hf->height() + 200);
    QApplication::processEvents();
    // The resize is still open at this point; the flush that follows ends it without waiting, and
    // the rows are checked after that.
    ASSERT_TRUE(hf->Sizing());
    hf->MoveResizeWatcher()->FlushForTest();
    // The history holds the last 100 lines and brings back all but its oldest.
    const uint32_t back = hf->Image().History().Count() - 1;
    // The picture must be taller than what came back, or there would be no blank row to test.
    ASSERT_LT(back, hf->Image().ShownImage().Rows());
    ASSERT_NE(hf->PingRows().At(back - 1), nullptr);
    EXPECT_EQ(hf->PingRows().At(back), nullptr);
    EXPECT_EQ(hf->MarkAt(At(1, 400, back - 1)), contactgeo::Refusal::None);
    EXPECT_EQ(hf->MarkAt(At(1, 400, back + 5)), contactgeo::Refusal::OutsidePicture) << "a blank row";
}

TEST_F(ContactsOnTheWaterfall, TheContactsMenuOpensTheList)
{
    QAction* list = hf->MenuAction(CWaterfallDisplay::IdContacts);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isEnabled());
    list->trigger();
    EXPECT_EQ(listsShown, 1);
    // A window never given a contact book keeps the menu entry but has it disabled.
    CWaterfallDisplay without(1, config.Waterfall(1));
    EXPECT_FALSE(without.MenuAction(CWaterfallDisplay::IdContacts)->isEnabled());
}

// The real recording's pings say 10 September 2013 in their date and 252 (9 September) in their day of the
// year: a contact marked on it carries the ping's date, in the list and in both exports.
TEST_F(ContactsOnTheWaterfall, AContactOnTheRealXtfRecordingCarriesItsPingsDate)
{
    // The recording is not needed to build the tests, so its absence skips this one and does not
    // fail it.
    const QString data = testenv::SharedData();
    if (data.isEmpty())
        GTEST_SKIP() << "the shared test data (../shared/data) is absent: scotsman-iver2.xtf not played";
    CRecordSinks sinks;
    // The waterfall and the track hang on the same sinks, so one pass through the recording fills
    // both the picture and the navigation that MarkAt needs.
    sinks.Subscribe(static_cast<ISideScanSink*>(hf.get()));
    sinks.Subscribe(static_cast<INavigationSink*>(&track));
    CXtfPlayer player;
    player.SetSinks(&sinks);
    ASSERT_TRUE(player.Open(QFile::encodeName(data + "/scotsman-iver2.xtf").toStdString()));
    // The body is empty because StepPing does the work and returns false when there is nothing
    // more to play.
    while (player.StepPing())
    {
    }
    sinks.UnsubscribeAll(hf.get());

    // Half way down the picture, half way out on the starboard side: beyond the water column.
    const ImageRect a = hf->PictureArea();
    uint32_t id = 0;
    ASSERT_EQ(hf->MarkAt(QPoint(a.left + a.Width() * 3 / 4, a.top + a.Height() / 2), &id),
              contactgeo::Refusal::None)
        << hf->LastRefusal().toStdString();
    const Contact* c = book.Find(id);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->TimeText().startsWith("2013-09-10T21:1")) << c->TimeText().toStdString();
    // A hundredth of a degree is about 1.1 km north to south and 0.7 km east to west here: a check
    // on the survey's area, not on the geometry.
    EXPECT_NEAR(c->latitude, 48.445, 0.01);
    EXPECT_NEAR(c->longitude, -68.828, 0.01);
    for (const QByteArray& file : {contactexport::Csv({*c}, {}), contactexport::GeoJson({*c}, {})})
    {
        EXPECT_TRUE(file.contains("2013-09-10T21:1")) << file.toStdString();
        // This is the date day 252 would give: 243 days to the end of August 2013, and nine more.
        EXPECT_FALSE(file.contains("2013-09-09")) << file.toStdString();
    }
}

// Starts each test with two contacts on the starboard side, from rows 3 and 9, which the tests
// expect in that order as "Contact 1" and "Contact 2".
class ContactList : public ContactsOnTheWaterfall
{
protected:
    CScriptedFileDialog files;
    void SetUp() override
    {
        ContactsOnTheWaterfall::SetUp();
        platform::SetFileDialogs(&files);
        Navigate(0.0, 20.0);
        Ping(5.0, 30);
        for (uint32_t row : {3u, 9u})
            ASSERT_EQ(hf->MarkAt(At(1, 420, row)), contactgeo::Refusal::None);
    }
    void TearDown() override
    {
        // The dialogs are registered outside the fixture but live in it, so they are withdrawn
        // before the fixture is destroyed.
        platform::SetFileDialogs(nullptr);
        ContactsOnTheWaterfall::TearDown();
    }
};

TEST_F(ContactList, NamesAndNotesAreEditedInPlace)
{
    CContactsWindow window(book, boxes);
    CContactListModel& model = window.Model();
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(0, CContactListModel::ColName), Qt::DisplayRole).toString(),
              "Contact 1");
    EXPECT_EQ(model.data(model.index(0, CContactListModel::ColSide), Qt::DisplayRole).toString(),
              "Starboard");
    EXPECT_TRUE(model.flags(model.index(0, CContactListModel::ColNote)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(model.index(0, CContactListModel::ColLatitude)) & Qt::ItemIsEditable);

    EXPECT_TRUE(
        model.setData(model.index(0, CContactListModel::ColName), QStringLiteral("Tyre"), Qt::EditRole));
    // A name of blanks alone is turned down: setData returns false and the old name stays, as the
    // check on "Contact 2" below shows.
    EXPECT_FALSE(
        model.setData(model.index(1, CContactListModel::ColName), QStringLiteral("  "), Qt::EditRole));
    EXPECT_TRUE(model.setData(model.index(1, CContactListModel::ColNote), QStringLiteral("Check on line 3"),
                              Qt::EditRole));
    // Read from the book, not the model, to show that the edits reach the stored contacts.
    EXPECT_EQ(book.Contacts()[0].name, "Tyre");
    EXPECT_EQ(book.Contacts()[1].name, "Contact 2");
    EXPECT_EQ(book.Contacts()[1].note, "Check on line 3");
}

TEST_F(ContactList, DeletingAsksFirst)
{
    CContactsWindow window(book, boxes);
    window.Select(book.Contacts()[1].id);
    // The answer is set before OnDelete, which asks and goes on within the same call.
    boxes.Answer(MsgAnswer::No);
    window.OnDelete();
    EXPECT_EQ(book.Contacts().size(), 2u);
    boxes.Answer(MsgAnswer::Yes);
    // Nothing is selected anew, so this also shows that the selection outlives a refused delete.
    window.OnDelete();
    ASSERT_EQ(book.Contacts().size(), 1u);
    EXPECT_EQ(book.Contacts()[0].name, "Contact 1");
    EXPECT_EQ(boxes.shown.size(), 2u);
    EXPECT_TRUE(boxes.shown[0].text.contains("Contact 2"));
}

TEST_F(ContactList, ExportWritesTheListAndTheChipsBesideIt)
{
    CContactsWindow window(book, boxes);
    const QString csv = testenv::Folder() + "survey.csv";
    // Answers are queued before the call that uses them, one for each export. The other files take
    // their names from this one: survey.csv brings survey.geojson and survey-contact-1.png.
    files.answers.push_back({csv});
    window.OnExport();
    EXPECT_TRUE(QFileInfo::exists(csv));
    EXPECT_TRUE(QFileInfo::exists(testenv::Folder() + "survey.geojson"));
    for (const Contact& c : book.Contacts())
        EXPECT_TRUE(QFileInfo::exists(testenv::Folder() + QStringLiteral("survey-contact-%1.png").arg(c.id)));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].icon, MsgIcon::Information);

    // A folder that cannot be there: its parent is a file.
    QFile blocker(testenv::Folder() + "blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    files.answers.push_back({testenv::Folder() + "blocker/survey.csv"});
    window.OnExport();
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].icon, MsgIcon::Warning);
    EXPECT_TRUE(boxes.shown[1].text.contains("could not be exported"));

    files.answers.push_back({}); // cancelled: nothing happens
    window.OnExport();
    // Still two boxes: a cancelled export reports neither success nor failure.
    EXPECT_EQ(boxes.shown.size(), 2u);
}
} // namespace
