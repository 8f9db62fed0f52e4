#include "displays/DisplayManager.h"
#include "displays/DisplayWindow.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// A window that notes every call it receives, with the values that matter.
class CRecordingWindow : public CDisplayWindow
{
public:
    // The log is borrowed and must outlive the window, since even the destructor writes to it. The
    // released flag is optional, and ReleaseImages checks it for null.
    explicit CRecordingWindow(std::vector<std::string>* log, bool* released = nullptr)
        : m_log(log), m_released(released)
    {
    }
    ~CRecordingWindow() override { Note("deleted"); }

    void AddLine(const unsigned char* samples, int count) override
    {
        // The first sample goes into the text to show that the right buffer arrived, so count must
        // be at least 1.
        Note("AddLine " + std::to_string(count) + " " + std::to_string(samples[0]));
    }
    void OnNavigation(const QvNavigation& nav) override { Note("OnNavigation " + std::to_string(nav.depth)); }
    void SetSoundSpeed(double v) override { Note("SetSoundSpeed " + std::to_string(v)); }
    void SetDisplayRange(double v) override { Note("SetDisplayRange " + std::to_string(v)); }
    void SetBeamSpacing(double v) override { Note("SetBeamSpacing " + std::to_string(v)); }
    void OnBeamRanges(const float* times, unsigned count) override
    {
        Note("OnBeamRanges " + std::to_string(count) + " " + std::to_string(times[0]));
    }
    void OnBeamTimes(const float* times, unsigned count, double speed) override
    {
        Note("OnBeamTimes " + std::to_string(count) + " " + std::to_string(times[0]) + " " +
             std::to_string(speed));
    }
    void SetBeamAngles(unsigned n, double first, double last, const float* angles, unsigned count) override
    {
        // The last value is angles[0], the start of the array as passed, which need not equal the
        // angle in first. That shows whether the caller passed the whole array or a pointer to the
        // first beam in use.
        Note("SetBeamAngles " + std::to_string(n) + " " + std::to_string(first) + " " + std::to_string(last) +
             " " + std::to_string(count) + " " + std::to_string(angles[0]));
    }
    void OnImageData(const unsigned char* data, unsigned beams, unsigned samples) override
    {
        Note("OnImageData " + std::to_string(beams) + "x" + std::to_string(samples) + " " +
             std::to_string(data[0]));
    }
    void ReleaseImages() override
    {
        if (m_released)
            *m_released = true;
        Note("ReleaseImages");
    }

private:
    // The slot number comes from the base class at the time of the call, which still works in the
    // derived destructor because the base part is destroyed later. Floating values go through
    // std::to_string, which writes six decimals, so a depth of 12 is logged as 12.000000.
    void Note(const std::string& what) { m_log->push_back(std::to_string(DisplayIndex()) + " " + what); }
    std::vector<std::string>* m_log;
    bool* m_released;
};

class DisplayManagerTest : public ::testing::Test
{
protected:
    // Windows in the given slots only; the others stay empty.
    void Create(std::initializer_list<int> filledSlots)
    {
        // An initializer list does not own its elements, so they are copied into a vector that the
        // factory lambda can capture by value and use after Create has returned.
        const std::vector<int> filled(filledSlots);
        m_manager.SetWindowFactory(
            [this, filled](int index) -> CDisplayWindow*
            {
                for (int s : filled)
                    if (s == index)
                        return new CRecordingWindow(&log);
                return nullptr;
            });
        m_manager.CreateDisplays();
        // Drops whatever was noted while the windows were being made, so that tests can compare
        // the whole log.
        log.clear();
    }

    // Declared before the manager and therefore destroyed after it: a window deleted during the
    // manager's teardown still has a log to write to.
    std::vector<std::string> log;
    CDisplayManager m_manager;
};

TEST_F(DisplayManagerTest, EmptySlotsDropEverythingAndReadyCoversOnlyWhatExists)
{
    Create({});
    // With no window in any slot there is nothing left to wait for, so the manager counts as ready
    // once CreateDisplays has run.
    EXPECT_TRUE(m_manager.IsReady());
    for (int i = 0; i < CDisplayManager::DisplayCount; ++i)
        EXPECT_EQ(m_manager.Display(i), nullptr);

    const unsigned char line[4] = {1, 2, 3, 4};
    const float values[2] = {1, 2};
    // A line for an empty slot is dropped, yet the call returns 1, the same value a delivered line
    // gives.
    EXPECT_EQ(m_manager.AddLine(0, line, 4), 1);
    m_manager.ShowSonarStatus(0, SonarStatusValues{48, 0, 0, 0, 0});
    m_manager.OnNavigation(QvNavigation{});
    m_manager.OnSonarSettings(QvSonarSettings{});
    m_manager.OnBeamAngles(values, 2);
    m_manager.OnBeamRanges(values, 2);
    m_manager.OnImageData(line, 2, 2);
    m_manager.ShowDisplay(3);
    m_manager.BringDisplaysToTop();
    m_manager.DestroyDisplays();
    EXPECT_FALSE(m_manager.IsReady());
}

