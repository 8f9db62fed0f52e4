// The controller client against a small in-test server on loopback.
#include "remotemarl/MarlRemoteClient.h"
#include "netutils/QvCommand.h"
#include "netutils/QvRecord.h"
#include "netutils/QvStreamFramer.h"

#include <gtest/gtest.h>

#include <asio.hpp>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using asio::ip::tcp;

namespace
{
// What the two callbacks received, and on which thread.
struct Inbox
{
    // Guards the three vectors below: the client's thread fills them while the test's thread reads
    // them.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::vector<unsigned char>> status;
    std::vector<std::vector<unsigned char>> data;
    std::vector<std::thread::id> threads;

    // The client takes a plain function pointer and a context, so the Inbox passed to Connect
    // comes back here as an untyped pointer.
    static void OnStatus(void* context, unsigned char* bytes, unsigned long length)
    {
        static_cast<Inbox*>(context)->Add(true, bytes, length);
    }
    static void OnData(void* context, unsigned char* bytes, unsigned long length)
    {
        static_cast<Inbox*>(context)->Add(false, bytes, length);
    }
    void Add(bool isStatus, unsigned char* bytes, unsigned long length)
    {
        // The bytes are copied into a vector of their own, so tests can compare them after the
        // callback has returned.
        std::lock_guard<std::mutex> lock(mutex);
        (isStatus ? status : data).emplace_back(bytes, bytes + length);
        threads.push_back(std::this_thread::get_id());
        changed.notify_all();
    }
    // Waits until at least this many records have come since the Inbox was made, and returns false
    // on timeout. Surplus records do not make it fail, which is why tests check the exact sizes
    // afterwards.
    bool WaitFor(size_t statusCount, size_t dataCount, std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, timeout,
                                [&] { return status.size() >= statusCount && data.size() >= dataCount; });
    }
    size_t Total()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return status.size() + data.size();
    }
};

// One listening socket on a free loopback port and the one connection it accepts.
class TestServer
{
public:
    // Port 0 lets the system choose a free port, which Port() then reports. The acceptor is
    // listening once it is constructed, so a client can connect before Accept is called.
    TestServer() : m_acceptor(m_io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)), m_peer(m_io) {}

    unsigned int Port() const { return m_acceptor.local_endpoint().port(); }

    void Accept()
    {
        m_acceptor.accept(m_peer);
        // Makes a blocked recv give up after 200 ms, so that Receive gets back to its deadline
        // check even when the client sends nothing.
        timeval tv{0, 200000};
        setsockopt(m_peer.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }

    void Send(const std::vector<unsigned char>& bytes) { asio::write(m_peer, asio::buffer(bytes)); }

    // Whole records received, until count have come or timeout passes.
    std::vector<std::vector<unsigned char>> Receive(size_t count, std::chrono::milliseconds timeout = 10000ms)
    {
        std::vector<std::vector<unsigned char>> out;
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (out.size() < count && std::chrono::steady_clock::now() < end)
        {
            unsigned char* area = m_framer.WriteArea(65536);
            const ssize_t n = ::recv(m_peer.native_handle(), area, 65536, 0);
            // Zero means the client has closed its side and no more can come. A negative result,
            // such as the 200 ms timeout, just goes round the loop again.
            if (n == 0)
                break;
            if (n > 0)
                m_framer.Commit(size_t(n));
            const unsigned char* record = nullptr;
            size_t length = 0;
            // One read may hold several records or only part of one. The framer is a member, so a
            // partial record is kept for the next read or the next Receive call. All complete
            // records are taken out, so the result can hold more than count.
            while (m_framer.Next(record, length))
                out.emplace_back(record, record + length);
        }
        return out;
    }

    void ClosePeer()
    {
        // The overloads with an error code do not throw, so closing a connection the client has
        // already dropped does no harm.
        std::error_code ignored;
        m_peer.shutdown(tcp::socket::shutdown_both, ignored);
        m_peer.close(ignored);
    }

private:
    asio::io_context m_io;
    tcp::acceptor m_acceptor;
    tcp::socket m_peer;
    CQvStreamFramer m_framer;
};

