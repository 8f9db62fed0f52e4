/*
 * Builds small record files on disk, plays them through a CQvFilePlayer and compares the bytes
 * that reach the data callback with the bytes written. Most tests call Step by hand, so each read
 * can be checked alone; one lets the event loop drive the player instead. The end of a file shows
 * up as a message posted to the recorder window, which has to be dispatched before it can be
 * counted. The end needs two failed reads in one run, so a single failure must neither post the
 * message nor stop the player.
 */
#include "playback/QvFilePlayer.h"
#include "netutils/QvRecord.h"
#include "platform/AppMessage.h"
#include "support/TestEnvironment.h"
#include "tests/controls/AppMessageRecorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

namespace
{
// Records as the data callback gets them.
struct Delivered
{
    std::vector<std::vector<unsigned char>> records;
    static void Callback(void* context, unsigned char* bytes, unsigned long length)
    {
        // The bytes are copied here, so the records can still be compared after the callback has
        // returned.
        static_cast<Delivered*>(context)->records.emplace_back(bytes, bytes + length);
    }
};

std::vector<unsigned char> Record(uint32_t sequence)
{
    QvNavigation nav;
    // Depth and sequence both follow the index (10.0, 11.0, 12.0, ...), so every record of a file
    // is built from different input.
    nav.depth = 10.0 + sequence;
    return QvBuildNavigation(5000, QvTime{}, nav, sequence);
}

class QvFilePlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // A folder named after the test keeps one test from overwriting the run.sqv of another.
        folder = testenv::Folder() + info->name() + "/";
        QDir().mkpath(folder);
        player.Init(&delivered, &Delivered::Callback);
        player.SetNotifyWindow(&window);
    }

    // A file of count records; cut bytes are taken off its end.
    std::string Make(int count, size_t cut = 0)
    {
        std::vector<unsigned char> bytes;
        for (int i = 0; i < count; ++i)
        {
            records.push_back(Record(uint32_t(i)));
            bytes.insert(bytes.end(), records.back().begin(), records.back().end());
        }
        // cut must not exceed the bytes written, or the unsigned subtraction wraps round to a huge
        // size.
        bytes.resize(bytes.size() - cut);
        const QString path = folder + "run.sqv";
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        // The local QFile closes as the function returns, so the data is on disk before the caller
        // opens the path.
        return QFile::encodeName(path).toStdString();
    }

    int EndMessages()
    {
        // Posted messages reach the recorder only when dispatched. The count runs over the whole
        // test, as nothing clears the list.
        QCoreApplication::sendPostedEvents(&window);
        int n = 0;
        for (const auto& r : window.received)
            n += r.msg == AppMsg::PlaybackFileDone ? 1 : 0;
        return n;
    }

    QString folder;
    std::vector<std::vector<unsigned char>> records;
    // The player holds pointers to delivered and window; declared after them, it is destroyed
    // first.
    Delivered delivered;
    CAppMessageRecorder window;
    CQvFilePlayer player;
};
} // namespace

TEST_F(QvFilePlayerTest, OneRecordPerTickAndTheEndOnTheSecondFailedRead)
{
    ASSERT_TRUE(player.Open(Make(3)));
    player.Start(40);
    EXPECT_TRUE(player.IsRunning());
    for (int i = 0; i < 3; ++i)
    {
        player.Step();
        ASSERT_EQ(delivered.records.size(), size_t(i + 1));
        EXPECT_EQ(delivered.records.back(), records[size_t(i)]);
    }
    player.Step(); // the first failed read
    EXPECT_EQ(EndMessages(), 0);
    EXPECT_TRUE(player.IsRunning());
    player.Step();
    EXPECT_EQ(EndMessages(), 1);
    EXPECT_FALSE(player.IsRunning());
    // Reaching the end also clears the failure count, so the next run again needs two failures.
    EXPECT_EQ(player.FailedReads(), 0);
    EXPECT_EQ(delivered.records.size(), 3u);

    // Rewound, the file plays from its first record again.
    ASSERT_TRUE(player.Rewind());
    player.Start(40);
    player.Step();
    ASSERT_EQ(delivered.records.size(), 4u);
    EXPECT_EQ(delivered.records.back(), records[0]);
}

TEST_F(QvFilePlayerTest, ATruncatedFileDeliversItsWholeRecordsAndEnds)
{
    ASSERT_TRUE(player.Open(Make(3, 20)));
    player.Start(10);
    // Steps 1 and 2 deliver; the cut third record fails on step 3, and step 4 is the second
    // failure.
    for (int i = 0; i < 4; ++i)
        player.Step();
    EXPECT_EQ(delivered.records.size(), 2u);
    EXPECT_EQ(EndMessages(), 1);
    EXPECT_FALSE(player.IsRunning());
}

TEST_F(QvFilePlayerTest, TheTimerPlaysTheFileToItsEnd)
{
    ASSERT_TRUE(player.Open(Make(5)));
    player.Start(5);
    // qWaitFor runs the event loop; five records and two failed reads take about 7 x 5 ms, far
    // below the limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return EndMessages() == 1; }, 5000));
    EXPECT_EQ(delivered.records, records);
    EXPECT_FALSE(player.IsRunning());
}

TEST_F(QvFilePlayerTest, AStopStartsTheFailedReadCountAgain)
{
    ASSERT_TRUE(player.Open(Make(1)));
    player.Start(40);
    player.Step();
    player.Step(); // one failed read
    player.Stop();
    EXPECT_EQ(player.FailedReads(), 0);
    // The file was not rewound, so it is still at its end and the very next read fails.
    player.Start(40);
    player.Step(); // the first failure since this start
    EXPECT_EQ(EndMessages(), 0);
    player.Step();
    EXPECT_EQ(EndMessages(), 1);
}

TEST_F(QvFilePlayerTest, ThePeriodChangesAtOnceWhileRunning)
{
    ASSERT_TRUE(player.Open(Make(1)));
    player.SetPeriod(10); // not running: nothing starts
    EXPECT_FALSE(player.IsRunning());
    player.Start(40);
    EXPECT_EQ(player.Period(), 40);
    player.SetPeriod(10);
    EXPECT_TRUE(player.IsRunning());
    EXPECT_EQ(player.Period(), 10);
}

TEST_F(QvFilePlayerTest, WithoutAFileTheStartEndsAtOnce)
{
    EXPECT_FALSE(player.Open(QFile::encodeName(folder + "missing.sqv").toStdString()));
    EXPECT_FALSE(player.IsOpen());
    // Start is called although Open failed; the end message is counted after both steps.
    player.Start(40);
    player.Step();
    player.Step();
    EXPECT_EQ(EndMessages(), 1);
    EXPECT_TRUE(delivered.records.empty());
}
