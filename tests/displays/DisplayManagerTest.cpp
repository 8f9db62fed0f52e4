/*
 * Puts the display manager to work with window factories that fill chosen slots and return null
 * for the rest, so that a call can be checked on both filled and empty slots. The recording window
 * writes its release and deletion into a log that belongs to the test, since the last entry must
 * outlive the window. The fixture clears that log once the windows exist, so a test sees what
 * comes after creation. A factory is set before CreateDisplays runs.
 */
#include "displays/DisplayManager.h"
#include "displays/DisplayWindow.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// A window that notes its release and its end.
class CRecordingWindow : public CDisplayWindow
{
public:
    explicit CRecordingWindow(std::vector<std::string>* log, bool* released = nullptr)
        : m_log(log), m_released(released)
    {
    }
    // The base part still exists while this body runs, so DisplayIndex() can be read here. The log
    // must still be alive too.
    ~CRecordingWindow() override { Note("deleted"); }

    void ReleaseImages() override
    {
        if (m_released)
            *m_released = true;
        Note("ReleaseImages");
    }

private:
    // An entry is the slot, a space and the event, as in "0 deleted", so windows in several slots
    // can share one log.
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
        // The list's backing array ends with the call to Create, while the factory stays in the
        // manager, so the lambda captures a copy in a vector.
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
        log.clear();
    }

    // Declared before the manager and so destroyed after it: a window that goes down with the
    // manager can still write its entry.
    std::vector<std::string> log;
    CDisplayManager m_manager;
};

TEST_F(DisplayManagerTest, EmptySlotsDropEverythingAndReadyCoversOnlyWhatExists)
{
    Create({});
    EXPECT_TRUE(m_manager.IsReady());
    for (int i = 0; i < CDisplayManager::DisplayCount; ++i)
        EXPECT_EQ(m_manager.Display(i), nullptr);

    m_manager.ShowSonarStatus(0, SonarStatusValues{48, 0, 0, 0, 0});
    m_manager.ShowDisplay(3);
    m_manager.HideDisplay(3);
    m_manager.BringDisplaysToTop();
    // One below the first slot and one past the last: both answer null, like an empty slot.
    EXPECT_EQ(m_manager.Display(-1), nullptr);
    EXPECT_EQ(m_manager.Display(CDisplayManager::DisplayCount), nullptr);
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
    // Slot 4 is left out of the title loop; a title the window sets for itself stays.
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
    // Slots 0 and 1 print the first value, a negative one included. Slot 2 prints the third as
    // power, the second as gain and the fifth without its fraction, 250.4 as 250.
    for (const Case& c : cases)
    {
        m_manager.ShowSonarStatus(c.index, c.values);
        EXPECT_EQ(m_manager.Display(c.index)->windowTitle(), QString::fromLatin1(c.caption));
    }
    m_manager.ShowSonarStatus(3, SonarStatusValues{48, 0, 0, 0, 0});
    EXPECT_EQ(m_manager.Display(3)->windowTitle(), "Attitude Time Series Display");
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
    // This window was never shown, yet its closing is reported too.
    m_manager.Display(2)->close();
    EXPECT_EQ(owner.closed, (std::vector<int>{7, 2}));
    // The owner hides it; a window shown behind its owner's back hides itself.
    EXPECT_FALSE(m_manager.Display(7)->isVisible());
}

TEST_F(DisplayManagerTest, DestroyReleasesImagesThenDeletesEachWindow)
{
    bool released = false;
    m_manager.SetWindowFactory([&](int index) -> CDisplayWindow*
                               { return index == 0 ? new CRecordingWindow(&log, &released) : nullptr; });
    // The log is not cleared after this call, so the two entries expected below also show that
    // creation releases and deletes nothing.
    m_manager.CreateDisplays();
    m_manager.DestroyDisplays();
    EXPECT_TRUE(released);
    EXPECT_EQ(log, (std::vector<std::string>{"0 ReleaseImages", "0 deleted"}));
    EXPECT_EQ(m_manager.Display(0), nullptr);
}
} // namespace
