// The one rule for a stored window place: on a screen, no larger than it, whatever the file held.
#include "displays/WindowPlace.h"

#include "settings/Settings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <climits>
#include <functional>
#include <gtest/gtest.h>

namespace
{
// Gives a place as text such as "120,80 500x400", so that a failed comparison reads well and a
// missing place compares like any other value.
std::string Text(const std::optional<QRect>& r)
{
    if (!r)
        return "nothing";
    return std::to_string(r->x()) + "," + std::to_string(r->y()) + " " + std::to_string(r->width()) + "x" +
           std::to_string(r->height());
}
} // namespace

TEST(WindowPlace, StoredRectanglesAreBroughtOntoTheScreensAndCutToThem)
{
    // Two screens side by side, the right one smaller and lower, as available areas.
    const QList<QRect> screens{QRect(0, 0, 1920, 1160), QRect(1920, 200, 1280, 984)};
    const QSize minimum(200, 225);
    struct Case
    {
        const char* name;
        // Left, top, right, bottom, with right and bottom one past the last pixel: 120 to 620 is a
        // width of 500.
        ConfigRect stored;
        std::optional<QRect> expected;
    };
    // Size is settled first, then position. The second screen ends at 200 + 984 = 1184, so a
    // height of 400 moves up to 784. A rectangle reaching into the gap above that screen goes
    // wholly to the first, at 1920 - 300 = 1620. One lying across both screens stays, because
    // together they cover it.
    const Case cases[] = {
        {"on the first screen, kept", {120, 80, 620, 480}, QRect(120, 80, 500, 400)},
        {"on the second screen, kept", {2000, 300, 2600, 800}, QRect(2000, 300, 600, 500)},
        {"partly off the left edge, moved in", {-50, -30, 450, 370}, QRect(0, 0, 500, 400)},
        {"running off the second screen's foot", {2100, 1000, 2500, 1400}, QRect(2100, 784, 400, 400)},
        {"across both screens, kept", {1800, 300, 2100, 600}, QRect(1800, 300, 300, 300)},
        {"across into the gap above the second", {1800, 100, 2100, 400}, QRect(1620, 100, 300, 300)},
        {"20000 x 20000 at the origin", {0, 0, 20000, 20000}, QRect(0, 0, 1920, 1160)},
        {"20000 x 20000 on the second screen", {1950, 250, 21950, 20250}, QRect(1920, 200, 1280, 984)},
        {"far beyond every screen", {30000, -30000, 30400, -29700}, QRect(2800, 200, 400, 300)},
        {"right - left overflows an int", {INT_MIN + 5, 10, INT_MAX - 5, 410}, QRect(0, 10, 1920, 400)},
        {"bottom - top overflows an int", {10, INT_MIN, 410, INT_MAX}, QRect(10, 0, 400, 1160)},
        {"below the window's minimum, raised to it", {100, 100, 110, 105}, QRect(100, 100, 200, 225)},
        {"never saved", {0, 0, 0, 0}, std::nullopt},
        {"inside out", {500, 500, 100, 100}, std::nullopt},
        {"inside out by overflow's wrap", {INT_MAX, 0, INT_MIN, 100}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(windowplace::Fit(c.stored, minimum, screens)), Text(c.expected)) << c.name;

    EXPECT_EQ(Text(windowplace::Fit(ConfigRect{10, 10, 500, 500}, minimum, {})), "nothing") << "no screen";
    // A minimum above the screen wins over the screen: the window system would not go below it anyway.
    EXPECT_EQ(Text(windowplace::Fit(ConfigRect{0, 0, 5000, 5000}, QSize(2500, 300), screens)),
              "0,0 2500x1160");
    // The widest distance between two ints is 2147483647 + 2147483648 = 4294967295, which needs a
    // 64-bit result. In 32 bits INT_MIN - INT_MAX would wrap to 1 and make an inside-out rectangle
    // look valid.
    EXPECT_EQ(windowplace::Span(INT_MIN, INT_MAX), int64_t(UINT32_MAX));
}

TEST(WindowPlace, AWindowTakesItsFittedPlaceAndStoresWhatItHas)
{
    // Coordinates are taken relative to this area, because the primary screen need not start at
    // 0,0 once panels are left out.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget w;
    w.setMinimumSize(100, 80);
    ASSERT_TRUE(windowplace::Restore(w, ConfigRect{area.left() + 10, area.top() + 20, 20000, 20000}));
    EXPECT_EQ(w.geometry(), QRect(area.left(), area.top(), area.width(), area.height()));
    EXPECT_FALSE(windowplace::Restore(w, ConfigRect{0, 0, 0, 0}));
    EXPECT_EQ(w.geometry().size(), area.size()) << "a rectangle never saved leaves the window as it was";

    w.setGeometry(area.left() + 5, area.top() + 6, 300, 200);
    const ConfigRect stored = windowplace::Stored(w);
    // QRect built from two points counts the second as its last pixel, hence the - 1: a width of
    // 300 from 5 is stored as right 305 and ends at pixel 304.
    EXPECT_EQ((QRect(QPoint(stored.left, stored.top), QPoint(stored.right - 1, stored.bottom - 1))),
              w.geometry());

    ASSERT_TRUE(windowplace::MoveTo(w, INT_MAX, INT_MIN));
    // The frame is tested, not just the client area, so a title bar must be on the screen as well.
    EXPECT_TRUE(area.contains(w.frameGeometry())) << Text(w.frameGeometry());
    EXPECT_EQ(w.size(), QSize(300, 200));
}

TEST(WindowPlace, AFreshSettingsFileHoldsNoPlaceForAnyWindow)
{
    CSettings settings;
    // Clearing before the defaults keeps a place set by one case from showing up in the next.
    auto fresh = [&settings]
    {
        settings.Store().Clear();
        settings.Store().SetDefaults();
    };
    fresh();
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(windowplace::HasStoredPlace(settings, i)) << i;
    // A rectangle or a corner of the window's own, and only that window has a place.
    const struct
    {
        // The one window that must report a place. -1 equals no index, so there every window must
        // answer no.
        int index;
        // Some windows store a rectangle, others a corner. For a corner one coordinate is enough,
        // and 0 counts as set, as depthTop shows.
        std::function<void(ConfigRecord&)> place;
    } cases[] = {{0,
                  [](ConfigRecord& c) {
                      c.hfRect = {10, 10, 400, 300};
                  }},
                 {2,
                  [](ConfigRecord& c) {
                      c.sbpRect = {10, 10, 400, 300};
                  }},
                 {3, [](ConfigRecord& c) { c.attLeft = 5; }},
                 {4, [](ConfigRecord& c) { c.depthTop = 0; }},
                 {7, [](ConfigRecord& c) { c.textLeft = 900, c.textTop = 40; }},
                 {9,
                  [](ConfigRecord& c) {
                      // Negative coordinates are valid, as on a screen left of the primary one:
                      // -300 to -10 is 290 wide.
                      c.imageryRect = {-300, 0, -10, 200};
                  }},
                 // An empty or inside-out rectangle is no place.
                 {-1, [](ConfigRecord& c) {
                      // The first runs backwards in both directions; the second is 85 high but has
                      // no width, which is enough to refuse it.
                      c.bathyRect = {400, 300, 10, 10}, c.lfRect = {5, 5, 5, 90};
                  }}};
    for (const auto& c : cases)
    {
        fresh();
        c.place(settings.Store().Record());
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(windowplace::HasStoredPlace(settings, i), i == c.index) << c.index << " then " << i;
    }
}

TEST(WindowPlace, TilesLieBesideTheConsoleWithoutOverlapAndWhatFindsNoRoomCascades)
{
    const QRect area(0, 0, 1920, 1200);
    const QRect console(100, 100, 820, 776);
    auto overlaps = [](const QList<QRect>& rs, int i)
    {
        for (int j = 0; j < rs.size(); ++j)
            if (j != i && rs[i].intersects(rs[j]))
                return true;
        return false;
    };
    // Ten small windows: all in columns to the console's right, top down.
    const QList<QRect> small = windowplace::Tile(console, QList<QSize>(10, QSize(300, 200)), area);
    ASSERT_EQ(small.size(), 10);
    // The console ends at 100 + 820 = 920 and a gap of 4 follows, which gives 924. The same gap
    // separates the tiles, so rows start 204 apart.
    EXPECT_EQ(small[0], QRect(924, 0, 300, 200));
    EXPECT_EQ(small[1], QRect(924, 204, 300, 200));
    // A sixth row would start at 5 * 204 = 1020 and end at 1220, past the area's 1200.
    EXPECT_EQ(small[5], QRect(924 + 304, 0, 300, 200)) << "five a column, then the next";
    for (int i = 0; i < small.size(); ++i)
    {
        EXPECT_FALSE(small[i].intersects(console)) << i;
        EXPECT_FALSE(overlaps(small, i)) << i;
        EXPECT_TRUE(area.contains(small[i])) << i;
    }
    // Windows too tall for the right of the console's screen go below it, then to its left, then cascade
    // from the far corner.
    const QRect high(0, 0, 1920, 700);
    const QRect topConsole(200, 0, 820, 400);
    const QList<QRect> mixed = windowplace::Tile(
        topConsole, {QSize(800, 690), QSize(800, 250), QSize(150, 300), QSize(900, 650), QSize(900, 650)},
        high);
    ASSERT_EQ(mixed.size(), 5);
    // 1024 + 800 = 1824 still fits in 1920, and 690 in the height of 700, so this one takes the
    // right side.
    EXPECT_EQ(mixed[0], QRect(1024, 0, 800, 690)) << "right of the console";
    // No room is left under the first tile, since 690 + 4 + 250 is over 700. Below the console it
    // ends at 404 + 250 = 654.
    EXPECT_EQ(mixed[1], QRect(0, 404, 800, 250)) << "below it";
    EXPECT_EQ(mixed[2], QRect(0, 0, 150, 300)) << "left of it";
    // The corner is 1920 - 900 = 1020 and 700 - 650 = 50; the next window steps back by 30 both
    // ways.
    EXPECT_EQ(mixed[3], QRect(1020, 50, 900, 650)) << "in the far corner";
    EXPECT_EQ(mixed[4], QRect(990, 20, 900, 650)) << "a step up and left";
    // Just the first three found room. The cascaded two may cover others, so they are left out.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(mixed[i].intersects(topConsole) || overlaps(mixed.mid(0, 3), i)) << i;
    // A frame larger than the area still starts on it.
    const QList<QRect> huge = windowplace::Tile(console, {QSize(4000, 3000)}, area);
    // The far corner alone would give 1920 - 4000 = -2080 and 1200 - 3000 = -1800, so the start
    // has to be held to the area's own corner.
    EXPECT_EQ(huge[0].topLeft(), area.topLeft());
}
