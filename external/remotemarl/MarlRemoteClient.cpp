/*
 * Keeps a TCP connection to the PLC, sending commands as records and passing incoming records to
 * the caller's callbacks. CMarlLink owns one connection and its io thread; CMarlRemoteClient holds
 * the current link and replaces a lost one on Connect. A command goes from its public method
 * through Send, which numbers and stamps it, to Write, which posts it to the io thread and waits
 * for the result. Incoming bytes go from OnRead to the receiver, which calls the callbacks on that
 * same thread. Disconnect is refused there, since it would join the thread it runs on.
 */
#include "remotemarl/MarlRemoteClient.h"
#include "remotemarl/MarlReceiver.h"

#include "netutils/QvCommand.h"
#include "netutils/QvRecord.h"

#include <asio.hpp>
#include <chrono>
#include <cstring>
#include <deque>
#include <future>
#include <optional>
#include <thread>
#include <vector>

#ifdef __linux__
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

namespace
{
QvTime NowUtc()
{
    using namespace std::chrono;
    // system_clock counts from the Unix epoch; as a double, seconds near 1.7 billion still resolve
    // about a quarter of a microsecond.
    return QvTimeFromUnix(duration<double>(system_clock::now().time_since_epoch()).count());
}

// The most one read takes, not a limit on a record: a longer one comes over several reads and the
// framer joins them.
constexpr size_t kReadChunk = 64 * 1024;
// How long the link stays silent before a header still waiting for its bytes is taken for a lie.
constexpr auto kQuiet = std::chrono::milliseconds(500);
} // namespace

// One TCP link: the socket, its io thread (the reader) and the receiver. Every socket operation runs
// on the io thread; senders post their writes there and wait for the result.
class CMarlLink : public std::enable_shared_from_this<CMarlLink>
{
public:
    CMarlLink(MarlCallback status, void* statusContext, MarlCallback data, void* dataContext)
        : m_socket(m_io), m_quiet(m_io), m_receiver(status, statusContext, data, dataContext)
    {
    }

    ~CMarlLink()
    {
        // The reader's lambda holds a reference, so the last one may go on the reader thread
        // itself. A thread cannot join itself; there it is detached, with its run already over.
        if (m_thread.joinable())
        {
            if (m_thread.get_id() == std::this_thread::get_id())
                m_thread.detach();
            else
                m_thread.join();
        }
    }