TEST_F(DisplayManagerTest, WindowsGetTheirIndexAndTitlesAndStartHidden)
{
    Create({0, 1, 2, 3, 4});
    const char* titles[] = {"High Frequency Side Scan Display", "Low Frequency Side Scan Display",
                            "Sub Bottom Profiler Display", "Attitude Time Series Display"};
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_NE(m_manager.Display(i), nullptr);
        EXPECT_EQ(m_manager.Display(i)->DisplayIndex(), i);
        EXPECT_EQ(m_manager.Display(i)->windowTitle(), QString::fromLatin1(titles[i]));
        EXPECT_FALSE(m_manager.Display(i)->isVisible());
        EXPECT_EQ(m_manager.Display(i)->parentWidget(), nullptr);
    }
    // The loop above stops at slot 3, the last one with an expected title. Slot 4 is checked with
    // a title set on the window itself.
    m_manager.Display(4)->setWindowTitle("own");
    EXPECT_EQ(m_manager.Display(4)->windowTitle(), "own");
    EXPECT_TRUE(m_manager.IsReady());
}

TEST_F(DisplayManagerTest, SonarStatusCaptions)
{
    Create({0, 1, 2, 3});
    struct Case
    {
        int index;
        SonarStatusValues values;
        const char* caption;
    } cases[] = {
        {0, {48, 0, 0, 0, 0}, "SSS HF    Range = 48m"},
        {1, {-3, 0, 0, 0, 0}, "SSS LF    Range = -3m"},
        {2, {0, 20, 50, 0, 250.4f}, "Sub Bottom Profiler      Power = 50, Gain = 20, Ping Period = 250 ms"},
    };
    // The captions show the number formats: a negative range is printed as it is, and a ping
    // period of 250.4 comes out as 250 ms.
    for (const Case& c : cases)
    {
        m_manager.ShowSonarStatus(c.index, c.values);
        EXPECT_EQ(m_manager.Display(c.index)->windowTitle(), QString::fromLatin1(c.caption));
    }
    // Slot 3 has no sonar caption, so a status sent to it must leave the title from creation in
    // place.
    m_manager.ShowSonarStatus(3, SonarStatusValues{48, 0, 0, 0, 0});
    EXPECT_EQ(m_manager.Display(3)->windowTitle(), "Attitude Time Series Display");
}

TEST_F(DisplayManagerTest, SonarLinesGoOnlyToTheWaterfallSlots)
{
    Create({0, 1, 2, 5});
    const unsigned char line[3] = {7, 8, 9};
    // Slot 5 has a window but takes no sonar lines, while 10 and -1 have no window at all. The
    // result is 1 in all these cases, so only the log tells delivery from dropping.
    for (int index : {0, 1, 2, 5, 10, -1})
        EXPECT_EQ(m_manager.AddLine(index, line, 3), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"0 AddLine 3 7", "1 AddLine 3 7", "2 AddLine 3 7"}));
}

TEST_F(DisplayManagerTest, NavigationReachesTheVehicleWindowsInOrder)
{
    Create({0, 3, 4, 5, 6, 7, 8});
    QvNavigation nav;
    nav.depth = 12;
    m_manager.OnNavigation(nav);
    // The order is part of the check: slot 6 is served before slot 5. Slots 0 and 8 hold windows
    // too and must receive nothing.
    EXPECT_EQ(log, (std::vector<std::string>{"3 OnNavigation 12.000000", "4 OnNavigation 12.000000",
                                             "6 OnNavigation 12.000000", "5 OnNavigation 12.000000",
                                             "7 OnNavigation 12.000000"}));
}

