/*
 * Exercises the platform services one by one: the named instance lock, the watcher for the end of
 * a move or resize, the scripted message boxes, the program folder and the clock. Several of these
 * are reached through process-wide settings, so a test that installs a fake or changes a folder or
 * environment variable puts it back before it ends. The lock and watcher tests work on local
 * objects and rely on their lifetimes. The clock tests compare readings with Qt's own clock and
 * try the date check on edge values.
 */
#include "platform/Clock.h"
#include "platform/InstanceLock.h"
#include "platform/MessageBox.h"
#include "platform/MoveResizeWatcher.h"
#include "platform/ProgramFolder.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QTest>
#include <QWidget>

#include <ctime>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace
{
TEST(InstanceLock, TwoLocksOnOneNameConflictEvenInOneProcess)
{
    CInstanceLock first;
    CInstanceLock second;
    ASSERT_EQ(first.Acquire("Marl Tav Mutex"), CInstanceLock::Acquired);
    EXPECT_EQ(second.Acquire("Marl Tav Mutex"), CInstanceLock::AlreadyRunning);
    // The refused attempt leaves the object usable: the same second lock can still take a
    // different name.
    EXPECT_EQ(second.Acquire("Other Mutex"), CInstanceLock::Acquired); // names are separate locks

    // Taking it again on the holder keeps it ours; once released, another can take it.
    EXPECT_EQ(first.Acquire("Marl Tav Mutex"), CInstanceLock::Acquired);
    first.Release();
    CInstanceLock third;
    EXPECT_EQ(third.Acquire("Marl Tav Mutex"), CInstanceLock::Acquired);
}

TEST(InstanceLock, LockGoesAwayWithItsOwner)
{
    {
        // The inner block ends without a call to Release, so it is the destructor that has to give
        // the name back.
        CInstanceLock scoped;
        ASSERT_EQ(scoped.Acquire("Scoped Mutex"), CInstanceLock::Acquired);
    }
    CInstanceLock after;
    EXPECT_EQ(after.Acquire("Scoped Mutex"), CInstanceLock::Acquired);
}

TEST(InstanceLock, PathLiesInTheRuntimeFolderAndMissingFolderFails)
{
    const std::string path = CInstanceLock::PathFor("Marl Tav Mutex");
    EXPECT_EQ(QString::fromStdString(path), testenv::Folder() + "Marl-Tav-Mutex.lock");
    // The search starts just past the folder part, so it finds only slashes that came from the
    // name. A name with "/../" in it must not lead out of the runtime folder.
    EXPECT_EQ(CInstanceLock::PathFor("a/../b").find('/', testenv::Folder().size()), std::string::npos);

    // The old value is kept because the variable belongs to the whole process and later lock tests
    // need the sandbox folder again.
    const QByteArray old = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", (testenv::Folder() + "missing/deeper").toLocal8Bit());
    CInstanceLock lock;
    EXPECT_EQ(lock.Acquire("Marl Tav Mutex"), CInstanceLock::Failed);
    // Without a runtime folder the shared /tmp holds one lock per user.
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(CInstanceLock::PathFor("Marl Tav Mutex"),
              "/tmp/Marl-Tav-Mutex-" + std::to_string(::getuid()) + ".lock");
    qputenv("XDG_RUNTIME_DIR", old);
}

// The watcher stands in for the end of an interactive move: one call after the moves stop.
TEST(MoveResizeWatcher, ReportsTheEndOnceAfterTheQuietPeriod)
{
    QWidget window;
    window.resize(200, 100);
    window.show();
    int ends = 0;
    CMoveResizeWatcher watcher(
        &window, [&] { ++ends; }, 40);
    // Five moves and one resize follow each other with no wait between them, so they should fall
    // into a single quiet period of 40 ms and count as one end.
    for (int i = 0; i < 5; ++i)
    {
        window.move(100 + i * 10, 100);
        QCoreApplication::sendPostedEvents();
    }
    window.resize(220, 120);
    EXPECT_TRUE(watcher.Pending());
    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ends > 0; }, 10000));
    // Waits three more quiet periods after the first report, so that a second, unwanted report
    // would have time to show up in the count.
    QTest::qWait(120);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(watcher.Pending());
}

