// plcsim and sqvdump as programs: killed under a console, recording a file, reading a damaged one.
#include "PlcLinkSupport.h"

#include "netutils/QvCommand.h"
#include "netutils/QvFile.h"
#include "netutils/QvRecord.h"
#include "netutils/QvStatus.h"
#include "netutils/QvStreamFramer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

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
    // Starts args[0] with the rest as its arguments. posix_spawn searches no PATH, so the first
    // entry must be the path of the program. Call it once per object: a second start would
    // overwrite the pid and the pipe of the first child.
    bool Start(const std::vector<std::string>& args)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int rc = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        // The parent has given up its write end by now. While it held one, read() would not see
        // the end of the output after the child had gone, and Read would block.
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
    // Gives the exit code, or -1 when a signal ended the child. Drain a talkative child with Read
    // first: it would block on a full pipe, and this wait with it.
    int Wait()
    {
        int status = 0;
        // Forgetting the pid once it is reaped turns later Kill and Wait calls into no-ops, so a
        // number the kernel has since given to another process is not signalled.
        if (m_pid > 0 && ::waitpid(m_pid, &status, 0) == m_pid)
            m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // SIGKILL cannot be caught, so the child gets no chance to shut down in order and the kernel
    // closes its sockets. The dead process still has to be collected by Wait.
    void Kill()
    {
        if (m_pid > 0)
            ::kill(m_pid, SIGKILL);
    }
    pid_t Pid() const { return m_pid; }
    ~CChild()
    {
        // The kill comes first because a child that is still serving would keep Wait from
        // returning. A child already waited for passes through both calls untouched.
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
        dir = fs::path(::testing::TempDir()) /
              ("plc-proc-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

// What ReadFile found. The defaults stand when the file cannot be opened: Stop::None, offset -1
// and no records, which no test here takes for a whole or a damaged file.
struct FileRead
{
    std::map<uint32_t, size_t> types;
    // Type and device of each record, from the header words at offsets 32 and 36; repeats collapse
    // into one entry.
    std::set<std::pair<uint32_t, uint32_t>> streams;
    CQvFile::Stop stop = CQvFile::Stop::None;
    int64_t stopOffset = -1;
    size_t records = 0;
};

// The memory a process holds now, from the kernel's count of its resident pages.
size_t ResidentBytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    // The line reads like "VmRSS:   5120 kB". substr(6) drops the label, stoull skips the blanks
    // and stops before the unit, and 5120 * 1024 gives 5242880 bytes. Without such a line, as for
    // a process that has ended, the result is 0.
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoull(line.substr(6)) * 1024;
    return 0;
}

// A console's link of bare bytes: connects, and can wait for the answer to a Version.
class CBareLink
{
public:
    // Connects to the loopback address at once. A failure throws nothing but leaves m_fd at -1,
    // which Open reports and Send turns into false.
    explicit CBareLink(unsigned port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_fd >= 0 && ::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~CBareLink()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool Open() const { return m_fd >= 0; }
    bool Send(const std::vector<unsigned char>& bytes)
    {
        // MSG_NOSIGNAL makes a send on a link the PLC has closed fail with an error; without it
        // SIGPIPE would end the whole test program. A short send counts as failed.
        return m_fd >= 0 && ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    }
    // The records that come within the time given, up to the link's end.
    std::vector<std::vector<unsigned char>> Records(std::chrono::milliseconds within, size_t enough)
    {
        std::vector<std::vector<unsigned char>> out;
        const auto until = std::chrono::steady_clock::now() + within;
        // `enough` ends the wait but does not cap the result: if three records arrive in one recv
        // while two are asked for, all three are returned. Bytes of a record still incomplete stay
        // in m_framer for the next call.
        while (out.size() < enough && !m_ended)
        {
            // The remaining time is worked out anew in each round, so bytes that trickle in do not
            // stretch the wait beyond `within`. It must not reach poll as a negative number, which
            // would mean no limit.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                break;
            unsigned char buffer[65536];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            // 0 is the peer's orderly close and less than 0 an error. Either way the link is over,
            // and later calls return at once with nothing.
            if (n <= 0)
            {
                m_ended = true;
                break;
            }
            m_framer.Append(buffer, static_cast<size_t>(n));
            const unsigned char* r;
            size_t length;
            // One recv may bring several records or only part of one, so the framer is emptied
            // before the next wait.
            while (m_framer.Next(r, length))
                out.emplace_back(r, r + length);
        }
        return out;
    }
    bool Ended() const { return m_ended; }

private:
    int m_fd = -1;
    bool m_ended = false;
    CQvStreamFramer m_framer;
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
    // Port 0 lets the system pick a free port, so tests can run side by side; the number is read
    // from the output.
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
    // A record of type 3000 in hand proves that the stream runs, so the kill falls in the middle
    // of it.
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
    // The two side-scans together make 10 + 15 = 25 pings a second, 500 in 20 s at one record a
    // ping; the bound stays a tenth below.
    EXPECT_GT(r.types.at(3000), 450u);

    CChild dump;
    ASSERT_TRUE(dump.Start({Bin + "sqvdump", file.string()}));
    const std::string listing = dump.Read();
    EXPECT_EQ(dump.Wait(), 0);
    EXPECT_NE(listing.find("end of file after " + std::to_string(r.records) + " records"), std::string::npos);
    EXPECT_NE(listing.find(" 3001 sub-bottom"), std::string::npos);
    // One line per record, and one in the summary.
    size_t imageryLines = 0;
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
    ASSERT_GT(r.stopOffset, 0);
    EXPECT_LT(r.stopOffset, static_cast<int64_t>(fs::file_size(file)));
    EXPECT_GT(r.records, 100u);

    CChild dump;
    ASSERT_TRUE(dump.Start({Bin + "sqvdump", "-q", file.string()}));
    const std::string listing = dump.Read();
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

TEST_F(PlcProcess, ConnectionsCostWhatTheyHoldAreGivenBackAndAreLimited)
{
    CChild plc;
    ASSERT_TRUE(
        plc.Start({Bin + "plcsim", "--port", "0", "--no-alarms", "--data-root", (dir / "root").string()}));
    const std::string out = plc.Read("run list");
    const auto at = out.find("127.0.0.1:");
    ASSERT_NE(at, std::string::npos) << out;
    const unsigned port = static_cast<unsigned>(std::stoul(out.substr(at + 10)));
    uint32_t id = 0;
    // A link the PLC serves: its Version is answered.
    auto served = [&](CBareLink& link)
    {
        if (!link.Send(QvCommandWriter(uint32_t(QvCommand::Version), ++id, 0).Finish()))
            return false;
        return link.Records(5s, 2).size() == 2; // the acknowledgement and the version
    };
    {
        // One link comes and goes before the first measurement, so that memory the PLC takes once,
        // at its first console, is not charged to the sixty.
        CBareLink warm(port);
        ASSERT_TRUE(served(warm));
    }
    std::this_thread::sleep_for(200ms);
    const size_t before = ResidentBytes(plc.Pid());
    ASSERT_GT(before, 0u);

    // Sixty idle consoles: each costs what a link holds, not the room of the largest record.
    {
        std::vector<std::unique_ptr<CBareLink>> links;
        for (int i = 0; i < 60; ++i)
        {
            links.push_back(std::make_unique<CBareLink>(port));
            ASSERT_TRUE(served(*links.back())) << i;
        }
        const size_t held = ResidentBytes(plc.Pid());
        std::printf("plcsim resident: %.0f kB a link with sixty idle links\n",
                    (double(held) - double(before)) / 60 / 1024);
        // 256 KiB for each of sixty links makes 15 MiB in all, measured while they were all open.
        EXPECT_LT(held, before + 60 * 256 * 1024);
    }
    // Five hundred more opened and dropped, ten rounds of fifty: what they held is given back.
    for (int round = 0; round < 10; ++round)
    {
        std::vector<std::unique_ptr<CBareLink>> links;
        for (int i = 0; i < 50; ++i)
        {
            links.push_back(std::make_unique<CBareLink>(port));
            ASSERT_TRUE(served(*links.back())) << round << "/" << i;
        }
    }
    // A flood past the limit: the PLC serves its 64 and tells every other why before it closes.
    {
        std::vector<std::unique_ptr<CBareLink>> links;
        int refused = 0, serving = 0;
        for (int i = 0; i < 100; ++i)
            links.push_back(std::make_unique<CBareLink>(port));
        std::this_thread::sleep_for(500ms); // the refusals are on their way by then
        for (auto& link : links)
        {
            ASSERT_TRUE(link->Open());
            // These links send nothing, so the PLC has no answer to give them: a record that
            // arrives is a refusal, and silence for 20 ms counts as being served.
            const auto records = link->Records(20ms, 1);
            if (records.empty())
            {
                ++serving;
                continue;
            }
            CQvStatus status;
            tagEMESSAGETYPE type;
            tagEMODE mode;
            int code = 0;
            std::vector<unsigned char> r = records.front();
            const unsigned long n = static_cast<unsigned long>(r.size());
            ASSERT_TRUE(status.Decode(r.data(), n, false, type, mode, code));
            EXPECT_EQ(type, QV_MSG_ALARM);
            EXPECT_EQ(mode, QV_MODE_RAISE);
            EXPECT_EQ(code, 15);
            EXPECT_EQ(status.Message(), "PLC refused the link: 64 consoles are connected already");
            // Called for its effect on the link: it reads on until the close shows in Ended, for
            // two seconds at most.
            link->Records(2s, 1);
            EXPECT_TRUE(link->Ended()) << "a refused link is closed";
            ++refused;
        }
        EXPECT_EQ(serving, 64);
        EXPECT_EQ(refused, 36);
    }
    // The PLC needs a moment to notice the hundred closes; before that, the next link could still
    // be one too many.
    std::this_thread::sleep_for(300ms);
    {
        CBareLink after(port);
        EXPECT_TRUE(served(after)) << "the PLC serves again once the flood has gone";
    }
    const size_t after = ResidentBytes(plc.Pid());
    std::printf("plcsim resident: %.1f MB at the start, %.1f MB after 660 links came and went\n",
                before / 1048576.0, after / 1048576.0);
    // The 16 MiB leave room for memory the allocator keeps, but 660 links that each left 25 KiB
    // behind would come to 16500 KiB and pass the 16384 allowed.
    EXPECT_LT(after, before + 16u * 1024 * 1024);
}