    bool Connect(const asio::ip::tcp::endpoint& endpoint, int timeoutMs)
    {
        // would_block stands for no answer yet: the handler overwrites it, with an empty code on
        // success, so a value unchanged after run_for means the time ran out.
        std::error_code result = asio::error::would_block;
        m_socket.async_connect(endpoint, [&result](const std::error_code& ec) { result = ec; });
        m_io.run_for(std::chrono::milliseconds(timeoutMs));
        if (result == asio::error::would_block)
        {
            std::error_code ignored;
            // Closing makes the connect complete as aborted. The handler writes to the local
            // result, so it has to run before this function returns.
            m_socket.close(ignored);
            m_io.restart();
            m_io.run_for(std::chrono::milliseconds(500)); // let the aborted connect finish
        }
        // After a timeout result holds the abort error or still would_block; both count as failure
        // here.
        if (result)
        {
            std::error_code ignored;
            m_socket.close(ignored);
            return false;
        }
        std::error_code ignored;
        // Without no_delay a small command could be held back until the peer acknowledges the one
        // before. An option that cannot be set does not fail the connect.
        m_socket.set_option(asio::ip::tcp::no_delay(true), ignored);
        m_socket.set_option(asio::socket_base::keep_alive(true), ignored);
#ifdef __linux__
        // A PLC that vanishes without closing (power, cable) shows as lost within about ten seconds
        // instead of the system's many minutes.
        const int fd = m_socket.native_handle();
        // Probes start after 5 s without traffic and repeat every 2 s. They do not cover data
        // already sent and never acknowledged; the user timeout of 10000 ms bounds that.
        const int idle = 5, interval = 2, count = 3;
        const unsigned int userTimeoutMs = 10000;
        setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
        setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
        setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
        setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeoutMs, sizeof userTimeoutMs);
#endif
        // run_for ended by running out of work, which leaves the context stopped; without restart
        // the reader's run would return at once.
        m_io.restart();
        m_work.emplace(asio::make_work_guard(m_io)); // keeps the reader alive between reads and writes
        // No lock is needed yet: the thread does not exist, and the client publishes the link only
        // after Connect returns.
        m_alive = true;
        StartRead();
        // The thread's own reference keeps the link alive while run is going, even if the client
        // lets go of it. shared_from_this needs a shared_ptr to own the link already, which
        // make_shared in the client provides.
        m_thread = std::thread([self = shared_from_this()] { self->m_io.run(); });
        return true;
    }

    // False when the link is down or the write did not finish within timeoutMs (the link is then
    // closed as lost). From inside a callback the record is queued and true returned at once:
    // the reader cannot wait for itself.
    bool Write(std::vector<unsigned char> record, int timeoutMs)
    {
        // Shared because the asynchronous write may still read the bytes after this call has given
        // up waiting and returned.
        auto bytes = std::make_shared<std::vector<unsigned char>>(std::move(record));
        if (OnReaderThread())
        {
            if (!Alive())
                return false;
            // True means queued here, not written: with no promise, a later failure is not told to
            // this caller.
            Enqueue({bytes, nullptr});
            return true;
        }
        // One outside caller at a time, until its write is done or timed out. The wait for this
        // lock is not counted in timeoutMs.
        std::lock_guard<std::mutex> sendLock(m_sendMutex);
        auto done = std::make_shared<std::promise<bool>>();
        std::future<bool> result = done->get_future();
        {
            std::lock_guard<std::mutex> lock(m_stateMutex);
            // Check and post share the lock under which OnRead clears m_alive. A write posted
            // before that still runs, as run drains its handlers before it returns, so its promise
            // gets an answer; after that nothing is posted, and no caller waits for a reader that
            // has gone.
            if (!m_alive)
                return false;
            asio::post(m_io, [self = shared_from_this(), bytes, done] { self->Enqueue({bytes, done}); });
        }
        if (result.wait_for(std::chrono::milliseconds(timeoutMs)) != std::future_status::ready)
        {
            // The peer stopped reading; a link that cannot take a command is no link.
            asio::post(m_io, [self = shared_from_this()] { self->CloseSocket(); });
            // The closed socket makes the pending read fail, so OnRead reports the loss unless
            // Close has begun. The abandoned write keeps its own hold on the bytes and the
            // promise.
            return false;
        }
        return result.get();
    }

    // Ends the link without reporting a loss; joins the reader.
    void Close()
    {
        {
            std::lock_guard<std::mutex> lock(m_stateMutex);
            // Set before the socket closes, so that OnRead, woken by the closing, sees it and
            // reports no loss.
            m_closing = true;
        }
        asio::post(m_io,
                   [self = shared_from_this()]
                   {
                       self->CloseSocket();
                       self->m_work.reset();
                   });
        // Must not be reached on the reader thread; Connect and Disconnect ask OnReaderThread
        // first.
        if (m_thread.joinable())
            m_thread.join();
        // A link that was lost has no reader left to run what was posted; run it here, or the
        // handlers (which hold this link) would keep it alive for ever.
        m_io.restart();
        m_io.run();
    }

    bool Alive()
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        return m_alive;
    }
    bool Lost() const
    {
        return m_lost.load();
    }
    bool OnReaderThread() const
    {
        // A thread object already joined has an id that matches no running thread, so the answer
        // is then false.
        return std::this_thread::get_id() == m_thread.get_id();
    }

