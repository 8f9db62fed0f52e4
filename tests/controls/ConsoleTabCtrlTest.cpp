/*
 * Drives a real tab control through mouse presses, key strokes and its forwarding calls, with
 * recording widgets standing in for the pages. The fixture adds the tabs, hands over the pages and
 * only then has them created, because a page can no longer be set afterwards. Each test then
 * compares the selected tab, the one page shown and the calls each fake wrote down. Tab indices
 * and page indices run in parallel, but a page stays in place when its tab is removed.
 */
#include "controls/ConsoleTabCtrl.h"
#include "AppMessageRecorder.h"

#include <QApplication>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

namespace
{
// A page that answers every call and writes down what reached it.
class CFakePage : public QWidget,
                  public IConnectionPageCalls,
                  public IDisplaySetupPageCalls,
                  public IEdgeTechPageCalls,
                  public ISonarSettingsPageCalls
{
public:
    // One text per call, in order of arrival. Comparing the whole list therefore checks arguments,
    // order and the absence of stray calls at once.
    QStringList calls;
    // Kept apart from the calls because these arrive as Qt events and not through an interface;
    // they are filled in by event() below.
    std::vector<unsigned> messages;

    void SetRecordFolderText(const QString& f) override { calls << "folder " + f; }
    void ResumeSubscriptions() override { calls << "resume"; }
    void SuspendSubscriptions() override { calls << "suspend"; }
    void AttachSensor(int kind, int device) override
    {
        calls << QString("sensor %1 %2").arg(kind).arg(device);
    }
    void AttachDevice(int index) override { calls << QString("device %1").arg(index); }
    void AddPulseFile(const QString& name) override { calls << "pulse " + name; }
    void ShowRange(float v) override { Note("range", v); }
    void ShowPower(float v) override { Note("power", v); }
    void ShowPulseWidth(float v) override { Note("pulse width", v); }
    void ShowMaxPingRate(float v) override { Note("ping rate", v); }
    void ShowGain(float v) override { Note("gain", v); }
    void ShowPingEnable(int v) override { Note("ping", v); }
    void ShowFilters(float a, float b, float c, float d, int on) override
    {
        calls << QString("filters %1 %2 %3 %4 %5").arg(a).arg(b).arg(c).arg(d).arg(on);
    }
    void AttachSonar(int device) override { calls << QString("sonar %1").arg(device); }

protected:
    bool event(QEvent* e) override
    {
        // Application messages are recorded and consumed here. Everything else must go on to
        // QWidget, or showing, focus and layout of the page would stop working.
        if (e->type() == CAppMessageEvent::EventType())
        {
            messages.push_back(static_cast<CAppMessageEvent*>(e)->Message());
            return true;
        }
        return QWidget::event(e);
    }

private:
    // Formats through double with QString's default number format, so whole values lose their
    // decimals: 50 becomes "range 50" and 0.5f becomes "pulse width 0.5". Values exact in binary
    // keep the expected texts short.
    void Note(const char* what, double v) { calls << QString("%1 %2").arg(what).arg(v); }
};

class ConsoleTabCtrlTest : public ::testing::Test
{
protected:
    CConsoleTabCtrl tabs;
    // Null where Build() left a page out. The fixture never deletes these: once created, the pages
    // are children of the tab control, which as Qt parent deletes them.
    std::array<CFakePage*, 7> pages{};

    // All seven tabs (mode Playback); pages given for all but `missing`.
    void Build(bool withPlayback, int missing = -1)
    {
        // The order matters, since the tests address tabs by position: "Setup" is 0, "QV System"
        // is 5 and "Playback", when added, is 6.
        for (const char* t : {"Setup", "Displays", "SSS HF", "SSS LF", "SBP", "QV System"})
            tabs.AddTab(t);
        if (withPlayback)
            tabs.AddTab("Playback");
        // All seven pages are offered even without the Playback tab, so page 6 can exist while the
        // strip has six tabs.
        for (int i = 0; i < 7; ++i)
            if (i != missing)
            {
                pages[std::size_t(i)] = new CFakePage;
                // A failed ASSERT here leaves only Build(), not the calling test, which would
                // carry on with a half-built control.
                ASSERT_TRUE(tabs.SetPage(i, pages[std::size_t(i)]));
            }
        tabs.resize(500, 300);
        tabs.CreatePages();
        tabs.show();
    }
    void Press(int tab)
    {
        // Clicks the middle of the tab on the strip itself, so the page change comes about through
        // the strip's own selection handling.
        QTest::mouseClick(tabs.TabBar(), Qt::LeftButton, {}, tabs.TabBar()->tabRect(tab).center());
    }
    int ShownPage()
    {
        // Yields -1 when no page is shown. isHidden() reflects each page's own show or hide state
        // and does not depend on whether the window around it is visible.
        int shown = -1;
        for (int i = 0; i < 7; ++i)
            if (!tabs.Page(i)->isHidden())
            {
                if (shown >= 0)
                    return -2; // more than one page shown
                shown = i;
            }
        return shown;
    }
};
} // namespace