// The order of the members matters: they are destroyed in reverse, so the client goes first, while
// the Inbox its callbacks point to and the server still exist.
struct Connected
{
    Inbox inbox;
    TestServer server;
    CMarlRemoteClient client;

    bool Connect()
    {
        // The client connects first and the server accepts after that, all on one thread. This
        // works because the system completes the handshake for a listening socket before accept is
        // called.
        if (!client.Connect(&Inbox::OnStatus, &inbox, &Inbox::OnData, &inbox, "127.0.0.1", server.Port()))
            return false;
        server.Accept();
        return true;
    }
};

// Writes each value as four bytes, lowest first, whatever the byte order of the machine: 0x300
// becomes 00 03 00 00.
std::vector<unsigned char> Le32(std::initializer_list<uint32_t> values)
{
    std::vector<unsigned char> out;
    for (uint32_t v : values)
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    return out;
}

// Gives the bit pattern of a float, since commands carry floats as raw 32-bit words: 1.0f is
// 0x3F800000.
uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Text goes out as a 32-bit length and then the characters, with no terminator or padding:
// "run2.sqv" is 08 00 00 00 and eight bytes.
std::vector<unsigned char> TextArg(const std::string& s)
{
    auto out = Le32({uint32_t(s.size())});
    out.insert(out.end(), s.begin(), s.end());
    return out;
}

std::vector<unsigned char> Cat(std::vector<unsigned char> a, const std::vector<unsigned char>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}
} // namespace

TEST(MarlRemoteClient, DeliversRecordsToTheRightCallbackOnItsOwnThread)
{
    Connected c;
    ASSERT_TRUE(c.Connect());

    QvSideScanPing ping;
    ping.port.assign(2000, 7);
    ping.starboard.assign(2000, 9);
    const auto status = QvBuildStatus(0, {}, 0, 0, 0, "3.0201");
    const auto ack = QvBuildAcknowledge(0, {}, 1, 1, 207);
    const auto sidescan = QvBuildSideScan(11002, {}, ping);
    const auto nav = QvBuildNavigation(5000, {}, QvNavigation{});
    const auto command = QvCommandWriter(1, 1, 0).Finish(); // not meant for a console: dropped

    std::vector<unsigned char> stream = status;
    const char junk[] = "line noise";
    // sizeof counts the terminating zero too, so 11 bytes of junk lie between two records and the
    // client has to find the next start by itself.
    stream.insert(stream.end(), junk, junk + sizeof junk);
    for (const auto* r : {&sidescan, &command, &ack, &nav})
        stream.insert(stream.end(), r->begin(), r->end());
    // In two writes, the second starting mid-record.
    const size_t half = status.size() + sizeof junk + 1000;
    // The first write ends 1000 bytes into the side scan ping. The pause after it makes it likely
    // that the client reads the two parts separately and has to join them.
    c.server.Send({stream.begin(), stream.begin() + long(half)});
    std::this_thread::sleep_for(20ms);
    c.server.Send({stream.begin() + long(half), stream.end()});

    ASSERT_TRUE(c.inbox.WaitFor(2, 2, 10000ms));
    // Gives a record that should have been dropped, such as the command, time to show up before
    // the exact counts are checked.
    std::this_thread::sleep_for(50ms);
    std::lock_guard<std::mutex> lock(c.inbox.mutex);
    ASSERT_EQ(c.inbox.status.size(), 2u);
    // The whole record is compared, header included, so the callbacks must receive the bytes just
    // as they were sent.
    EXPECT_EQ(c.inbox.status[0], status);
    EXPECT_EQ(c.inbox.status[1], ack);
    ASSERT_EQ(c.inbox.data.size(), 2u);
    EXPECT_EQ(c.inbox.data[0], sidescan);
    EXPECT_EQ(c.inbox.data[1], nav);
    for (auto id : c.inbox.threads)
        EXPECT_NE(id, std::this_thread::get_id());
}

