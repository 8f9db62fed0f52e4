// plcsim and sqvdump as programs: killed under a console, recording a file, reading a damaged one.
#include "PlcLinkSupport.h"

#include "netutils/QvFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Runs the built plcsim and sqvdump as child processes and checks what they print, how they exit
// and what their recordings hold. CChild spawns a program with its output on a pipe, and a
// recording test drains that pipe before it waits for the exit code, because a child blocked on a
// full pipe would never exit. ReadFile then walks the same recording inside the test process
// through CQvFile, and its record count and stop offset are compared with the text sqvdump prints.
// PlcProcess gives each test its own scratch folder.
extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace plctest;

namespace
{
const std::string Bin = std::string(MARL_BINARY_DIR) + "/plcsim/";

// A child program with its standard output on a pipe.
class CChild
{
public:
    // args[0] is both the path to run and the child's argv[0]; posix_spawn does not search PATH.
    // The parent closes its write end after the spawn, since read reports end of file only when no
    // writer is left. Call it once per object, as a second call would overwrite the pid and the
    // descriptor.
    bool Start(const std::vector<std::string>& args)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Only standard output is redirected; the child's standard error stays that of the test
        // run.
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<char*> argv;
        // The pointers borrow the strings in args, which outlive the spawn call. The cast is
        // needed because the argument array holds non-const char pointers.
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int rc = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        m_out = fds[0];
        return rc == 0;
    }
    // Reads what the child prints up to its end (or until the text contains `until`).
    std::string Read(const std::string& until = "")
    {
        char buffer[4096];
        for (;;)
        {
            if (!until.empty() && m_text.find(until) != std::string::npos &&
                m_text.find('\n', m_text.find(until)) != std::string::npos)
                break;
            const ssize_t n = ::read(m_out, buffer, sizeof buffer);
            if (n <= 0)
                break;
            m_text.append(buffer, static_cast<size_t>(n));
        }
        return m_text;
    }
    // Clears m_pid once the child is reaped, so that the destructor neither signals nor waits for
    // a number the system may have given to another process. A child ended by a signal yields -1.
    int Wait()
    {
        int status = 0;
        if (m_pid > 0 && ::waitpid(m_pid, &status, 0) == m_pid)
            m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Leaves the reaping to Wait; until then the pid stays reserved, so a repeated Kill cannot hit
    // a stranger. SIGKILL cannot be caught, so the child has no chance to close its links in an
    // orderly way.
    void Kill()
    {
        if (m_pid > 0)
            ::kill(m_pid, SIGKILL);
    }
    // The kill comes first, because waiting for a child that is still running could block for
    // good.
    ~CChild()
    {
        Kill();
        Wait();
        if (m_out >= 0)
            ::close(m_out);
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_text;
};

class PlcProcess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Process id and test name keep test runs in parallel out of each other's folders.
        dir = fs::path(::testing::TempDir()) /
              ("plc-proc-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

// The defaults describe a file that could not be opened: no records, Stop::None and offset -1,
// which fails a test that expects End or Damaged.
struct FileRead
{
    std::map<uint32_t, size_t> types;
    std::set<std::pair<uint32_t, uint32_t>> streams;
    CQvFile::Stop stop = CQvFile::Stop::None;
    int64_t stopOffset = -1;
    size_t records = 0;
};

FileRead ReadFile(const fs::path& path)
{
    FileRead out;
    CQvFile f;
    if (!f.Open(path.c_str(), QV_FILE_READ))
        return out;
    std::vector<unsigned char> buffer(QV_MAX_RECORD);
    unsigned long size = 0;
    const unsigned long max = QV_MAX_RECORD;
    while (f.Read(buffer.data(), size, max, false, nullptr))
    {
        ++out.records;
        // The record type is read at byte 32 and the device at byte 36, so a stream is a pair such
        // as {3000, 11001}.
        ++out.types[QvGetU32(&buffer[32])];
        out.streams.insert({QvGetU32(&buffer[32]), QvGetU32(&buffer[36])});
    }
    out.stop = f.StopReason();
    out.stopOffset = f.StopOffset();
    return out;
}
} // namespace

TEST_F(PlcProcess, KilledMidStreamTheConsoleHearsOfTheLostLinkBeforeAnyKeepAlive)
{
    CChild plc;
    // Port 0 lets the system pick a free port, which is why the real one has to be read from the
    // printed line.
    ASSERT_TRUE(
        plc.Start({Bin + "plcsim", "--port", "0", "--no-alarms", "--data-root", (dir / "root").string()}));
    const std::string out = plc.Read("listening on 127.0.0.1:");
    const size_t at = out.find("127.0.0.1:");
    ASSERT_NE(at, std::string::npos) << out;
    const unsigned port = static_cast<unsigned>(std::stoul(out.substr(at + 10)));
    EXPECT_NE(out.find("run list 11000 Edgetech SBP"), std::string::npos) << out;

    CMarlRemoteClient client;
    CInbox inbox;
    ASSERT_TRUE(Connect(client, inbox, port));
    ASSERT_TRUE(client.Subscribe(11002, 3000));
    // A data record must arrive before the kill, so that the link is lost in the middle of a
    // running stream.
    ASSERT_GE(inbox.WaitFor(0, [](const Received& r) { return !r.status && r.Type() == 3000; }), 0);
    const auto killed = std::chrono::steady_clock::now();
    plc.Kill();
    // The closed socket tells at once; only the keep-alive (over ten seconds) would be slower. The bound
    // leaves room for a loaded machine.
    const long lost = inbox.WaitFor(
        0, [](const Received& r) { return r.status && r.Type() == 11000 && r.U32(0) == 0; }, 8000ms);
    ASSERT_GE(lost, 0) << "no status-0 acknowledgement";
    EXPECT_LE(std::chrono::steady_clock::now() - killed, 8s);
    EXPECT_FALSE(client.Health());
    EXPECT_EQ(client.GetLastError(), MARL_LINK_LOST);
    client.Disconnect();
}

TEST_F(PlcProcess, RecordedTwentySecondsReadWholeWithEveryRecordType)
{
    const fs::path file = dir / "demo.sqv";
    CChild rec;
    ASSERT_TRUE(rec.Start({Bin + "plcsim", "--record", file.string(), "--seconds", "20", "--data-root",
                           (dir / "root").string()}));
    rec.Read();
    ASSERT_EQ(rec.Wait(), 0);
    const FileRead r = ReadFile(file);
    EXPECT_EQ(r.stop, CQvFile::Stop::End);
    for (uint32_t t : {3000u, 3001u, 3100u, 7000u, 7001u, 7004u, 7006u, 7011u, 7500u, 7503u})
        EXPECT_TRUE(r.types.count(t)) << t;
    EXPECT_TRUE(r.streams.count({3000, 11001}) && r.streams.count({3000, 11002}));
    // Nominal rates over 20 s of PLC time: side-scans at 10 and 15 pings/s, nav at 10 Hz, 4 multibeam
    // pings/s.
    EXPECT_NEAR(static_cast<double>(r.types.at(3100)), 200.0, 2.0);
    EXPECT_NEAR(static_cast<double>(r.types.at(7006)), 80.0, 2.0);
    // 10 and 15 pings/s make 25 * 20 = 500 side-scan pings, so the bound leaves room for a tenth
    // of them.
    EXPECT_GT(r.types.at(3000), 450u);

    CChild dump;
    ASSERT_TRUE(dump.Start({Bin + "sqvdump", file.string()}));
    const std::string listing = dump.Read();
    EXPECT_EQ(dump.Wait(), 0);
    EXPECT_NE(listing.find("end of file after " + std::to_string(r.records) + " records"), std::string::npos);
    EXPECT_NE(listing.find(" 3001 sub-bottom"), std::string::npos);
    // One line per record, and one in the summary.
    size_t imageryLines = 0;
    // The blanks around the number keep the same digits inside another figure from matching.
    for (size_t at = listing.find(" 7011 mb imagery "); at != std::string::npos;
         at = listing.find(" 7011 mb imagery ", at + 1))
        ++imageryLines;
    EXPECT_EQ(imageryLines, r.types.at(7011) + 1);
}

TEST_F(PlcProcess, DamagedRecordingStopsTheReadWhereSqvdumpSaysWhy)
{
    const fs::path file = dir / "faults.sqv";
    CChild rec;
    ASSERT_TRUE(rec.Start({Bin + "plcsim", "--record", file.string(), "--seconds", "6", "--faults",
                           "--data-root", (dir / "root").string()}));
    rec.Read();
    ASSERT_EQ(rec.Wait(), 0);
    const FileRead r = ReadFile(file);
    EXPECT_EQ(r.stop, CQvFile::Stop::Damaged);
    // An offset above 0 and below the file size shows that the read stopped inside the file, not
    // at its end.
    ASSERT_GT(r.stopOffset, 0);
    EXPECT_LT(r.stopOffset, static_cast<int64_t>(fs::file_size(file)));
    EXPECT_GT(r.records, 100u);

    CChild dump;
    ASSERT_TRUE(dump.Start({Bin + "sqvdump", "-q", file.string()}));
    const std::string listing = dump.Read();
    // sqvdump exits with 1 for a damaged file, against 0 for the whole one in the test before.
    EXPECT_EQ(dump.Wait(), 1);
    EXPECT_NE(listing.find("read stopped at byte " + std::to_string(r.stopOffset) + " after " +
                           std::to_string(r.records) + " records: damaged record"),
              std::string::npos)
        << listing;

    CChild bad;
    ASSERT_TRUE(bad.Start({Bin + "plcsim", "--rate", "0"}));
    bad.Read();
    EXPECT_EQ(bad.Wait(), 2) << "a bad option must not start a PLC";
}