TEST_F(ConsoleTabCtrlTest, CreatesSevenPagesShowingTheFirstInsideTheDisplayArea)
{
    Build(false, 3);
    for (int i = 0; i < 7; ++i)
    {
        ASSERT_NE(tabs.Page(i), nullptr) << i;
        EXPECT_EQ(tabs.Page(i)->parentWidget(), &tabs);
        EXPECT_EQ(tabs.Page(i)->geometry(), tabs.DisplayArea()) << i;
    }
    EXPECT_EQ(tabs.Page(3)->metaObject()->className(), QWidget::staticMetaObject.className());
    EXPECT_EQ(ShownPage(), 0);
    EXPECT_EQ(tabs.Current(), 0);
    const QRect first = tabs.TabRect(0);
    EXPECT_EQ(tabs.DisplayArea().left(), first.left());
    // QRect::bottom() is the last pixel row inside the tab, so adding 2 leaves one row free
    // between tab and page. Likewise, at width 500 the last column is 499 and the area ends at
    // 498.
    EXPECT_EQ(tabs.DisplayArea().top(), first.bottom() + 2);
    EXPECT_EQ(tabs.DisplayArea().right(), tabs.width() - 2);
    EXPECT_EQ(tabs.Page(7), nullptr);
    CFakePage late;
    EXPECT_FALSE(tabs.SetPage(2, &late)); // pages are fixed once created
    EXPECT_EQ(tabs.Page(2), pages[2]);
}

TEST_F(ConsoleTabCtrlTest, PressingATabShowsItsPage)
{
    Build(false);
    Press(2);
    EXPECT_EQ(tabs.Current(), 2);
    EXPECT_EQ(ShownPage(), 2);
    // The focus widget is null when the test window is not active, as can happen on a headless
    // platform, so that case is let through.
    EXPECT_TRUE(tabs.Page(2)->hasFocus() || QApplication::focusWidget() == nullptr);

    // Pressing the selected tab again changes nothing.
    Press(2);
    EXPECT_EQ(tabs.Current(), 2);
    EXPECT_EQ(ShownPage(), 2);

    Press(5);
    EXPECT_EQ(ShownPage(), 5);
    // The keyboard moves the tab strip too, and the page follows.
    tabs.TabBar()->setFocus();
    // From tab 5, one step left gives tab 4.
    QTest::keyClick(tabs.TabBar(), Qt::Key_Left);
    EXPECT_EQ(tabs.Current(), 4);
    EXPECT_EQ(ShownPage(), 4);
}

TEST_F(ConsoleTabCtrlTest, RemovingPlaybackWhileItIsShownLeavesQvSystemShown)
{
    Build(true);
    Press(6);
    ASSERT_EQ(ShownPage(), 6);
    // Removing the tab does not by itself settle which page is shown, so the test follows it with
    // ShowPageAfterPlayback(). With tab 6 gone, the neighbour at 5 takes over.
    tabs.RemoveTab(6);
    tabs.ShowPageAfterPlayback();
    EXPECT_EQ(tabs.Current(), 5);
    EXPECT_EQ(ShownPage(), 5);
    EXPECT_EQ(tabs.SelectedTab(), 5);
    EXPECT_NE(tabs.Page(6), nullptr); // the page lives on without its tab

    // Back in mode Playback: the tab returns at index 6 and shows page 6 again.
    tabs.InsertTab(6, "Playback");
    Press(6);
    EXPECT_EQ(ShownPage(), 6);
}

TEST_F(ConsoleTabCtrlTest, RemovingPlaybackWhileAnotherPageIsShownKeepsIt)
{
    Build(true);
    // Page 1 keeps its index when tab 6 goes, so the same two calls must leave the selection alone
    // here.
    Press(1);
    tabs.RemoveTab(6);
    tabs.ShowPageAfterPlayback();
    EXPECT_EQ(tabs.Current(), 1);
    EXPECT_EQ(ShownPage(), 1);
}