TEST(MarlRemoteClient, ARecordHoldingAWholeRecordArrivesWholeAndALyingLengthOnlyDelays)
{
    Connected c;
    ASSERT_TRUE(c.Connect());

    // An 80 KB ping whose samples hold a valid 1 KB ping, sent in two writes so the inner one is all
    // there while the outer is still coming.
    QvSideScanPing small;
    small.port.assign(230, 7);
    small.starboard.assign(230, 9);
    const auto inner = QvBuildSideScan(11002, {}, small, 5);
    QvSideScanPing big;
    big.port.assign(20000, 1000);
    big.starboard.assign(20000, 2000);
    // The inner ping starts 300 samples into the port channel, so it lies wholly within the first
    // 30000 bytes. A client that searched for the next start while waiting would find it and show
    // it as a ping of its own.
    std::memcpy(big.port.data() + 300, inner.data(), inner.size());
    const auto outer = QvBuildSideScan(11002, {}, big, 6);
    c.server.Send({outer.begin(), outer.begin() + 30000});
    std::this_thread::sleep_for(50ms);
    c.server.Send({outer.begin() + 30000, outer.end()});

    // Then a header claiming a megabyte that never comes, and sound records behind it; the link goes quiet.
    auto liar = QvBuildStatus(0, {}, 0, 0, 5, "lies");
    // The false length is 1048576. The payload length is set to match, 1048524, because 52 bytes
    // of a record are not payload: 48 of header and 4 at the end. The two fields thus agree and
    // only the missing bytes give the lie away.
    const uint32_t claimed = 1 << 20;
    std::memcpy(&liar[8], &claimed, 4);
    const uint32_t payload = claimed - 52;
    std::memcpy(&liar[12], &payload, 4);
    const auto ack = QvBuildAcknowledge(0, {}, 1, 9, 207);
    const auto nav = QvBuildNavigation(11004, {}, QvNavigation{});
    // Just the 48 header bytes are sent, so the acknowledgement and the navigation record stand
    // where the claimed payload should be. The client must go back to them once nothing more
    // arrives.
    c.server.Send(Cat(Cat({liar.begin(), liar.begin() + 48}, ack), nav));

    ASSERT_TRUE(c.inbox.WaitFor(1, 2, 10000ms)) << "the records behind the lie never came";
    std::this_thread::sleep_for(50ms);
    std::lock_guard<std::mutex> lock(c.inbox.mutex);
    ASSERT_EQ(c.inbox.data.size(), 2u);
    EXPECT_EQ(c.inbox.data[0], outer) << "the outer ping was lost or the inner one shown";
    EXPECT_EQ(c.inbox.data[1], nav);
    ASSERT_EQ(c.inbox.status.size(), 1u);
    EXPECT_EQ(c.inbox.status[0], ack);
}

// The peer closes while a lying header still waits for its bytes: the records behind it come before the loss.
TEST(MarlRemoteClient, RecordsBehindALyingLengthComeBeforeTheLossWhenThePeerCloses)
{
    Connected c;
    ASSERT_TRUE(c.Connect());
    auto liar = QvBuildStatus(0, {}, 0, 0, 5, "lies");
    const uint32_t claimed = 1 << 20;
    std::memcpy(&liar[8], &claimed, 4);
    const uint32_t payload = claimed - 52;
    std::memcpy(&liar[12], &payload, 4);
    const auto nav = QvBuildNavigation(11004, {}, QvNavigation{});
    c.server.Send(Cat({liar.begin(), liar.begin() + 48}, nav));
    // Closing at once leaves the client with buffered bytes and an ended stream together, so it
    // has to search what it holds before it gives up the link.
    c.server.ClosePeer();

    // The one data record is the navigation record, and the one status record is the loss report,
    // with status 0.
    ASSERT_TRUE(c.inbox.WaitFor(1, 1, 8000ms)) << "the record behind the lie or the loss never came";
    std::lock_guard<std::mutex> lock(c.inbox.mutex);
    ASSERT_EQ(c.inbox.data.size(), 1u);
    EXPECT_EQ(c.inbox.data[0], nav);
    ASSERT_EQ(c.inbox.status.size(), 1u);
    EXPECT_EQ(QvGetU32(&c.inbox.status[0][48]), 0u) << "the loss comes last";
}