TEST_F(DisplayManagerTest, SettingsFeedBothMultibeamDisplaysAndTheLaterRanges)
{
    Create({8, 9});
    const float ranges[2] = {0.25f, 0.5f};

    // Ranges before any settings record: no sound speed yet.
    m_manager.OnBeamRanges(ranges, 2);
    EXPECT_EQ(log,
              (std::vector<std::string>{"8 OnBeamRanges 2 0.250000", "9 OnBeamTimes 2 0.250000 0.000000"}));

    log.clear();
    QvSonarSettings settings;
    // 1500.5, 75, 0.25 and 0.5 are exact in binary, so widening float to double leaves the logged
    // decimals unchanged.
    settings.soundSpeed = 1500.5f;
    settings.displayRange = 75.0f;
    m_manager.OnSonarSettings(settings);
    m_manager.OnBeamRanges(ranges, 2);
    // The settings are split: slot 8 is told the sound speed and slot 9 the display range. Slot 9
    // gets the speed with each OnBeamTimes call instead, taken from the latest settings, so it was
    // 0 in the first half and is 1500.5 here.
    EXPECT_EQ(
        log, (std::vector<std::string>{"8 SetSoundSpeed 1500.500000", "9 SetDisplayRange 75.000000",
                                       "8 OnBeamRanges 2 0.250000", "9 OnBeamTimes 2 0.250000 1500.500000"}));
    EXPECT_DOUBLE_EQ(m_manager.SoundSpeed(), 1500.5);

    log.clear();
    m_manager.SetBeamSpacing(0.5);
    EXPECT_EQ(log, (std::vector<std::string>{"8 SetBeamSpacing 0.500000"}));
}

TEST_F(DisplayManagerTest, BeamsInUse)
{
    Create({9});
    struct Case
    {
        const char* name;
        // For {0, 0, 3, 4, 5, 6} the beams in use are indexes 2 to 5, giving first 3, last 6 and
        // count 4, while n stays 6 and the pointer still starts at index 0. When the first angle
        // is already set, count is 0 and stands for all beams. In the ten-beam case indexes 1 to 7
        // are in use, so count is 7 and the 10 behind the ending zero is ignored.
        std::vector<float> angles;
        const char* call; // empty: nothing sent
    } cases[] = {
        {"first angle set: all beams", {1, 2, 3, 4}, "9 SetBeamAngles 4 1.000000 4.000000 0 1.000000"},
        {"leading zeros skipped", {0, 0, 3, 4, 5, 6}, "9 SetBeamAngles 6 3.000000 6.000000 4 0.000000"},
        // n = 10: zeros up to index 7 are passed over, the zero at index 8 ends the beams in use.
        {"zero past the middle ends",
         {0, 2, 3, 0, 5, 6, 0, 8, 0, 10},
         "9 SetBeamAngles 10 2.000000 8.000000 7 0.000000"},
        {"all zero", {0, 0, 0}, ""},
    };
    for (const Case& c : cases)
    {
        log.clear();
        m_manager.OnBeamAngles(c.angles.data(), uint32_t(c.angles.size()));
        if (*c.call)
            EXPECT_EQ(log, (std::vector<std::string>{c.call})) << c.name;
        else
            EXPECT_TRUE(log.empty()) << c.name;
    }
}

TEST_F(DisplayManagerTest, ClosingAWindowTellsItsOwner)
{
    class COwner : public IDisplayOwner
    {
    public:
        std::vector<int> closed;
        void DisplayClosed(int index) override { closed.push_back(index); }
    } owner;
    m_manager.SetOwner(&owner);
    Create({2, 7});
    m_manager.ShowDisplay(7);
    m_manager.Display(7)->close();
    // This window was never shown, but closing it must reach the owner all the same.
    m_manager.Display(2)->close();
    EXPECT_EQ(owner.closed, (std::vector<int>{7, 2}));
    // The owner hides it; a window shown behind its owner's back hides itself.
    EXPECT_FALSE(m_manager.Display(7)->isVisible());
}

TEST_F(DisplayManagerTest, DestroyReleasesImagesThenDeletesEachWindow)
{
    bool released = false;
    // Create is not used because slot 0 needs the released flag. The log is not cleared after
    // creation either, so the comparison below also shows that CreateDisplays makes none of the
    // recorded calls.
    m_manager.SetWindowFactory([&](int index) -> CDisplayWindow*
                               { return index == 0 ? new CRecordingWindow(&log, &released) : nullptr; });
    m_manager.CreateDisplays();
    m_manager.DestroyDisplays();
    EXPECT_TRUE(released);
    // The images must go while the window still exists, so the release has to come before the
    // deletion. Afterwards the slot reads as null and not as a stale pointer.
    EXPECT_EQ(log, (std::vector<std::string>{"0 ReleaseImages", "0 deleted"}));
    EXPECT_EQ(m_manager.Display(0), nullptr);
}
} // namespace