TEST(MoveResizeWatcher, IgnoresAHiddenWindowAndFlushesAtOnce)
{
    QWidget window;
    int ends = 0;
    // The long period of 10000 ms keeps the timer from firing during the test, so any report
    // counted here comes from FlushForTest.
    CMoveResizeWatcher watcher(
        &window, [&] { ++ends; }, 10000);
    window.move(50, 60);
    window.resize(300, 200);
    EXPECT_FALSE(watcher.Pending());
    watcher.FlushForTest();
    EXPECT_EQ(ends, 0);

    window.show();
    window.move(70, 80);
    ASSERT_TRUE(watcher.Pending());
    watcher.FlushForTest();
    EXPECT_EQ(ends, 1);
    watcher.FlushForTest(); // nothing pending any more
    EXPECT_EQ(ends, 1);
}

TEST(ScriptedMessageBox, RecordsEveryBoxAndAnswersFromItsScript)
{
    CScriptedMessageBox boxes;
    platform::SetMessageBoxes(&boxes);
    // Answers are used in the order they are added: No goes to q1 and Cancel to q2.
    boxes.Answer(MsgAnswer::No);
    boxes.Answer(MsgAnswer::Cancel);
    EXPECT_EQ(platform::MessageBox(nullptr, "q1", MsgButtons::YesNo), MsgAnswer::No);
    EXPECT_EQ(platform::MessageBox(nullptr, "q2", MsgButtons::YesNoCancel, MsgIcon::Question),
              MsgAnswer::Cancel);
    // Script used up: the first button of each box.
    EXPECT_EQ(platform::MessageBox(nullptr, "q3", MsgButtons::YesNo), MsgAnswer::Yes);
    EXPECT_EQ(platform::MessageBox(nullptr, "e1"), MsgAnswer::Ok);
    // With a default set, an empty script gives that answer instead of the first button, so q4
    // gets No where q3 got Yes.
    boxes.hasDefault = true;
    boxes.defaultAnswer = MsgAnswer::No;
    EXPECT_EQ(platform::MessageBox(nullptr, "q4", MsgButtons::YesNo), MsgAnswer::No);

    EXPECT_EQ(boxes.Texts(), QStringList({"q1", "q2", "q3", "e1", "q4"}));
    ASSERT_EQ(boxes.shown.size(), 5u);
    EXPECT_EQ(boxes.shown[1].buttons, MsgButtons::YesNoCancel);
    EXPECT_EQ(boxes.shown[1].icon, MsgIcon::Question);
    EXPECT_EQ(boxes.shown[3].buttons, MsgButtons::Ok);

    // An answer is queued first so that Reset has something to clear in the script as well as in
    // the record of boxes.
    boxes.Answer(MsgAnswer::Yes);
    boxes.Reset();
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(boxes.script.empty());

    // The fake is a local object, so it must be unregistered before it goes out of scope. The null
    // pointer brings back another service, as the next check shows.
    platform::SetMessageBoxes(nullptr);
    EXPECT_NE(&platform::MessageBoxes(), static_cast<IMessageBoxService*>(&boxes));
}

TEST(ProgramFolder, IsTheExecutablesFolderUnlessOverridden)
{
    const std::string sandbox = platform::ProgramFolder();
    EXPECT_EQ(QString::fromStdString(sandbox), testenv::Folder());

    // An empty string removes the override, and the folder of the running executable is used
    // again.
    platform::SetProgramFolder("");
    const std::string real = platform::ProgramFolder();
    EXPECT_EQ(QString::fromStdString(real), QCoreApplication::applicationDirPath() + "/");

    // A missing end slash is added and one already there is not doubled, so callers can append a
    // file name directly.
    platform::SetProgramFolder("/some/where");
    EXPECT_EQ(platform::ProgramFolder(), "/some/where/");
    platform::SetProgramFolder("/some/where/");
    EXPECT_EQ(platform::ProgramFolder(), "/some/where/");
    // Later tests in this process expect the sandbox folder, so it is put back.
    platform::SetProgramFolder(sandbox);
}