TEST(MarlRemoteClient, EveryOperationSendsItsCommandRecord)
{
    Connected c;
    ASSERT_TRUE(c.Connect());
    CMarlRemoteClient& m = c.client;

    // Pairs a call with the record it must produce: command code, device and the argument bytes.
    // Operations that address no device are expected to send 0 there.
    struct Case
    {
        const char* name;
        std::function<bool()> call;
        QvCommand code;
        uint32_t device;
        // Holds the bytes between the command id and the last four bytes of the record. Booleans
        // travel as a 32-bit 0 or 1, and a negative number in two's complement, so -3 is FD FF FF
        // FF.
        std::vector<unsigned char> args;
    };
    const Case cases[] = {
        {"Subscribe", [&] { return m.Subscribe(11002, 3000); }, QvCommand::Subscribe, 11002, Le32({3000})},
        {"Unsubscribe", [&] { return m.Unsubscribe(9000, 7006); }, QvCommand::Unsubscribe, 9000,
         Le32({7006})},
        {"PingEnable", [&] { return m.PingEnable(9000, true); }, QvCommand::PingEnable, 9000, Le32({1})},
        {"SetRange", [&] { return m.SetRange(11001, 75.5f); }, QvCommand::SetRange, 11001,
         Le32({Bits(75.5f)})},
        {"TxPower", [&] { return m.TxPower(9000, 200.0f); }, QvCommand::TxPower, 9000, Le32({Bits(200.0f)})},
        {"SetPulse", [&] { return m.SetPulse(11000, "chirp_2-12k.spf"); }, QvCommand::SetPulse, 11000,
         TextArg("chirp_2-12k.spf")},
        {"PulseWidth", [&] { return m.PulseWidth(9000, 1e-4f); }, QvCommand::PulseWidth, 9000,
         Le32({Bits(1e-4f)})},
        {"RxGain", [&] { return m.RxGain(11000, -3); }, QvCommand::RxGain, 11000, Le32({uint32_t(-3)})},
        {"MaxPingRate", [&] { return m.MaxPingRate(9000, 20.0f); }, QvCommand::MaxPingRate, 9000,
         Le32({Bits(20.0f)})},
        {"SetDuration", [&] { return m.SetDuration(11000, 0.25f); }, QvCommand::SetDuration, 11000,
         Le32({Bits(0.25f)})},
        {"RangeDepthFilters", [&] { return m.RangeDepthFilters(9000, 1.0f, 2.0f, 3.0f, 4.0f); },
         QvCommand::RangeDepthFilters, 9000, Le32({Bits(1.0f), Bits(2.0f), Bits(3.0f), Bits(4.0f)})},
        {"BottomDetectFlags", [&] { return m.BottomDetectFlags(9000, 0x300); }, QvCommand::BottomDetectFlags,
         9000, Le32({0x300})},
        {"GetPulseFiles", [&] { return m.GetPulseFiles(11002); }, QvCommand::GetPulseFiles, 11002, {}},
        {"Status", [&] { return m.Status(11001); }, QvCommand::Status, 11001, {}},
        {"Reset", [&] { return m.Reset(11001); }, QvCommand::Reset, 11001, {}},
        {"Shutdown", [&] { return m.Shutdown(2); }, QvCommand::Shutdown, 2, {}},
        {"QueryCapabilities",
         [&] { return m.QueryCapabilities(9000); },
         QvCommand::QueryCapabilities,
         9000,
         {}},
        {"QueryParameters", [&] { return m.QueryParameters(9000); }, QvCommand::QueryParameters, 9000, {}},
        {"QueryRemoteSettings",
         [&] { return m.QueryRemoteSettings(9000); },
         QvCommand::QueryRemoteSettings,
         9000,
         {}},
        {"Logging", [&] { return m.Logging(false); }, QvCommand::Logging, 0, Le32({0})},
        {"LoggingSetup query", [&] { return m.LoggingSetup(); }, QvCommand::LoggingSetupQuery, 0, {}},
        {"LoggingSetup", [&] { return m.LoggingSetup(100, 5); }, QvCommand::LoggingSetup, 0, Le32({100, 5})},
        {"SwitchFileName", [&] { return m.SwitchFileName("run2.sqv"); }, QvCommand::SwitchFileName, 0,
         TextArg("run2.sqv")},
        {"SetPath", [&] { return m.SetPath("survey/line 4"); }, QvCommand::SetPath, 0,
         TextArg("survey/line 4")},
        {"Alarm", [&] { return m.Alarm(4, MARL_ALARM_ENABLE); }, QvCommand::Alarm, 0, Le32({4, 1})},
        {"ReportAlarms", [&] { return m.ReportAlarms(); }, QvCommand::ReportAlarms, 0, {}},
        {"Version", [&] { return m.Version(); }, QvCommand::Version, 0, {}},
        {"Load", [&] { return m.Load(); }, QvCommand::Load, 0, {}},
        {"Save", [&] { return m.Save(); }, QvCommand::Save, 0, {}},
        {"Verbose", [&] { return m.Verbose(true); }, QvCommand::Verbose, 0, Le32({1})},
        {"Modules", [&] { return m.Modules(); }, QvCommand::Modules, 0, {}},
        {"RunList", [&] { return m.RunList(); }, QvCommand::RunList, 0, {}},
        {"Add", [&] { return m.Add(1, 2, 3, "Extra"); }, QvCommand::Add, 0,
         Cat(Le32({1, 2, 3}), TextArg("Extra"))},
        {"Remove", [&] { return m.Remove(6); }, QvCommand::Remove, 0, Le32({6})},
        {"Report", [&] { return m.Report(); }, QvCommand::Report, 0, {}},
        {"Port", [&] { return m.Port(3, 6511); }, QvCommand::Port, 0, Le32({3, 6511})},
        {"AutoHealthCheck", [&] { return m.AutoHealthCheck(true, 10000); }, QvCommand::AutoHealthCheck, 0,
         Le32({1, 10000})},
        {"Health", [&] { return m.Health(); }, QvCommand::Health, 0, {}},
    };
    // The calls are made before the server reads anything, so a true result cannot depend on an
    // answer from the other side.
    for (const Case& k : cases)
        EXPECT_TRUE(k.call()) << k.name;

    const auto got = c.server.Receive(std::size(cases));
    ASSERT_EQ(got.size(), std::size(cases));
    // Starts at 0, so the first id must be at least 1 and each later one higher than the one
    // before, also across different commands.
    uint32_t lastId = 0;
    for (size_t i = 0; i < got.size(); ++i)
    {
        const Case& k = cases[i];
        const auto& r = got[i];
        EXPECT_EQ(QvGetU32(&r[32]), 20000u) << k.name;
        EXPECT_EQ(QvGetU32(&r[36]), k.device) << k.name;
        // The smallest command is 60 bytes: 48 of header, 4 of code, 4 of id and 4 at the end. The
        // check has to stop the test, because for a shorter record the argument range below would
        // end before it begins.
        ASSERT_GE(r.size(), 52u + 8) << k.name;
        EXPECT_EQ(QvGetU32(&r[48]), uint32_t(k.code)) << k.name;
        const uint32_t id = QvGetU32(&r[52]);
        EXPECT_GT(id, lastId) << k.name;
        lastId = id;
        const std::vector<unsigned char> args(r.begin() + 56, r.end() - 4);
        EXPECT_EQ(args, k.args) << k.name;
    }
    EXPECT_EQ(m.GetLastError(), MARL_OK);
}