private:
    // Can run twice on one link, from Close and again from OnRead; the second time the socket is
    // closed already and the errors are ignored.
    void CloseSocket()
    {
        // A wait left pending would hold the link and keep run busy until the timer fired.
        m_quiet.cancel();
        std::error_code ignored;
        m_socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        m_socket.close(ignored);
    }

    struct Pending
    {
        std::shared_ptr<std::vector<unsigned char>> bytes;
        std::shared_ptr<std::promise<bool>> done; // null: nobody waits
    };

    // Io thread only: one write at a time, in order, so records never interleave on the wire.
    void Enqueue(Pending pending)
    {
        m_queue.push_back(std::move(pending));
        if (!m_writing)
            WriteNext();
    }

    void WriteNext()
    {
        if (m_queue.empty())
        {
            m_writing = false;
            return;
        }
        m_writing = true;
        // asio keeps a view of the bytes, not a copy, so the record stays at the front of the
        // queue until the handler takes it off.
        asio::async_write(m_socket, asio::buffer(*m_queue.front().bytes),
                          [self = shared_from_this()](const std::error_code& ec, size_t)
                          {
                              Pending sent = std::move(self->m_queue.front());
                              self->m_queue.pop_front();
                              if (sent.done)
                                  sent.done->set_value(!ec);
                              if (ec)
                              {
                                  // Records queued behind a failed write are not tried; their
                                  // senders get false at once instead of sitting out the timeout.
                                  for (Pending& p : self->m_queue)
                                      if (p.done)
                                          p.done->set_value(false);
                                  self->m_queue.clear();
                                  self->m_writing = false;
                                  return;
                              }
                              self->WriteNext();
                          });
    }

    void StartRead()
    {
        // The area lies in the framer's buffer, so only one read is pending at a time, and OnRead
        // asks for the next area only after this read has come.
        unsigned char* area = m_receiver.WriteArea(kReadChunk);
        m_socket.async_read_some(asio::buffer(area, kReadChunk),
                                 [self = shared_from_this()](const std::error_code& ec, size_t n)
                                 { self->OnRead(ec, n); });
    }

    void OnRead(const std::error_code& ec, size_t n)
    {
        if (!ec)
        {
            // The order counts: records are delivered before StartRead calls WriteArea, which may
            // invalidate them.
            m_receiver.Received(n);
            WatchQuiet();
            StartRead();
            return;
        }
        // The end of the stream: records still held behind a length that lied come now, before the loss.
        m_quiet.cancel();
        m_receiver.Ended();
        bool report = false;
        {
            std::lock_guard<std::mutex> lock(m_stateMutex);
            m_alive = false;
            report = !m_closing;
            // Set under the same lock as m_alive, so a sender that finds the link down can tell a
            // loss from a Close.
            m_lost = report;
        }
        CloseSocket();
        // Lets run return once the handlers still queued, such as those of failed writes, are
        // done.
        m_work.reset();
        // Comes last, with m_alive cleared and the lock released: a callback that sends from here
        // is refused at once, where a held lock would deadlock in Alive.
        if (report)
            m_receiver.ReportLost();
    }

    // A record that waits for more bytes than the peer goes on to send holds up the ones behind it only
    // until the link has been quiet for a moment.
    void WatchQuiet()
    {
        if (!m_receiver.Waiting())
        {
            m_quiet.cancel();
            return;
        }
        // With 400 of 1000 claimed bytes here, the wait ends 500 ms after the last read; another
        // read at 300 ms that leaves the record short moves the end to 800 ms. The earlier wait is
        // cancelled and its handler returns on the error.
        m_quiet.expires_after(kQuiet); // a read since the last arming starts the wait again
        m_quiet.async_wait(
            [self = shared_from_this()](const std::error_code& ec)
            {
                if (ec)
                    return;
                self->m_receiver.Quiet();
                // Giving up one false header may uncover another that waits, so the watch is set
                // up again.
                self->WatchQuiet();
            });
    }

    // Declared before the socket, timer and work guard, which refer to it and so must be destroyed
    // first.
    asio::io_context m_io;
    asio::ip::tcp::socket m_socket;
    asio::steady_timer m_quiet;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> m_work;
    std::thread m_thread;
    std::mutex m_sendMutex; // callers outside the reader wait their turn
    // Touched only by handlers of m_io and the callbacks they run, one at a time, so it needs no
    // lock; the same holds for m_writing.
    std::deque<Pending> m_queue;
    bool m_writing = false;
    // Guards m_alive and m_closing; m_lost is atomic because Lost reads it without the lock.
    std::mutex m_stateMutex;
    bool m_alive = false;
    bool m_closing = false;
    std::atomic<bool> m_lost{false};
    CMarlReceiver m_receiver;
};

CMarlRemoteClient::CMarlRemoteClient() = default;

CMarlRemoteClient::~CMarlRemoteClient()
{
    CMarlRemoteClient::Disconnect();
}

void CMarlRemoteClient::SetTimeouts(int connectMs, int sendMs)
{
    // Zero or less becomes 1 ms. Connect and Send read these plain ints without a lock, so set
    // them before other threads use the client.
    m_connectMs = connectMs > 0 ? connectMs : 1;
    m_sendMs = sendMs > 0 ? sendMs : 1;
}