TEST(SystemClock, ReadsTheWorkstationClock)
{
    // Only reads: no test sets the machine's clock.
    CSystemClock clock;
    // The readings are taken between two Qt timestamps, which gives the bounds for the checks
    // below.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const SystemTime utc = clock.UtcNow();
    const SystemTime local = clock.LocalNow();
    const std::time_t now = clock.Now();
    const QDateTime after = QDateTime::currentDateTimeUtc();

    const QDateTime read(QDate(utc.year, utc.month, utc.day),
                         QTime(utc.hour, utc.minute, utc.second, utc.milliseconds), Qt::UTC);
    EXPECT_GE(read.msecsTo(after), 0);
    // A reading may come out one millisecond before the first timestamp and still pass.
    EXPECT_GE(before.msecsTo(read), -1);
    // Qt counts Monday as 1 to Sunday as 7, so the remainder turns 7 into 0 and leaves the other
    // days alone.
    EXPECT_EQ(utc.dayOfWeek, read.date().dayOfWeek() % 7); // Sunday is 0
    EXPECT_LE(std::abs(now - static_cast<std::time_t>(after.toSecsSinceEpoch())), 1);

    const QDateTime localRead(QDate(local.year, local.month, local.day),
                              QTime(local.hour, local.minute, local.second), Qt::LocalTime);
    // The local reading is rebuilt without its milliseconds, so it can lag by nearly a second; two
    // seconds of difference are allowed.
    EXPECT_LE(std::abs(localRead.toSecsSinceEpoch() - after.toSecsSinceEpoch()), 2);

    EXPECT_EQ(&platform::Clock(), &platform::Clock());
    CFakeClock fake;
    platform::SetClock(&fake);
    EXPECT_EQ(&platform::Clock(), static_cast<IClock*>(&fake));
    // Done before fake is destroyed, so the global clock does not keep a pointer to a dead object.
    platform::SetClock(nullptr);
    EXPECT_NE(&platform::Clock(), static_cast<IClock*>(&fake));
}

TEST(SystemClock, OnlyRealInstantsMaySetTheClock)
{
    // Builds a time from plain ints, with midnight as the default. The weekday is not filled in,
    // so the expected results do not depend on it.
    const auto at = [](int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
    {
        SystemTime t;
        t.year = static_cast<std::uint16_t>(y);
        t.month = static_cast<std::uint16_t>(mo);
        t.day = static_cast<std::uint16_t>(d);
        t.hour = static_cast<std::uint16_t>(h);
        t.minute = static_cast<std::uint16_t>(mi);
        t.second = static_cast<std::uint16_t>(s);
        t.milliseconds = static_cast<std::uint16_t>(ms);
        return t;
    };
    struct Case
    {
        SystemTime t;
        bool valid;
    };
    // The leap year rows cover the century rule: 2000 divides by 400 and has a 29 February, 1900
    // divides by 100 only and has none. The first instant of 1970 is accepted and the day before
    // it refused. The time rows each go one past the largest value, such as hour 24 or millisecond
    // 1000.
    const Case cases[] = {
        {at(2026, 12, 18, 10, 30, 15, 999), true},
        {at(2024, 2, 29), true},
        {at(2000, 2, 29), true},
        {at(1970, 1, 1), true},
        {at(2023, 2, 29), false},
        {at(1900, 2, 29), false},
        {at(2026, 4, 31), false},
        {at(2026, 0, 10), false},
        {at(2026, 13, 10), false},
        {at(2026, 1, 0), false},
        {at(2026, 1, 1, 24), false},
        {at(2026, 1, 1, 0, 60), false},
        {at(2026, 1, 1, 0, 0, 60), false},
        {at(2026, 1, 1, 0, 0, 0, 1000), false},
        {at(1969, 12, 31), false},
        {at(0, 0, 0), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::ValidSystemTime(c.t), c.valid)
            << c.t.year << '-' << c.t.month << '-' << c.t.day << ' ' << c.t.hour << ':' << c.t.minute << ':'
            << c.t.second << '.' << c.t.milliseconds;
}
} // namespace