TEST(MarlRemoteClient, CommandsFromTwoThreadsArriveWhole)
{
    Connected c;
    ASSERT_TRUE(c.Connect());
    auto sender = [&]
    {
        // The lengths run from 500 to 799, so if the bytes of two commands were mixed, a length
        // would no longer match its record and the framer could not return all 600.
        for (int i = 0; i < 300; ++i)
            EXPECT_TRUE(c.client.SetPath(std::string(500 + i, 'x').c_str()));
    };
    std::thread a(sender), b(sender);
    a.join();
    b.join();
    const auto got = c.server.Receive(600);
    ASSERT_EQ(got.size(), 600u);
    std::vector<uint32_t> ids;
    for (const auto& r : got)
        ids.push_back(QvGetU32(&r[52]));
    // The two threads' records may arrive in either order, so the ids are sorted first and then
    // neighbours are compared to find a repeated one.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "ids repeat";
}

TEST(MarlRemoteClient, PeerClosingIsReportedAsALostLink)
{
    Connected c;
    ASSERT_TRUE(c.Connect());
    // Shows that the link worked before the close, so the failures further down come from the
    // loss.
    ASSERT_TRUE(c.client.Health());
    const auto start = std::chrono::steady_clock::now();
    c.server.ClosePeer();
    // Well before the keep-alive could have noticed (over ten seconds): the close itself was seen.
    ASSERT_TRUE(c.inbox.WaitFor(1, 0, 8000ms)) << "no status-0 acknowledgement after the close";
    EXPECT_LT(Seconds(start), 8.0);
    {
        // The lock is held only in this block. A callback must be able to finish while the client
        // calls below run, and Disconnect in particular should not meet one that is waiting for
        // this mutex.
        std::lock_guard<std::mutex> lock(c.inbox.mutex);
        ASSERT_EQ(c.inbox.status.size(), 1u);
        auto& r = c.inbox.status[0];
        EXPECT_EQ(QvGetU32(&r[32]), 11000u);
        EXPECT_EQ(QvGetU32(&r[48]), 0u) << "status";
        EXPECT_EQ(QvGetU32(&r[52]), 0u) << "id";
        // The server sent nothing, so the client made this record itself. Decoding it shows that
        // the loss report is well formed and can go through the same handling as a received
        // record.
        unsigned long n = r.size();
        tagRECORDHEADERQVVERSION4* header;
        unsigned char* data;
        unsigned long length;
        EXPECT_TRUE(CQvProtocol().DecodeRecord(r.data(), n, false, header, data, length));
    }
    // After a loss, commands keep failing with MARL_LINK_LOST until Disconnect is called. Only
    // then can the client connect again.
    EXPECT_FALSE(c.client.Health());
    EXPECT_EQ(c.client.GetLastError(), MARL_LINK_LOST);
    EXPECT_FALSE(c.client.Version());
    EXPECT_EQ(c.client.GetLastError(), MARL_LINK_LOST);
    EXPECT_TRUE(c.client.Disconnect());

    // The same client connects again afterwards.
    Inbox inbox;
    TestServer again;
    ASSERT_TRUE(
        c.client.Connect(&Inbox::OnStatus, &inbox, &Inbox::OnData, &inbox, "127.0.0.1", again.Port()));
    again.Accept();
    EXPECT_TRUE(c.client.Health());
    EXPECT_EQ(again.Receive(1).size(), 1u);
    EXPECT_TRUE(c.client.Disconnect()); // before inbox and server go
}

