// The PLC simulator served in this process, driven by the real controller client over loopback.
#include "PlcLinkSupport.h"

#include "netutils/QvCommand.h"
#include "netutils/QvFile.h"
#include "netutils/QvRecord.h"
#include "netutils/QvStreamFramer.h"
#include "plcsim/Reports.h"
#include "plcsim/Server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <future>
#include <map>
#include <set>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace plctest;

namespace
{
constexpr uint32_t Mb = plcsim::MultibeamDevice;

// The PLC server runs on its own thread, which drives io, while the test body drives real clients
// over loopback and reads what reached them from the inboxes. Tests call Start themselves, because
// fault rate, speed and the delay before listening differ between them.
class PlcLink : public ::testing::Test
{
protected:
    // Builds the server, opens its port and only then starts the thread. It returns void because
    // ASSERT_TRUE can only be used in a void function.
    void Start(bool faults = false, double faultRate = 0.03, double rate = 2.0,
               std::chrono::milliseconds beforeListening = 0ms)
    {
        // Process id and test name together keep parallel runs out of one another's folders. The
        // folder is still cleared first, since a process id can come round again.
        root = fs::path(::testing::TempDir()) /
               ("plc-link-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        plcsim::SimConfig config;
        config.dataRoot = root;
        // Alarms are broadcast unasked, and one landing right after an acknowledgement would be
        // taken for the command's answer, which is looked for at the very next index.
        config.alarms = false;
        config.faults = faults;
        config.faultRate = faultRate;
        // PLC time runs this many times faster than the wall clock: at the default 2.0, 500 ms of
        // PLC time pass in 250 ms. Waits in the tests below are chosen for that rate.
        config.rateScale = rate;
        server = std::make_unique<plcsim::CPlcServer>(io, config);
        std::this_thread::sleep_for(beforeListening);
        std::string error;
        // Port 0 lets the system pick a free port, so parallel runs cannot collide; Port() then
        // gives the one to connect to.
        ASSERT_TRUE(server->Listen("127.0.0.1", 0, error)) << error;
        // Started after Listen, because io.run() returns at once when it has no work, and until
        // this point the test thread alone touches the server.
        thread = std::thread([this] { io.run(); });
    }
    // Runs after a failed test as well, so it must cope with a Start that stopped halfway: the
    // server may be null and the thread may never have been started.
    void TearDown() override
    {
        client.Disconnect();
        other.Disconnect();
        if (server)
            asio::post(io, [this] { server->Stop(); });
        io.stop();
        if (thread.joinable())
            thread.join();
        // Only after the join, so that no handler is running on the io thread while the server is
        // destroyed. The folder goes last, once nothing can write to it any more.
        server.reset();
        fs::remove_all(root);
    }
    unsigned Port() const { return server->Port(); }

    // Sends one command and returns the index of its acknowledgement; the status it carries in `status`.
    long Command(const std::function<bool()>& send, uint32_t code, uint32_t& status)
    {
        // Taken before sending, so an acknowledgement of the same code from an earlier command is
        // not mistaken for this one; SetPath, for example, is sent twice in a row below. A timeout
        // gives a negative index and a status of 0xFFFFFFFF, which no test expects.
        const size_t from = inbox.Size();
        EXPECT_TRUE(send()) << "command " << code << " not sent";
        const long ack = inbox.WaitFor(from, [&](const Received& r) { return r.IsAck(code); });
        status = ack >= 0 ? inbox.At(ack).U32(0) : 0xFFFFFFFF;
        return ack;
    }

    // Declared before the server and the thread that use it, so it is destroyed after them.
    asio::io_context io;
    std::unique_ptr<plcsim::CPlcServer> server;
    std::thread thread;
    fs::path root;
    CMarlRemoteClient client, other;
    CInbox inbox, otherInbox;
};

using Check = std::function<bool(const Received&)>;

// Matches a status message by type, code and the start of its text. rfind with position 0 can only
// match at the very beginning, and the default empty prefix accepts whatever text comes. The
// parameters are captured by value because the returned check outlives this call.
Check Message(uint32_t type, int code, const std::string& prefix = "")
{
    return [=](const Received& r) { return r.IsMessage(type, code) && r.Text().rfind(prefix, 0) == 0; };
}
// Matches a data record by type and device, with an optional look into its payload. An empty
// `also` has to be tested before the call, as calling an empty std::function throws.
Check Data(uint32_t type, uint32_t device, const std::function<bool(const Received&)>& also = {})
{
    return [=](const Received& r)
    { return !r.status && r.Type() == type && r.Device() == device && (!also || also(r)); };
}
// A multibeam setting is confirmed by a 7500 record with the setting's number at payload offset 0
// and its value at 576. The tolerance only matters for small values such as 0.0002: around 195 or
// 500 neighbouring floats lie more than 1e-6 apart, so there the match is exact.
Check RemoteControl(uint32_t number, float value)
{
    return Data(7500, Mb,
                [=](const Received& r)
                { return r.U32(0) == number && std::abs(r.F32(576) - value) < 1e-6f; });
}
} // namespace

// Sends the commands one at a time over a single link and checks, for each, the status in its
// acknowledgement and, where one is named, the record that follows directly.
TEST_F(PlcLink, EveryCommandIsAcknowledgedFirstThenAnswered)
{
    Start();
    ASSERT_TRUE(Connect(client, inbox, Port()));
    CMarlRemoteClient& c = client;
    // The statuses expected are 1 for a command carried out, 2 for one refused, such as a pulse
    // file not in the list, 3 for an unknown device and 4 for an alarm code that does not exist.
    struct Case
    {
        const char* name;
        std::function<bool()> send;
        uint32_t code;
        uint32_t status;
        Check answer; // the first record after the acknowledgement; empty: nothing more expected
    };
    // The order of the rows matters, as they share one PLC and its state. The queries see the
    // multibeam's range of 30 m only because they come before SetRange, whose 1000 is clamped to
    // 500, and Status reports 75 m because SetRange set it on 11002 earlier. Insert new rows with
    // that in mind.
    const Case cases[] = {
        {"Version", [&] { return c.Version(); }, 207, 1, Message(0, 0, "3.0625")},
        {"Modules", [&] { return c.Modules(); }, 211, 1, Message(0, 1, "Modules: 6, Module =1,")},
        {"RunList", [&] { return c.RunList(); }, 212, 1, Message(0, 2, "RunList: 5, Sensor =11000,")},
        {"Report", [&] { return c.Report(); }, 215, 1, Message(0, 3, "Logging =0,")},
        {"Health", [&] { return c.Health(); }, 218, 1, Message(0, 6, "Health: 5, 11000, 1")},
        {"GetPulseFiles SSS HF", [&] { return c.GetPulseFiles(11002); }, 110, 1,
         [](const Received& r)
         { return r.IsMessage(0, 4) && r.Device() == 11002 && r.Text().find(".spf") != std::string::npos; }},
        {"GetPulseFiles multibeam", [&] { return c.GetPulseFiles(Mb); }, 110, 2, {}},
        {"QueryCapabilities", [&] { return c.QueryCapabilities(Mb); }, 114, 1,
         Data(7001, Mb, [](const Received& r) { return r.PayloadLength() > 92 && r.Payload()[92] == '<'; })},
        {"QueryParameters", [&] { return c.QueryParameters(Mb); }, 115, 1,
         Data(7000, Mb, [](const Received& r) { return r.F32(54) == 30.0f && r.F32(146) == 1500.0f; })},
        {"QueryRemoteSettings", [&] { return c.QueryRemoteSettings(Mb); }, 116, 1,
         Data(7503, Mb, [](const Received& r) { return r.F32(52) == 30.0f && r.U32(174) == 1; })},
        {"SetRange multibeam (clamped)", [&] { return c.SetRange(Mb, 1000.0f); }, 101, 1,
         RemoteControl(1003, 500.0f)},
        {"MaxPingRate", [&] { return c.MaxPingRate(Mb, 3.0f); }, 106, 1, RemoteControl(1004, 3.0f)},
        {"TxPower (percent to dB)", [&] { return c.TxPower(Mb, 50.0f); }, 102, 1,
         RemoteControl(1005, 195.0f)},
        {"PulseWidth", [&] { return c.PulseWidth(Mb, 0.0002f); }, 104, 1, RemoteControl(1006, 0.0002f)},
        {"PingEnable multibeam", [&] { return c.PingEnable(Mb, false); }, 100, 1, RemoteControl(1007, 0.0f)},
        {"RxGain multibeam", [&] { return c.RxGain(Mb, 30); }, 105, 1, RemoteControl(1008, 30.0f)},
        {"RangeDepthFilters", [&] { return c.RangeDepthFilters(Mb, 1.0f, 90.0f, 0.0f, 80.0f); }, 108, 1,
         Data(7503, Mb, [](const Received& r) { return r.F32(124) == 90.0f && r.F32(132) == 80.0f; })},
        {"BottomDetectFlags", [&] { return c.BottomDetectFlags(Mb, 0x300); }, 109, 1,
         Data(7503, Mb, [](const Received& r) { return r.U32(64) == 0x300; })},
        {"SetRange SSS HF", [&] { return c.SetRange(11002, 75.0f); }, 101, 1, {}},
        {"TxPower SSS LF", [&] { return c.TxPower(11001, 60.0f); }, 102, 1, {}},
        {"PingEnable SBP", [&] { return c.PingEnable(11000, true); }, 100, 1, {}},
        {"RxGain SBP", [&] { return c.RxGain(11000, 64); }, 105, 1, {}},
        {"SetDuration SBP", [&] { return c.SetDuration(11000, 500.0f); }, 107, 1, {}},
        {"SetPulse of its list", [&] { return c.SetPulse(11002, "HF_540kHz_CW_20us.spf"); }, 103, 1, {}},
        {"SetPulse not of its list", [&] { return c.SetPulse(11002, "nope.spf"); }, 103, 2, {}},
        {"Status", [&] { return c.Status(11002); }, 111, 1,
         Message(0, 5, "Device 11002: pinging, range 75 m")},
        {"Reset", [&] { return c.Reset(11001); }, 112, 1, {}},
        {"unknown device", [&] { return c.SetRange(4242, 1.0f); }, 101, 3, {}},
        {"Subscribe unknown device", [&] { return c.Subscribe(4242, 3000); }, 1, 3, {}},
        {"LoggingSetup query", [&] { return c.LoggingSetup(); }, 201, 1,
         Message(0, 5, "LoggingSetup: 200 MB, 0 Records, C:\\DatastoreMarl")},
        {"LoggingSetup", [&] { return c.LoggingSetup(100, 5); }, 202, 1, {}},
        {"SetPath leaving the root", [&] { return c.SetPath("..\\..\\etc"); }, 204, 2,
         Message(0, 3, "Logging =0")},
        {"SetPath", [&] { return c.SetPath("C:\\Survey\\Day1"); }, 204, 1, Message(0, 3, "Logging =0")},
        {"SwitchFileName", [&] { return c.SwitchFileName("line7"); }, 203, 1, Message(0, 3, "Logging =0")},
        {"Alarm disable", [&] { return c.Alarm(3, MARL_ALARM_DISABLE); }, 205, 1, {}},
        {"Alarm of no code", [&] { return c.Alarm(99, MARL_ALARM_ENABLE); }, 205, 4, {}},
        {"ReportAlarms (none active)", [&] { return c.ReportAlarms(); }, 206, 1, {}},
        {"Load", [&] { return c.Load(); }, 208, 1, {}},
        {"Save", [&] { return c.Save(); }, 209, 1, {}},
        {"Verbose", [&] { return c.Verbose(true); }, 210, 1, {}},
        {"Add", [&] { return c.Add(1, 2, 3, "x"); }, 213, 1, {}},
        {"Remove", [&] { return c.Remove(1); }, 214, 1, {}},
        {"Port", [&] { return c.Port(1, 2); }, 216, 1, {}},
    };
    for (const Case& k : cases)
    {
        // Adds the row's name to failures, including those raised inside Command, which otherwise
        // show only a code.
        SCOPED_TRACE(k.name);
        uint32_t status = 0;
        const long ack = Command(k.send, k.code, status);
        // Stops the test here, since without an acknowledgement there is no index to look for the
        // answer behind.
        ASSERT_GE(ack, 0) << "no acknowledgement";
        EXPECT_EQ(status, k.status);
        if (k.answer)
        {
            // Accepts whatever comes next rather than searching for the right answer, so a stray
            // record between acknowledgement and answer fails the check below instead of being
            // skipped.
            const long answer =
                inbox.WaitFor(static_cast<size_t>(ack) + 1, [](const Received&) { return true; });
            ASSERT_EQ(answer, ack + 1) << "nothing after the acknowledgement";
            const Received r = inbox.At(answer);
            EXPECT_TRUE(k.answer(r)) << "answer type " << r.Type() << " device " << r.Device() << " text "
                                     << r.Text();
        }
    }
    // The health check ends with the all-clear, after the report.
    const long passed = inbox.WaitFor(0, Message(1, 0, "System Health Check Passed"));
    // Searches from the start of the inbox, as the all-clear belongs to the Health row and came in
    // among the answers to later rows or before them.
    EXPECT_GE(passed, 0);
    // The console's C: drive stands for the data root, so C:\Survey\Day1 becomes Survey/Day1
    // beneath it. The path with .. was refused and must have left nothing outside.
    EXPECT_TRUE(fs::is_directory(root / "Survey" / "Day1"));
    EXPECT_FALSE(fs::exists(root.parent_path() / "etc" / "DatastoreMarl"));
}

// Both consoles take type 3000, but from different devices, so a PLC that filtered by type alone
// would fail here.
TEST_F(PlcLink, StreamsGoOnlyToTheConsolesSubscribedToThem)
{
    Start();
    ASSERT_TRUE(Connect(client, inbox, Port()));
    ASSERT_TRUE(Connect(other, otherInbox, Port()));
    ASSERT_TRUE(client.Subscribe(11002, 3000));
    ASSERT_TRUE(client.Subscribe(plcsim::VehicleDevice, 3100));
    ASSERT_TRUE(other.Subscribe(11001, 3000));
    ASSERT_TRUE(other.Subscribe(11000, 3001));
    for (uint32_t type : {7000u, 7004u, 7006u, 7011u})
        ASSERT_TRUE(other.Subscribe(Mb, type));
    // The keys are type then device, the reverse of the argument order of Subscribe.
    const std::set<std::pair<uint32_t, uint32_t>> mine = {{3000, 11002}, {3100, plcsim::VehicleDevice}};
    const std::set<std::pair<uint32_t, uint32_t>> theirs = {{3000, 11001}, {3001, 11000}, {7000, Mb},
                                                            {7004, Mb},    {7006, Mb},    {7011, Mb}};
    // Counts data records by type and device. Status messages and acknowledgements are left out
    // because they reach a console without any subscription.
    auto seen = [](CInbox& box)
    {
        std::map<std::pair<uint32_t, uint32_t>, int> n;
        for (const Received& r : box.Snapshot())
            if (!r.status)
                ++n[{r.Type(), r.Device()}];
        return n;
    };
    const auto deadline = std::chrono::steady_clock::now() + 6s;
    auto has = [&](CInbox& box, const std::set<std::pair<uint32_t, uint32_t>>& want)
    {
        const auto n = seen(box);
        // Three records of a stream show that it keeps running and was not sent just once. The
        // count comes first because at() throws on a missing key.
        return std::all_of(want.begin(), want.end(),
                           [&](const auto& k) { return n.count(k) && n.at(k) >= 3; });
    };
    while ((!has(inbox, mine) || !has(otherInbox, theirs)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(has(inbox, mine));
    ASSERT_TRUE(has(otherInbox, theirs));
    // The other half of the test: nothing may have arrived beyond what was asked for.
    for (const auto& [key, count] : seen(inbox))
        EXPECT_TRUE(mine.count(key)) << "unsubscribed stream " << key.first << "/" << key.second;
    for (const auto& [key, count] : seen(otherInbox))
        EXPECT_TRUE(theirs.count(key)) << "unsubscribed stream " << key.first << "/" << key.second;

    // Every streamed record reads back whole at the console's offsets.
    for (const Received& r : inbox.Snapshot())
    {
        if (r.status)
            continue;
        if (r.Type() == 3000)
        {
            QvSideScanPing ping;
            EXPECT_TRUE(QvReadSideScan(r.Payload(), r.PayloadLength(), ping));
            EXPECT_EQ(ping.port.size(), ping.starboard.size());
        }
        else
        {
            // Whatever is not 3000 must be navigation, as 3100 is this console's only other
            // subscription.
            QvNavigation nav;
            EXPECT_TRUE(QvReadNavigation(r.Payload(), r.PayloadLength(), nav));
        }
    }

    // Records and answers share one ordered link: whatever follows the acknowledgement was sent after
    // the PLC took the Unsubscribe.
    uint32_t status = 0;
    const long ack =
        Command([&] { return client.Unsubscribe(11002, 3000); }, uint32_t(QvCommand::Unsubscribe), status);
    ASSERT_GE(ack, 0);
    EXPECT_EQ(status, 1u);
    // Counts from the record behind the acknowledgement, so pings already on their way when
    // Unsubscribe was sent do not count against the PLC.
    auto after = [&](uint32_t type, uint32_t device)
    {
        const auto all = inbox.Snapshot();
        return std::count_if(all.begin() + ack + 1, all.end(),
                             [&](const Received& r)
                             { return !r.status && r.Type() == type && r.Device() == device; });
    };
    // Waiting for five navigation records gives the side-scan time to show itself if it were still
    // running; without that wait, a count of zero would prove little.
    const auto navDeadline = std::chrono::steady_clock::now() + 10s;
    while (after(3100, plcsim::VehicleDevice) < 5 && std::chrono::steady_clock::now() < navDeadline)
        std::this_thread::sleep_for(20ms);
    EXPECT_GE(after(3100, plcsim::VehicleDevice), 5) << "the other stream stopped too";
    EXPECT_EQ(after(3000, 11002), 0) << "stream goes on after Unsubscribe";
}

// Nothing is subscribed here, so the types found in the files also show that the logger records
// the streams whether or not a console listens to them.
TEST_F(PlcLink, LoggingWritesTheStreamsIntoTheRecordFolder)
{
    Start();
    ASSERT_TRUE(Connect(client, inbox, Port()));
    ASSERT_TRUE(client.SetPath("\\Data\\Run7\\"));
    // Cuts files at 1 MB, the smallest size in whole megabytes, so that a second file appears
    // within seconds.
    ASSERT_TRUE(client.LoggingSetup(1, 0));
    size_t from = inbox.Size();
    ASSERT_TRUE(client.Logging(true));
    const long on = inbox.WaitFor(from, Message(0, 3, "Logging =1,C:\\Data\\Run7\\marl_"));
    ASSERT_GE(on, 0);
    // About a second and a half of every stream at twice the speed passes 1 MB and makes the logger
    // cut the file; a loaded machine may take longer.
    auto filesIn = [](const fs::path& dir)
    {
        // The logger is making files while this counts, so errors are taken through ec and do not
        // throw; a folder that cannot be read yet counts as 0 files.
        std::error_code ec;
        size_t n = 0;
        for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator();
             it.increment(ec))
            ++n;
        return n;
    };
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    std::this_thread::sleep_for(1500ms);
    while (filesIn(root / "Data" / "Run7") < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    from = inbox.Size();
    ASSERT_TRUE(client.Logging(false));
    // The files are read only after the PLC has reported logging off, so the last one is no longer
    // growing.
    ASSERT_GE(inbox.WaitFor(from, Message(0, 3, "Logging =0,C:\\Data\\Run7\\marl_")), 0);

    std::set<uint32_t> types;
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(root / "Data" / "Run7"))
    {
        ++files;
        // A file of exactly 1048576 bytes still passes: the limit may be reached but not exceeded.
        EXPECT_LE(fs::file_size(e.path()), 1024u * 1024u);
        CQvFile f;
        ASSERT_TRUE(f.Open(e.path().c_str(), QV_FILE_READ));
        std::vector<unsigned char> buffer(QV_MAX_RECORD);
        unsigned long size = 0;
        const unsigned long max = QV_MAX_RECORD;
        while (f.Read(buffer.data(), size, max, false, nullptr))
            types.insert(QvGetU32(&buffer[32]));
        // Read returns false at the end of the file and on a record it cannot read alike; the stop
        // reason tells the two apart.
        EXPECT_EQ(f.StopReason(), CQvFile::Stop::End) << e.path();
    }
    EXPECT_GE(files, 2u) << "the logger never cut the file at 1 MB";
    for (uint32_t t : {3000u, 3001u, 3100u, 7000u, 7004u, 7006u, 7011u})
        EXPECT_TRUE(types.count(t)) << t;
}

TEST_F(PlcLink, AutoHealthCheckReportsPeriodically)
{
    Start();
    ASSERT_TRUE(Connect(client, inbox, Port()));
    ASSERT_TRUE(client.AutoHealthCheck(true, 500));
    // At twice the speed, 500 ms of PLC time pass in a quarter second.
    const long first = inbox.WaitFor(0, Message(1, 0, "System Health Check Passed"));
    ASSERT_GE(first, 0);
    // Searching from just past the first report is what shows repetition; from 0 the same message
    // would be found again.
    ASSERT_GE(inbox.WaitFor(first + 1, Message(1, 0, "System Health Check Passed")), 0);
    // A check already on its way may still come before the acknowledgement; none after it.
    uint32_t status = 0;
    const long off = Command([&] { return client.AutoHealthCheck(false, 500); },
                             uint32_t(QvCommand::AutoHealthCheck), status);
    ASSERT_GE(off, 0);
    // At twice the speed this is 1600 ms of PLC time, enough for three more checks of 500 ms if
    // they had not stopped.
    std::this_thread::sleep_for(800ms);
    // The waiting is already done, so 10 ms suffice to look through what has arrived. A negative
    // index means no check came after the acknowledgement.
    EXPECT_LT(inbox.WaitFor(size_t(off) + 1, Message(1, 0), 10ms), 0)
        << "checks go on after they were switched off";
}

TEST_F(PlcLink, ShutdownSaysSoThenClosesTheLink)
{
    Start();
    ASSERT_TRUE(Connect(client, inbox, Port()));
    ASSERT_TRUE(Connect(other, otherInbox, Port()));
    // Both links taken up by the PLC before the shutdown.
    ASSERT_TRUE(other.Version());
    // A TCP connection can be complete before the server has accepted it; an answer to Version
    // proves that the PLC is serving this console.
    ASSERT_GE(otherInbox.WaitFor(0, Message(0, 0)), 0);
    ASSERT_TRUE(client.Shutdown(1));
    ASSERT_GE(inbox.WaitFor(0, Message(0, 7, "PLC Shutting Down")), 0);
    ASSERT_GE(otherInbox.WaitFor(0, Message(0, 7, "PLC Shutting Down")), 0);
    // The loss of the link appears in the inbox as an acknowledgement with status 0, a value that
    // no command in these tests is answered with.
    const long lost =
        inbox.WaitFor(0, [](const Received& r) { return r.status && r.Type() == 11000 && r.U32(0) == 0; });
    ASSERT_GE(lost, 0) << "no link-loss acknowledgement after the shutdown";
    EXPECT_FALSE(client.Health());
    EXPECT_EQ(client.GetLastError(), MARL_LINK_LOST);
    // The PLC comes back up at once: a console can connect again.
    client.Disconnect();
    // A fresh inbox, so that records from before the shutdown cannot satisfy the wait below.
    CInbox again;
    ASSERT_TRUE(Connect(client, again, Port()));
    ASSERT_TRUE(client.Version());
    EXPECT_GE(again.WaitFor(0, Message(0, 0, "3.0625")), 0);
}

TEST_F(PlcLink, DamagedStreamIsCutDownToSoundRecordsAndGoesOn)
{
    // A quarter, well above the default 0.03, so that three seconds of streams hold plenty of
    // damage.
    Start(true, 0.25);
    ASSERT_TRUE(Connect(client, inbox, Port()));
    for (auto [device, type] :
         std::initializer_list<std::pair<int, unsigned long>>{{11002, 3000},
                                                              {11001, 3000},
                                                              {11000, 3001},
                                                              {static_cast<int>(plcsim::VehicleDevice), 3100},
                                                              {static_cast<int>(Mb), 7000},
                                                              {static_cast<int>(Mb), 7004},
                                                              {static_cast<int>(Mb), 7006},
                                                              {static_cast<int>(Mb), 7011}})
        ASSERT_TRUE(client.Subscribe(device, type));
    std::this_thread::sleep_for(3s);
    // The link survived the damage: commands still go through and are answered.
    const size_t from = inbox.Size();
    ASSERT_TRUE(client.Version());
    ASSERT_GE(inbox.WaitFor(from, Message(0, 0, "3.0625")), 0);

    size_t data = 0, lies = 0;
    CQvProtocol codec;
    for (Received& r : inbox.Snapshot())
    {
        if (r.status)
            continue;
        ++data;
        tagRECORDHEADERQVVERSION4* h;
        unsigned char* p;
        unsigned long n;
        const unsigned long length = static_cast<unsigned long>(r.bytes.size());
        // Damage to the frame itself must have been dropped on the way, so whatever reached the
        // inbox has to decode.
        ASSERT_TRUE(codec.DecodeRecord(r.bytes.data(), length, false, h, p, n))
            << "a broken frame reached the console";
        // Payloads whose own counts lie arrive sealed; the readers refuse them without reading past them.
        if (r.Type() == 3000)
        {
            QvSideScanPing ping;
            // Adds one for a ping the reader refuses. Records of the 7000 types count as data but
            // are not put to a reader, so they never add to the lies.
            lies += !QvReadSideScan(p, n, ping);
        }
        else if (r.Type() == 3001)
        {
            QvSubBottomPing ping;
            lies += !QvReadSubBottom(p, n, ping);
        }
        else if (r.Type() == 3100)
        {
            QvNavigation nav;
            lies += !QvReadNavigation(p, n, nav);
        }
    }
    EXPECT_GT(data, 100u);
    EXPECT_GT(lies, 0u) << "no payload faults arrived";
    EXPECT_LT(lies, data);
}

TEST_F(PlcLink, AConsoleStillBeingAcceptedAtTheShutdownIsToldAndClosedToo)
{
    Start();
    ASSERT_TRUE(Connect(client, inbox, Port()));
    ASSERT_TRUE(client.Version());
    ASSERT_GE(inbox.WaitFor(0, Message(0, 0)), 0);
    // Hold the PLC's thread: the shutdown waits in its socket and the next console's connection, complete
    // on the wire, waits to be accepted when it goes on.
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    // Blocks the only thread that runs io, so no handler of the PLC runs until release is set.
    // Should an ASSERT leave the test early, destroying the promise also ends the wait, and
    // TearDown can still join the thread.
    asio::post(io, [gate] { gate.wait(); });
    ASSERT_TRUE(client.Shutdown(1));
    std::this_thread::sleep_for(100ms);
    // Succeeds although the PLC is held, because the system completes connections to a listening
    // socket before the program accepts them.
    ASSERT_TRUE(Connect(other, otherInbox, Port()));
    std::this_thread::sleep_for(100ms);
    release.set_value();
    EXPECT_GE(inbox.WaitFor(0, Message(0, 7, "PLC Shutting Down")), 0);
    EXPECT_GE(otherInbox.WaitFor(0, Message(0, 7, "PLC Shutting Down")), 0)
        << "the console being accepted was not told";
    const auto lostLink = [](const Received& r) { return r.status && r.Type() == 11000 && r.U32(0) == 0; };
    EXPECT_GE(otherInbox.WaitFor(0, lostLink), 0) << "the console being accepted goes on being served";
    ASSERT_GT(otherInbox.Size(), 0u);
    const Received first = otherInbox.At(0);
    EXPECT_TRUE(first.IsMessage(0, 7)) << "it was served before it was told";
    // Offset 16 holds the sequence number, which starts at 1 on each console's link; a 1 here
    // rules out that anything was sent before the notice.
    EXPECT_EQ(QvGetU32(&first.bytes[16]), 1u) << "the notice is the first record on its link";

    // Afterwards the PLC takes new consoles as one that has restarted.
    CMarlRemoteClient third;
    CInbox thirdInbox;
    ASSERT_TRUE(Connect(third, thirdInbox, Port()));
    ASSERT_TRUE(third.Version());
    EXPECT_GE(thirdInbox.WaitFor(0, Message(0, 0, "3.0625")), 0);
    // TearDown does not know this client. It is disconnected here while its inbox still exists,
    // since locals are destroyed in reverse order and the inbox would go first.
    third.Disconnect();
}

// A clock started when the server was made would lag by the 400 ms of delay, forty times the 10 ms
// allowed below.
TEST_F(PlcLink, AtRateOneTheClockIsUtcFromTheMomentItListens)
{
    // Made a while before it listens, as a program that loads its scene first.
    Start(false, 0.03, 1.0, 400ms);
    ASSERT_TRUE(Connect(client, inbox, Port()));
    auto utc = []
    {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
    };
    for (int i = 0; i < 3; ++i)
    {
        const size_t from = inbox.Size();
        const double before = utc();
        ASSERT_TRUE(client.Version());
        const long answer = inbox.WaitFor(from, Message(0, 0));
        const double after = utc();
        ASSERT_GE(answer, 0);
        const Received r = inbox.At(static_cast<size_t>(answer));
        std::tm tm{};
        // tm counts years from 1900 and its month stays 0, January. Day 60 thus becomes 60
        // January, which timegm turns into 1 March in a common year.
        tm.tm_year = QvGetU16(&r.bytes[20]) - 1900;
        tm.tm_mday = QvGetU16(&r.bytes[22]); // day of the year; timegm carries it into the months
        tm.tm_hour = r.bytes[28];
        tm.tm_min = r.bytes[29];
        // The seconds are added afterwards because tm holds only whole ones; tm_sec stays 0 so
        // that they are not counted twice.
        const double stamped = static_cast<double>(timegm(&tm)) + QvGetF32(&r.bytes[24]);
        // The stamp is taken between the two readings; a few milliseconds cover its float seconds.
        EXPECT_GE(stamped, before - 0.01) << "the PLC clock runs " << before - stamped << " s behind UTC";
        EXPECT_LE(stamped, after + 0.01);
    }
}

namespace
{
// A link of bare bytes, for what the client library never sends.
class CRawLink
{
public:
    bool Connect(unsigned port)
    {
        asio::error_code ec;
        m_socket.connect({asio::ip::make_address("127.0.0.1"), static_cast<uint16_t>(port)}, ec);
        return !ec;
    }
    void Send(const std::vector<unsigned char>& bytes) { asio::write(m_socket, asio::buffer(bytes)); }
    // The ids of the acknowledgements that arrive within the time given.
    std::vector<uint32_t> Acks(std::chrono::milliseconds within)
    {
        std::vector<uint32_t> ids;
        const auto until = std::chrono::steady_clock::now() + within;
        // A blocking read could wait past the deadline when nothing arrives.
        m_socket.non_blocking(true);
        while (std::chrono::steady_clock::now() < until)
        {
            asio::error_code ec;
            unsigned char* area = m_framer.WriteArea(65536);
            const size_t n = m_socket.read_some(asio::buffer(area, 65536), ec);
            if (ec == asio::error::would_block)
            {
                std::this_thread::sleep_for(5ms);
                continue;
            }
            if (ec)
                break;
            // Tells the framer how many of the 65536 bytes offered were really filled. A record
            // cut by the read stays in the framer, which is a member, until the rest comes, even
            // in a later call.
            m_framer.Commit(n);
            const unsigned char* record;
            size_t length;
            while (m_framer.Next(record, length))
                if (QvGetU32(record + 32) == 11000)
                    ids.push_back(QvGetU32(record + QV_HEADER_SIZE + 4));
        }
        return ids;
    }

private:
    // Never run, as the link uses synchronous calls only. It must come before the socket that is
    // built on it.
    asio::io_context m_io;
    asio::ip::tcp::socket m_socket{m_io};
    CQvStreamFramer m_framer;
};
} // namespace

TEST_F(PlcLink, ALyingLengthDelaysTheCommandsInsideItAndLosesNoneAfterIt)
{
    Start();
    CRawLink link;
    ASSERT_TRUE(link.Connect(Port()));
    auto version = [](uint32_t id) { return QvCommandWriter(uint32_t(QvCommand::Version), id, 0).Finish(); };
    // A command whose length claims far more than comes, with a sound one inside the claim.
    std::vector<unsigned char> lie = version(1);
    // The payload length is worked out from the claimed total, so that the two fields agree with
    // each other and only the missing bytes betray the lie.
    const uint32_t claimed = 100000, payload = claimed - QV_MIN_RECORD;
    std::memcpy(&lie[8], &claimed, 4); // little-endian, as the machine
    std::memcpy(&lie[12], &payload, 4);
    const std::vector<unsigned char> inside = version(2);
    lie.insert(lie.end(), inside.begin(), inside.end());
    link.Send(lie);
    // Command 1 must get no acknowledgement. The long wait leaves the PLC time to give up on the
    // claimed 100000 bytes and find command 2 among those it holds.
    EXPECT_EQ(link.Acks(1500ms), std::vector<uint32_t>{2}) << "the command inside the lie";
    // The link goes on: the next commands are answered as they come.
    for (uint32_t id = 3; id <= 5; ++id)
    {
        // Only 300 ms now, a fifth of the wait above: once the lie is dealt with, later commands
        // must not be held up.
        link.Send(version(id));
        EXPECT_EQ(link.Acks(300ms), std::vector<uint32_t>{id});
    }
}