bool CMarlRemoteClient::Connect(MarlCallback statusCallback, void* statusContext, MarlCallback dataCallback,
                                void* dataContext, const char* ipAddress, const unsigned int& port)
{
    std::shared_ptr<CMarlLink> old;
    {
        std::lock_guard<std::mutex> lock(m_linkMutex);
        if (m_link && m_link->Alive())
        {
            SetError(MARL_ALREADY_CONNECTED);
            return false;
        }
        // A lost link stays in m_link until here or Disconnect, which lets Send answer
        // MARL_LINK_LOST rather than MARL_NOT_CONNECTED.
        old = std::move(m_link);
    }
    if (old)
    {
        // A callback of the lost link runs on the very thread that Close would have to join.
        if (old->OnReaderThread())
        {
            SetError(MARL_BAD_ARGUMENT);
            return false;
        }
        old->Close(); // a lost link's thread has ended already; this only joins it
    }
    // Checked before the cast to 16 bits below, where 65616 would silently become port 80.
    if (ipAddress == nullptr || port == 0 || port > 65535)
    {
        SetError(MARL_BAD_ARGUMENT);
        return false;
    }
    std::error_code ec;
    // Numeric addresses only: a name lookup could hold the caller far beyond the connect bound.
    const asio::ip::address address = asio::ip::make_address(ipAddress, ec);
    if (ec)
    {
        SetError(MARL_BAD_ARGUMENT);
        return false;
    }
    auto link = std::make_shared<CMarlLink>(statusCallback, statusContext, dataCallback, dataContext);
    if (!link->Connect(asio::ip::tcp::endpoint(address, static_cast<unsigned short>(port)), m_connectMs))
    {
        SetError(MARL_CONNECT_FAILED);
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_linkMutex);
        // Published only once connected, so a failed attempt leaves no link behind.
        m_link = std::move(link);
    }
    SetError(MARL_OK);
    return true;
}

bool CMarlRemoteClient::Disconnect()
{
    std::shared_ptr<CMarlLink> link;
    {
        std::lock_guard<std::mutex> lock(m_linkMutex);
        if (m_link && m_link->OnReaderThread())
        {
            SetError(MARL_BAD_ARGUMENT); // joining our own thread would hang
            return false;
        }
        link = std::move(m_link);
    }
    // Closed outside the lock: a callback on the reader may be in Send waiting for m_linkMutex,
    // and joining the reader with it held would deadlock.
    if (link)
        link->Close();
    // True together with MARL_NOT_CONNECTED is the normal outcome, even if there was no link: the
    // code tells the state, not a failure.
    SetError(MARL_NOT_CONNECTED);
    return true;
}

namespace
{
constexpr uint32_t C(QvCommand c)
{
    return static_cast<uint32_t>(c);
}

// Texts go out as a count and the bytes; a missing or overlong one is the caller's mistake.
bool IsCommandText(const char* s)
{
    return s != nullptr && std::strlen(s) <= QV_MAX_COMMAND_TEXT;
}
} // namespace

// The command methods below all send through here. fill runs before Send returns, so their lambdas
// may capture arguments by reference. True means the bytes were handed to the socket, or only
// queued when called from a callback; it does not say that the PLC carried out the command.
template <typename Fill> bool CMarlRemoteClient::Send(uint32_t code, int device, Fill fill)
{
    std::shared_ptr<CMarlLink> link;
    {
        std::lock_guard<std::mutex> lock(m_linkMutex);
        // The copy keeps the link alive through the send even if Disconnect drops m_link
        // meanwhile, and the lock is not held while the write blocks.
        link = m_link;
    }
    if (!link || !link->Alive())
    {
        SetError(link && link->Lost() ? MARL_LINK_LOST : MARL_NOT_CONNECTED);
        return false;
    }
    uint32_t id = m_nextId.fetch_add(1);
    // Zero is never used as an id: after 4294967295 the counter wraps, fetch_add gives 0, and the
    // second call gives 1.
    if (id == 0)
        id = m_nextId.fetch_add(1);
    CQvRecordWriter w = QvCommandWriter(code, id, static_cast<uint32_t>(device), NowUtc(), id);
    fill(w);
    if (!link->Write(w.Finish(), m_sendMs))
    {
        // Write does not say why it failed; a timeout, a socket error and a link that dropped
        // since the check above all get this code.
        SetError(MARL_LINK_LOST);
        return false;
    }
    SetError(MARL_OK);
    return true;
}

tagEMARLERRORCODE CMarlRemoteClient::GetLastError()
{
    // One code serves the whole client and successful calls set it too, so read it right after the
    // call; a call from another thread may replace it.
    return static_cast<tagEMARLERRORCODE>(m_error.load());
}