TEST(MarlRemoteClient, DisconnectEndsTheLinkWithoutALossReport)
{
    Connected c;
    ASSERT_TRUE(c.Connect());
    // A second Connect on a live link is refused and leaves the first link for Disconnect to end.
    EXPECT_FALSE(
        c.client.Connect(&Inbox::OnStatus, &c.inbox, &Inbox::OnData, &c.inbox, "127.0.0.1", c.server.Port()));
    EXPECT_EQ(c.client.GetLastError(), MARL_ALREADY_CONNECTED);
    EXPECT_TRUE(c.client.Disconnect());
    // Records the server sends now reach no callback.
    std::error_code ignored;
    c.server.Send(QvBuildStatus(0, {}, 0, 0, 0, "late"));
    std::this_thread::sleep_for(200ms);
    // Zero covers two things: the late record was not delivered, and an intended disconnect is not
    // reported as a loss.
    EXPECT_EQ(c.inbox.Total(), 0u);
    EXPECT_FALSE(c.client.Health());
    // After a deliberate Disconnect the error is MARL_NOT_CONNECTED, unlike the MARL_LINK_LOST
    // that follows a close by the peer.
    EXPECT_EQ(c.client.GetLastError(), MARL_NOT_CONNECTED);
    EXPECT_TRUE(c.client.Disconnect()) << "no link is up";
}