TEST_F(ConsoleTabCtrlTest, ForwardersReachThePageConcerned)
{
    Build(true);
    tabs.ShowRange(50);
    tabs.ShowPower(2);
    tabs.ShowPulseWidth(0.5f);
    tabs.ShowMaxPingRate(20);
    tabs.ShowGain(12);
    tabs.ShowFilters(1, 100, 2, 200, 1);
    tabs.ShowPingEnable(0);
    tabs.ResumeSubscriptions();
    tabs.SuspendSubscriptions();
    tabs.SetRecordFolderText("\\Data\\Run7\\");
    // Devices 10 to 14 make each kind traceable. Page 1 hears of every kind, while kinds 0, 1 and
    // 2 also reach pages 4, 3 and 2 in that reversed order. Kind 3 goes to page 5 as a sonar, and
    // kind 4 goes to page 1 alone.
    for (int kind = 0; kind <= 4; ++kind)
        tabs.ModuleFound(kind, 10 + kind);
    // Pulse files use the same reversed mapping: 0 to page 4, 1 to page 3, 2 to page 2. Index 3
    // has no page, and its name must turn up in none of the lists.
    tabs.AddPulseFile(0, "sbp.spf");
    tabs.AddPulseFile(1, "lf.spf");
    tabs.AddPulseFile(2, "hf.spf");
    tabs.AddPulseFile(3, "none.spf");

    EXPECT_EQ(pages[0]->calls, QStringList({"folder \\Data\\Run7\\"}));
    EXPECT_EQ(pages[1]->calls, QStringList({"resume", "suspend", "sensor 0 10", "sensor 1 11", "sensor 2 12",
                                            "sensor 3 13", "sensor 4 14"}));
    EXPECT_EQ(pages[2]->calls, QStringList({"device 12", "pulse hf.spf"}));
    EXPECT_EQ(pages[3]->calls, QStringList({"device 11", "pulse lf.spf"}));
    EXPECT_EQ(pages[4]->calls, QStringList({"device 10", "pulse sbp.spf"}));
    EXPECT_EQ(pages[5]->calls, QStringList({"range 50", "power 2", "pulse width 0.5", "ping rate 20",
                                            "gain 12", "filters 1 100 2 200 1", "ping 0", "sonar 13"}));
    EXPECT_TRUE(pages[6]->calls.isEmpty());
}

TEST_F(ConsoleTabCtrlTest, CallsToAPlaceholderAreDropped)
{
    Build(false, 5);
    tabs.ShowRange(50);
    tabs.ModuleFound(3, 7);
    // The result tells whether the page implements the requested interface. The plain widget at 5
    // does not, so this gives false, whereas the fake at 2 does and receives the call.
    EXPECT_FALSE(tabs.ForwardTo<ISonarSettingsPageCalls>(5, [](auto& p) { p.ShowGain(1); }));
    EXPECT_TRUE(tabs.ForwardTo<IEdgeTechPageCalls>(2, [](auto& p) { p.AttachDevice(3); }));
    EXPECT_EQ(pages[2]->calls, QStringList({"device 3"}));
    EXPECT_TRUE(tabs.PostToPage(5, 0x800E)); // the placeholder exists and simply ignores it
    QApplication::sendPostedEvents();
}

TEST_F(ConsoleTabCtrlTest, PostToPagePostsWithZeroParameters)
{
    Build(false);
    // Valid indices are 0 to 6. Page 6 takes messages although its tab was never added, because
    // posting depends on the page and not on the strip.
    EXPECT_TRUE(tabs.PostToPage(0, 0x8008));
    EXPECT_TRUE(tabs.PostToPage(6, 0x8000));
    EXPECT_FALSE(tabs.PostToPage(7, 0x8000));
    EXPECT_FALSE(tabs.PostToPage(-1, 0x8000));
    EXPECT_TRUE(pages[0]->messages.empty()); // posted, not sent
    QApplication::sendPostedEvents();
    EXPECT_EQ(pages[0]->messages, std::vector<unsigned>({0x8008}));
    EXPECT_EQ(pages[6]->messages, std::vector<unsigned>({0x8000}));

    // The checks on the fakes' recordings come before this call, since the fixture's pointers must
    // not be used once the pages are gone.
    tabs.DestroyPages();
    EXPECT_EQ(tabs.Page(0), nullptr);
    EXPECT_FALSE(tabs.PostToPage(0, 0x8008));
    tabs.ShowRange(1); // no page: nothing happens
}

TEST_F(ConsoleTabCtrlTest, ANarrowStripThatScrollsDoesNotMoveThePages)
{
    Build(true);
    // Seven tabs do not fit in 160 pixels. Once the strip scrolls, the first tab's rectangle moves
    // left, and a page area taken straight from it would move out of the control as well.
    tabs.resize(160, 200);
    tabs.SelectTab(6); // the strip scrolls to show the last tab
    QApplication::processEvents();
    // One more pixel forces a fresh layout while the strip is already scrolled, which is the
    // moment the pages could be misplaced.
    tabs.resize(161, 200);
    QApplication::processEvents();
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(tabs.rect().contains(tabs.Page(i)->geometry()))
            << i << " " << tabs.Page(i)->geometry().x();
}
