// Contacts against the PLC simulator's own scene: a recorded run played through the record road into
// the program's HF waterfall; the wreck's echo is found in the picture as an operator would see it, a
// click on it makes a contact, and the contact must lie on the wreck plcsim placed in its scene.
#include "app/ProgramDisplays.h"
#include "contacts/ContactBook.h"
#include "contacts/ContactsWindow.h"
#include "contacts/NavigationTrack.h"
#include "displays/DisplayManager.h"
#include "intake/RecordIntake.h"
#include "netutils/QvFile.h"
#include "platform/Clock.h"
#include "platform/MessageBoxService.h"
#include "plcsim/Survey.h"
#include "settings/Settings.h"
#include "support/PlcsimRecording.h"
#include "support/Snapshot.h"
#include "support/TestEnvironment.h"
#include "waterfall/WaterfallDisplay.h"

#include <QCoreApplication>
#include <QFile>
#include <QTreeView>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace
{
using namespace plcsim::survey;

// Along and across line 0 of a navigation fix.
void LinePlace(const QvNavigation& nav, double& along, double& across)
{
    const double lat0 = OriginLatDeg * Pi / 180.0, lon0 = OriginLonDeg * Pi / 180.0;
    const double x = (nav.latitude - lat0) * EarthRadius;
    const double y = (nav.longitude - lon0) * EarthRadius * std::cos(lat0);
    ToLine(x, y, along, across);
}

// The wreck's footprint in the line frame: its centre, keel direction and half sizes.
struct Hull
{
    double along, across, heading, halfLength, halfBeam;
    // Metres from a point of the line frame to the hull's outline, 0 inside.
    double DistanceTo(double a, double c) const
    {
        const double rel = heading - LineHeading;
        const double da = a - along, dc = c - across;
        const double u = da * std::cos(rel) + dc * std::sin(rel);  // along the keel
        const double v = -da * std::sin(rel) + dc * std::cos(rel); // across it
        const double du = std::max(0.0, std::abs(u) - halfLength), dv = std::max(0.0, std::abs(v) - halfBeam);
        return std::hypot(du, dv);
    }
};
// As plcsim's scene lays it: 36 m by 7.5 m, bow 0.35 rad to starboard of the line.
const Hull Wreck{WreckAlong, WreckAcross, LineHeading + 0.35, 18.0, 3.75};

class ContactsAgainstPlcsim : public ::testing::Test
{
protected:
    CSettings config;
    CScriptedMessageBox boxes;
    CFakeClock clock;
    CRecordIntake intake{boxes, clock};
    CDisplayManager displays;
    CRecordSinks sinks;
    CNavigationTrack track;
    CContactBook book{track, boxes, testenv::Folder() + "contacts.json"};
    QString file;
    QvNavigation lastNav;
    int navCount = 0;

    void SetUp() override
    {
        QFile::remove(QString::fromStdString(CDryEndConfig::FilePath()));
        file = testenv::Folder() + "survey.sqv";
        ASSERT_TRUE(testenv::RecordPlcsim(file, 36));
        displays.SetWindowFactory(
            [this](int index) -> CDisplayWindow* {
                return index <= 1 ? MakeProgramDisplay(index, config, {}, {&book, {}}) : nullptr;
            });
        displays.CreateDisplays();
        SubscribeDisplays(sinks, displays);
        sinks.Subscribe(static_cast<INavigationSink*>(&track));
        CRecordIntake::Receivers road;
        road.sinks = &sinks;
        intake.SetReceivers(road);
    }
    void TearDown() override
    {
        UnsubscribeDisplays(sinks, displays);
        displays.DestroyDisplays();
        QFile::remove(QString::fromStdString(CDryEndConfig::FilePath()));
    }
    CWaterfallDisplay& Hf() { return *static_cast<CWaterfallDisplay*>(displays.Display(0)); }

    // Plays the recording until the vehicle is past the along-track place, a record at a time.
    void PlayUntilAlong(double until)
    {
        const CQvFile::Stop stop = testenv::PlayRecording(
            file, intake,
            [&](const unsigned char* record, unsigned long size)
            {
                QvNavigation nav;
                if (QvGetU32(record + 32) != 3100 ||
                    !QvNavigation::Parse(record + QV_HEADER_SIZE, size - QV_HEADER_SIZE - 4, nav))
                    return true;
                double along, across;
                LinePlace(nav, along, across);
                return along < until;
            });
        ASSERT_EQ(stop, CQvFile::Stop::None) << "the recording ended before the vehicle got there";
    }
};

// Where the wreck's echo is in the picture: the largest bright patch on the starboard side, beyond the
// first return under the vehicle. Returned as the canvas place of its centre.
QPoint EchoCentre(CWaterfallDisplay& w)
{
    const CDibBuffer& raw = w.Image().RawImage();
    const int stride = int(raw.Stride()), rows = int(raw.Rows());
    const CPingRows::Row* any = nullptr;
    for (int r = 0; r < rows && !any; ++r)
        any = w.PingRows().At(uint32_t(r));
    if (!any)
        return {};
    // Columns from 15 m of slant range on the starboard side (past the first return off the seabed
    // under the vehicle, some 12 m down) to the edge.
    const double bin = any->ping.starboardIntervalNs * 1e-9 * 1500.0 / 2.0;
    const double port = any->ping.portSamples, n = any->lineLength;
    const int from = int((port + 15.0 / bin) / n * stride);
    // A 7 x 7 mean takes the speckle out; the brightest tenth of a percent of what is left is the target.
    std::vector<float> mean(size_t(stride) * rows, 0.0f);
    for (int r = 3; r < rows - 3; ++r)
        for (int c = std::max(from, 3); c < stride - 3; ++c)
        {
            int sum = 0;
            for (int dr = -3; dr <= 3; ++dr)
                for (int dc = -3; dc <= 3; ++dc)
                    sum += raw.Row(uint32_t(r + dr))[c + dc];
            mean[size_t(r) * stride + c] = sum / 49.0f;
        }
    std::vector<float> sorted(mean);
    std::sort(sorted.begin(), sorted.end());
    const float threshold = sorted[size_t(sorted.size() * 0.995)];
    // The largest 8-connected patch above it.
    std::vector<int> label(mean.size(), 0);
    int best = 0, bestSize = 0, next = 0;
    double bestR = 0, bestC = 0;
    std::vector<int> stack;
    for (size_t i = 0; i < mean.size(); ++i)
    {
        if (mean[i] < threshold || label[i])
            continue;
        ++next;
        int size = 0;
        double sr = 0, sc = 0;
        stack = {int(i)};
        label[i] = next;
        while (!stack.empty())
        {
            const int k = stack.back();
            stack.pop_back();
            ++size;
            sr += k / stride;
            sc += k % stride;
            for (int dr = -1; dr <= 1; ++dr)
                for (int dc = -1; dc <= 1; ++dc)
                {
                    const int r = k / stride + dr, c = k % stride + dc;
                    if (r < 0 || r >= rows || c < 0 || c >= stride)
                        continue;
                    const size_t j = size_t(r) * stride + c;
                    if (!label[j] && mean[j] >= threshold)
                    {
                        label[j] = next;
                        stack.push_back(int(j));
                    }
                }
        }
        if (size > bestSize)
            bestSize = size, best = next, bestR = sr / size, bestC = sc / size;
    }
    if (!best)
        return {};
    const ImageRect area = w.PictureArea();
    return QPoint(int(area.left + (bestC + 0.5) * area.Width() / stride),
                  int(area.top + (bestR + 0.5) * area.Height() / rows));
}

TEST_F(ContactsAgainstPlcsim, AClickOnTheWrecksEchoGivesAContactOnTheWreck)
{
    Hf().move(40, 40);
    Hf().show();
    // Past the hull's far end, so that the whole of its echo is on screen.
    PlayUntilAlong(Wreck.along + 24.0);
    const QPoint click = EchoCentre(Hf());
    ASSERT_FALSE(click.isNull());

    uint32_t id = 0;
    ASSERT_EQ(Hf().MarkAt(click, &id), contactgeo::Refusal::None) << Hf().LastRefusal().toStdString();
    const Contact* c = book.Find(id);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->side, 1);
    EXPECT_EQ(c->sonar, 0);
    EXPECT_GT(c->slantRange, c->groundRange);

    // The contact in plcsim's line frame.
    const double lat0 = OriginLatDeg * Pi / 180.0, lon0 = OriginLonDeg * Pi / 180.0;
    const double x = (c->latitude * Pi / 180.0 - lat0) * EarthRadius;
    const double y = (c->longitude * Pi / 180.0 - lon0) * EarthRadius * std::cos(lat0);
    double along, across;
    ToLine(x, y, along, across);
    const double outline = Wreck.DistanceTo(along, across);
    const double centre = std::hypot(along - Wreck.along, across - Wreck.across);
    RecordProperty("metres_from_hull", std::to_string(outline));
    RecordProperty("metres_from_centre", std::to_string(centre));
    // The echo's bright face is the hull's near side and its top, which a flat-seabed ground range puts a
    // little nearer the track than it is.
    EXPECT_LT(outline, 3.0) << "along " << along << " across " << across;
    EXPECT_LT(centre, 8.0) << "along " << along << " across " << across;

    // The marker sits where the click was, and shows on the picture.
    const std::optional<QPointF> marker = Hf().MarkerPosition(*c);
    ASSERT_TRUE(marker.has_value());
    EXPECT_LT(std::hypot(marker->x() - click.x(), marker->y() - click.y()), 2.0);
    testenv::Snapshot(&Hf(), QStringLiteral("contacts-waterfall.png"));

    CContactsWindow list(book, boxes);
    list.resize(1100, 300);
    list.show();
    list.Select(id);
    ASSERT_TRUE(book.SetNote(id, QStringLiteral("Wreck, bow to the north-east")));
    list.Select(id);
    QCoreApplication::processEvents();
    testenv::Snapshot(&list, QStringLiteral("contacts-window.png"));
    EXPECT_EQ(list.Model().rowCount(), 1);
}
} // namespace