TEST(MarlRemoteClient, RefusesWithoutALinkAndBadArguments)
{
    CMarlRemoteClient client;
    EXPECT_FALSE(client.Health());
    EXPECT_FALSE(client.Subscribe(11002, 3000));
    EXPECT_EQ(client.GetLastError(), MARL_NOT_CONNECTED);

    Inbox inbox;
    // Only numeric addresses are accepted: even "localhost" is refused as a bad argument and is
    // not looked up.
    for (const char* address : {"not an address", "", "localhost"})
    {
        EXPECT_FALSE(client.Connect(&Inbox::OnStatus, &inbox, &Inbox::OnData, &inbox, address, 6510))
            << address;
        EXPECT_EQ(client.GetLastError(), MARL_BAD_ARGUMENT) << address;
    }
    EXPECT_FALSE(client.Connect(&Inbox::OnStatus, &inbox, &Inbox::OnData, &inbox, nullptr, 6510));
    EXPECT_FALSE(client.Connect(&Inbox::OnStatus, &inbox, &Inbox::OnData, &inbox, "127.0.0.1", 0));

    // The argument checks of the commands need a live link, since without one MARL_NOT_CONNECTED
    // could hide the reason for the refusal.
    Connected c;
    ASSERT_TRUE(c.Connect());
    EXPECT_FALSE(c.client.SetPulse(11000, nullptr));
    EXPECT_EQ(c.client.GetLastError(), MARL_BAD_ARGUMENT);
    // The text limit is inclusive: one character more is refused, exactly the limit is sent. A
    // refused argument leaves the link usable, as the next call shows.
    EXPECT_FALSE(c.client.SetPath(std::string(QV_MAX_COMMAND_TEXT + 1, 'a').c_str()));
    EXPECT_TRUE(c.client.SetPath(std::string(QV_MAX_COMMAND_TEXT, 'a').c_str()));
}

TEST(MarlRemoteClient, ConnectToAClosedPortFailsAtOnce)
{
    unsigned int port = 0;
    {
        TestServer server; // take a free port, then let it go
        port = server.Port();
    }
    CMarlRemoteClient client;
    Inbox inbox;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.Connect(&Inbox::OnStatus, &inbox, &Inbox::OnData, &inbox, "127.0.0.1", port));
    // A closed loopback port refuses the connection right away, so Connect must return at least a
    // second before its own time limit.
    EXPECT_LT(Seconds(start), client.ConnectTimeoutMs() / 1000.0 - 1.0)
        << "waited for the bound, not the refusal";
    EXPECT_EQ(client.GetLastError(), MARL_CONNECT_FAILED);
}

TEST(MarlRemoteClient, ConnectToAPortThatNeverAnswersReturnsWithinTheBound)
{
    // A listener whose accept queue is full drops further handshakes: the connect just hangs.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port was left at 0, so the system picks one. getsockname below reads it back into addr
    // for the fillers and the client.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    std::vector<int> fillers;
    // With a backlog of 0 the queue takes very few connections, and nobody calls accept, so three
    // attempts are meant to fill it. The sockets are non-blocking, because an attempt that gets no
    // answer would otherwise hang the test here.
    for (int i = 0; i < 3; ++i)
    {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        fillers.push_back(s);
    }
    // Leaves the handshakes of the fillers time to finish, so the queue is full before the client
    // tries.
    std::this_thread::sleep_for(100ms);

    // The default bound, and a bound set by the caller: the wait follows the setting, not a figure of its
    // own.
    for (const int boundMs : {0, 1000})
    {
        SCOPED_TRACE(boundMs);
        CMarlRemoteClient client;
        // 0 stands for leaving the timeouts alone, in which case the expected bound is read from
        // the client.
        if (boundMs > 0)
            client.SetTimeouts(boundMs, 2000);
        const double bound = boundMs > 0 ? boundMs / 1000.0 : client.ConnectTimeoutMs() / 1000.0;
        Inbox inbox;
        const auto start = std::chrono::steady_clock::now();
        const bool connected = client.Connect(&Inbox::OnStatus, &inbox, &Inbox::OnData, &inbox, "127.0.0.1",
                                              ntohs(addr.sin_port));
        const double took = Seconds(start);
        EXPECT_FALSE(connected) << "the full accept queue did not hold the handshake";
        EXPECT_EQ(client.GetLastError(), MARL_CONNECT_FAILED);
        // The two limits enclose the wait: with a bound of 1000 ms it must last more than 0.5 and
        // less than 2.5 seconds. An immediate refusal falls below that range.
        EXPECT_LT(took, bound + 1.5) << "the handshake's own retries or another bound, not this one";
        EXPECT_GT(took, bound - 0.5) << "failed for another reason than the bound";
    }

    for (int s : fillers)
        ::close(s);
    ::close(listener);
}