bool CMarlRemoteClient::Subscribe(const int& device, const unsigned long& dataType)
{
    // unsigned long has 64 bits on 64-bit Linux, but 32 are sent: 4294967297 would go out as 1.
    return Send(C(QvCommand::Subscribe), device, [&](CQvRecordWriter& w) { w.U32(uint32_t(dataType)); });
}
bool CMarlRemoteClient::Unsubscribe(const int& device, const unsigned long& dataType)
{
    return Send(C(QvCommand::Unsubscribe), device, [&](CQvRecordWriter& w) { w.U32(uint32_t(dataType)); });
}
bool CMarlRemoteClient::PingEnable(const int& device, const bool& enable)
{
    return Send(C(QvCommand::PingEnable), device, [&](CQvRecordWriter& w) { w.U32(enable ? 1 : 0); });
}
bool CMarlRemoteClient::SetRange(const int& device, const float& metres)
{
    // The value goes out as given; neither this nor the other numeric commands check a range.
    return Send(C(QvCommand::SetRange), device, [&](CQvRecordWriter& w) { w.F32(metres); });
}
bool CMarlRemoteClient::TxPower(const int& device, const float& power)
{
    return Send(C(QvCommand::TxPower), device, [&](CQvRecordWriter& w) { w.F32(power); });
}
bool CMarlRemoteClient::SetPulse(const int& device, const char* pulseFile)
{
    // Checked before Send, because fill cannot report a failure: a null or overlong text returns
    // without touching the link. The other commands with a text do the same.
    if (!IsCommandText(pulseFile))
    {
        SetError(MARL_BAD_ARGUMENT);
        return false;
    }
    return Send(C(QvCommand::SetPulse), device, [&](CQvRecordWriter& w) { w.Text(pulseFile); });
}
bool CMarlRemoteClient::PulseWidth(const int& device, const float& seconds)
{
    return Send(C(QvCommand::PulseWidth), device, [&](CQvRecordWriter& w) { w.F32(seconds); });
}
bool CMarlRemoteClient::RxGain(const int& device, const int& gain)
{
    return Send(C(QvCommand::RxGain), device, [&](CQvRecordWriter& w) { w.I32(gain); });
}
bool CMarlRemoteClient::MaxPingRate(const int& device, const float& pingsPerSecond)
{
    return Send(C(QvCommand::MaxPingRate), device, [&](CQvRecordWriter& w) { w.F32(pingsPerSecond); });
}
bool CMarlRemoteClient::SetDuration(const int& device, const float& period)
{
    return Send(C(QvCommand::SetDuration), device, [&](CQvRecordWriter& w) { w.F32(period); });
}
bool CMarlRemoteClient::RangeDepthFilters(const int& device, const float& minRange, const float& maxRange,
                                          const float& minDepth, const float& maxDepth)
{
    // The chained calls fix the order in the record. Swapping two would still give a well-formed
    // record, but with the limits exchanged.
    return Send(C(QvCommand::RangeDepthFilters), device,
                [&](CQvRecordWriter& w) { w.F32(minRange).F32(maxRange).F32(minDepth).F32(maxDepth); });
}
bool CMarlRemoteClient::BottomDetectFlags(const int& device, const unsigned long& flags)
{
    return Send(C(QvCommand::BottomDetectFlags), device, [&](CQvRecordWriter& w) { w.U32(uint32_t(flags)); });
}
bool CMarlRemoteClient::GetPulseFiles(const int& device)
{
    // The empty fill adds no arguments. Whatever the PLC sends back comes through the callbacks,
    // not through this return value.
    return Send(C(QvCommand::GetPulseFiles), device, [](CQvRecordWriter&) {});
}
bool CMarlRemoteClient::Status(const int& device)
{
    return Send(C(QvCommand::Status), device, [](CQvRecordWriter&) {});
}
bool CMarlRemoteClient::Reset(const int& device)
{
    return Send(C(QvCommand::Reset), device, [](CQvRecordWriter&) {});
}
bool CMarlRemoteClient::Shutdown(const int& device)
{
    return Send(C(QvCommand::Shutdown), device, [](CQvRecordWriter&) {});
}
bool CMarlRemoteClient::QueryCapabilities(const int& device)
{
    return Send(C(QvCommand::QueryCapabilities), device, [](CQvRecordWriter&) {});
}
bool CMarlRemoteClient::QueryParameters(const int& device)
{
    return Send(C(QvCommand::QueryParameters), device, [](CQvRecordWriter&) {});
}
bool CMarlRemoteClient::QueryRemoteSettings(const int& device)
{
    return Send(C(QvCommand::QueryRemoteSettings), device, [](CQvRecordWriter&) {});
}
bool CMarlRemoteClient::Logging(const bool& on)
{
    // This command and those below take no device from the caller and pass 0.
    return Send(C(QvCommand::Logging), 0, [&](CQvRecordWriter& w) { w.U32(on ? 1 : 0); });
}
bool CMarlRemoteClient::LoggingSetup()
{
    // The query has a code of its own, so it differs from the overload below even when that one
    // sends two zeros.
    return Send(C(QvCommand::LoggingSetupQuery), 0, [](CQvRecordWriter&) {});
}
bool CMarlRemoteClient::LoggingSetup(const unsigned long& maxFileSizeMB, const unsigned long& overlapRecords)
{
    return Send(C(QvCommand::LoggingSetup), 0,
                [&](CQvRecordWriter& w) { w.U32(uint32_t(maxFileSizeMB)).U32(uint32_t(overlapRecords)); });
}
bool CMarlRemoteClient::SwitchFileName(const char* fileName)
{
    if (!IsCommandText(fileName))
    {
        SetError(MARL_BAD_ARGUMENT);
        return false;
    }
    return Send(C(QvCommand::SwitchFileName), 0, [&](CQvRecordWriter& w) { w.Text(fileName); });
}
bool CMarlRemoteClient::SetPath(const char* folder)
{
    if (!IsCommandText(folder))
    {
        SetError(MARL_BAD_ARGUMENT);
        return false;
    }
    return Send(C(QvCommand::SetPath), 0, [&](CQvRecordWriter& w) { w.Text(folder); });
}
bool CMarlRemoteClient::Alarm(const int& code, const tagEALARMACTION& action)
{
    return Send(C(QvCommand::Alarm), 0, [&](CQvRecordWriter& w) { w.I32(code).U32(uint32_t(action)); });
}
bool CMarlRemoteClient::ReportAlarms()
{
    return Send(C(QvCommand::ReportAlarms), 0, [](CQvRecordWriter&) {});
}
bool CMarlRemoteClient::Version()
{
    return Send(C(QvCommand::Version), 0, [](CQvRecordWriter&) {});
}
bool CMarlRemoteClient::Load()
{
    return Send(C(QvCommand::Load), 0, [](CQvRecordWriter&) {});
}
bool CMarlRemoteClient::Save()
{
    return Send(C(QvCommand::Save), 0, [](CQvRecordWriter&) {});
}
bool CMarlRemoteClient::Verbose(const bool& on)
{
    return Send(C(QvCommand::Verbose), 0, [&](CQvRecordWriter& w) { w.U32(on ? 1 : 0); });
}
bool CMarlRemoteClient::Modules()
{
    return Send(C(QvCommand::Modules), 0, [](CQvRecordWriter&) {});
}
bool CMarlRemoteClient::RunList()
{
    return Send(C(QvCommand::RunList), 0, [](CQvRecordWriter&) {});
}
bool CMarlRemoteClient::Add(const int& a, const int& b, const int& c, const char* name)
{
    if (!IsCommandText(name))
    {
        SetError(MARL_BAD_ARGUMENT);
        return false;
    }
    // The text, the one argument of varying length, goes last, behind the three integers.
    return Send(C(QvCommand::Add), 0, [&](CQvRecordWriter& w) { w.I32(a).I32(b).I32(c).Text(name); });
}
bool CMarlRemoteClient::Remove(const int& index)
{
    return Send(C(QvCommand::Remove), 0, [&](CQvRecordWriter& w) { w.I32(index); });
}
bool CMarlRemoteClient::Report()
{
    return Send(C(QvCommand::Report), 0, [](CQvRecordWriter&) {});
}
bool CMarlRemoteClient::Port(const int& a, const int& b)
{
    return Send(C(QvCommand::Port), 0, [&](CQvRecordWriter& w) { w.I32(a).I32(b); });
}
bool CMarlRemoteClient::AutoHealthCheck(const bool& enable, const unsigned long& intervalMilliseconds)
{
    // The interval is sent even when enable is false, so the record carries the same two arguments
    // either way.
    return Send(C(QvCommand::AutoHealthCheck), 0,
                [&](CQvRecordWriter& w) { w.U32(enable ? 1 : 0).U32(uint32_t(intervalMilliseconds)); });
}
bool CMarlRemoteClient::Health()
{
    return Send(C(QvCommand::Health), 0, [](CQvRecordWriter&) {});
}