TEST(MarlRemoteClient, AStalledPeerEndsTheLinkAfterTheSendTimeout)
{
    Connected c;
    // Sets the connect limit to 3000 ms and the send limit to 300 ms. The short send limit keeps
    // the wait brief once the buffers are full.
    c.client.SetTimeouts(3000, 300);
    ASSERT_TRUE(c.Connect());
    // The server never reads: the socket buffers fill, and then a send cannot finish.
    const std::string big(QV_MAX_COMMAND_TEXT, 'p');
    bool failed = false;
    // The longest text allowed fills the buffers in the fewest calls, and the cap of 20000 ends
    // the loop even if no send ever fails.
    for (int i = 0; i < 20000 && !failed; ++i)
        failed = !c.client.SetPath(big.c_str());
    ASSERT_TRUE(failed);
    EXPECT_EQ(c.client.GetLastError(), MARL_LINK_LOST);
    // A send that times out counts as a lost link, so the status callback gets a report just as it
    // does when the peer closes.
    ASSERT_TRUE(c.inbox.WaitFor(1, 0, 10000ms));
    EXPECT_FALSE(c.client.Health());
    EXPECT_EQ(c.client.GetLastError(), MARL_LINK_LOST);
}

TEST(MarlRemoteClient, CommandsFromInsideCallbacksAndFromOutsideArriveWhole)
{
    struct Echo
    {
        CMarlRemoteClient* client = nullptr;
        // Atomic because the client's thread increments it inside the callback while the test's
        // thread reads it at the end.
        std::atomic<int> sent{0};
        static void OnStatus(void* context, unsigned char*, unsigned long)
        {
            // Sends a command from inside the status callback. It runs while the test's thread is
            // calling SetPath, so both threads write to the same connection, and a lock held
            // around callbacks could leave them waiting for each other.
            auto* e = static_cast<Echo*>(context);
            if (e->client->Version())
                ++e->sent;
        }
        static void OnData(void*, unsigned char*, unsigned long) {}
    } echo;
    TestServer server;
    CMarlRemoteClient client;
    // The send bound only ends a deadlock early; a loaded machine may keep the reader busy for a while.
    client.SetTimeouts(3000, 5000);
    // Has to be set before Connect, because the callback uses this pointer and may run as soon as
    // the link is up.
    echo.client = &client;
    ASSERT_TRUE(client.Connect(&Echo::OnStatus, &echo, &Echo::OnData, &echo, "127.0.0.1", server.Port()));
    server.Accept();
    const int n = 200;
    // Sends from a thread of its own so that status records arrive while SetPath is still being
    // called, which makes the two kinds of command overlap.
    std::thread peer(
        [&]
        {
            for (int i = 0; i < n; ++i)
                server.Send(QvBuildStatus(0, {}, 0, 0, 0, "ping"));
        });
    const std::string path(2000, 'f');
    for (int i = 0; i < n; ++i)
        EXPECT_TRUE(client.SetPath(path.c_str()));
    peer.join();

    // Nothing has been read until now, so about 400 KB of paths have been waiting in the socket
    // buffers. Each status record must have caused one Version, which makes 200 + 200 records.
    const auto got = server.Receive(2 * n);
    ASSERT_EQ(got.size(), size_t(2 * n)) << "records lost or torn on the wire";
    int versions = 0, paths = 0;
    for (const auto& r : got)
    {
        const auto code = QvCommand(QvGetU32(&r[48]));
        // The comparison adds 1 or 0, so each counter ends as the number of records of its kind.
        versions += code == QvCommand::Version;
        paths += code == QvCommand::SetPath;
    }
    EXPECT_EQ(versions, n);
    EXPECT_EQ(paths, n);
    EXPECT_EQ(echo.sent.load(), n);
    EXPECT_TRUE(client.Health()) << "the link is still up";
    client.Disconnect();
}
