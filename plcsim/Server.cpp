/*
 * Serves the consoles over TCP. The accept loop makes a session for each connection, the session
 * cuts incoming bytes into records for the simulator's OnRecord, and answers return through Send
 * into that session's write queue. A 10 ms timer and wake-ups posted by the workers both end in
 * the simulator's Advance, which hands out what the sensors have made. Sessions live on through
 * their pending handlers, but the server's own handlers hold a bare this, so the server must
 * outlive them.
 */
#include "plcsim/Server.h"
#include "plcsim/SimClock.h"

#include "netutils/QvStreamFramer.h"

#include <array>
#include <deque>

namespace plcsim
{
using asio::ip::tcp;

namespace
{
// As the console's client: a header still waiting for its bytes after this much silence is a lie.
constexpr auto Quiet = std::chrono::milliseconds(500);
} // namespace

// One console's link. Each asynchronous handler holds a shared_ptr to the session, so erasing it
// from m_sessions does not destroy it under a pending read, write or timer. It must already be
// owned by a shared_ptr when Start or Queue is called, because shared_from_this needs that.
class CPlcServer::CSession : public std::enable_shared_from_this<CSession>
{
public:
    CSession(CPlcServer& server, CPlcSimulator::ClientId id, tcp::socket socket)
        : m_server(server), m_id(id), m_socket(std::move(socket)), m_quiet(m_socket.get_executor())
    {
        asio::error_code ec;
        m_socket.set_option(tcp::no_delay(true), ec);
    }

    void Start() { Read(); }

    // A stream record (data true) is refused once more than 48 MiB wait; an answer is still taken
    // up to four times that. The test comes before the record is added, so the queue can pass a
    // limit by one record. While a write runs, the record just waits for Write's handler to reach
    // it.
    void Queue(std::shared_ptr<const std::vector<unsigned char>> record, bool data)
    {
        if (m_closing || !m_socket.is_open())
            return;
        if (data && m_queued > MaxQueuedBytes)
            return; // a slow console loses stream records, never its answers
        if (m_queued > 4 * MaxQueuedBytes)
        {
            // A console that asks and asks but never reads is cut off rather than left to eat the memory.
            m_server.Drop(m_id);
            return;
        }
        m_queued += record->size();
        m_queue.push_back(std::move(record));
        if (!m_writing)
            Write();
    }

    // From here on Queue turns records away and Serving is false, while what is already queued
    // still drains: Write calls Shut when it finds the queue empty.
    void CloseAfterWrites()
    {
        m_closing = true;
        if (!m_writing)
            Shut();
    }

    void Shut()
    {
        m_quiet.cancel();
        asio::error_code ec;
        m_socket.shutdown(tcp::socket::shutdown_both, ec);
        m_socket.close(ec);
    }

private:
    bool Serving() const { return !m_closing && m_socket.is_open(); }

    void Read()
    {
        auto self = shared_from_this();
        // Into a buffer of the session's own, not the framer's: while the read waits, the quiet timer may
        // hand records out of the framer, which then moves what it holds.
        m_socket.async_read_some(asio::buffer(m_read),
                                 [this, self](asio::error_code ec, size_t n)
                                 {
                                     if (ec)
                                     {
                                         m_server.Drop(m_id);
                                         return;
                                     }
                                     m_framer.Append(m_read.data(), n);
                                     HandOver();
                                     if (Serving())
                                         Read();
                                 });
    }

    // Serving is asked again before each record because a command can close this very link: a
    // Shutdown reaches CloseAfterWrites from inside OnRecord, and records behind it in the buffer
    // are then not carried out.
    void HandOver()
    {
        // The PLC's clock as the commands arrive, and what was made before them goes out first.
        m_server.m_sim.Advance(m_server.Now());
        const unsigned char* record;
        size_t length;
        while (Serving() && m_framer.Next(record, length))
            m_server.m_sim.OnRecord(m_id, record, length);
        if (!Serving() || !m_framer.Waiting())
        {
            m_quiet.cancel();
            return;
        }
        // Setting a new expiry cancels the wait armed earlier, whose handler then gets an error
        // and returns, so each arrival restarts the 500 ms. HandOver runs again after LinkQuiet to
        // take what the framer releases.
        m_quiet.expires_after(Quiet);
        m_quiet.async_wait(
            [this, self = shared_from_this()](asio::error_code ec)
            {
                if (ec || !Serving())
                    return;
                m_framer.LinkQuiet();
                HandOver();
            });
    }

    // Calls itself from its own handler until the queue is empty, at most 64 records a time: 150
    // waiting records go as 64, 64 and 22. They stay in m_queue until the handler runs, because
    // the buffers only point at their bytes.
    void Write()
    {
        if (m_queue.empty())
        {
            m_writing = false;
            if (m_closing)
                Shut();
            return;
        }
        m_writing = true;
        // Gather what is queued into one write.
        std::vector<asio::const_buffer> buffers;
        size_t taken = 0;
        for (const auto& r : m_queue)
        {
            buffers.push_back(asio::buffer(*r));
            if (++taken == 64)
                break;
        }
        auto self = shared_from_this();
        asio::async_write(m_socket, buffers,
                          [this, self, taken](asio::error_code ec, size_t)
                          {
                              for (size_t i = 0; i < taken && !m_queue.empty(); ++i)
                              {
                                  m_queued -= m_queue.front()->size();
                                  m_queue.pop_front();
                              }
                              if (ec)
                              {
                                  m_writing = false;
                                  m_server.Drop(m_id);
                                  return;
                              }
                              Write();
                          });
    }

    CPlcServer& m_server;
    CPlcSimulator::ClientId m_id;
    tcp::socket m_socket;
    asio::steady_timer m_quiet;
    std::array<unsigned char, 16 * 1024> m_read; // commands are small
    CQvStreamFramer m_framer;
    std::deque<std::shared_ptr<const std::vector<unsigned char>>> m_queue;
    size_t m_queued = 0;
    bool m_writing = false;
    bool m_closing = false;
};

CPlcServer::CPlcServer(asio::io_context& io, const SimConfig& config)
    : m_io(io), m_acceptor(io), m_timer(io), m_config(config), m_sim(config, this),
      m_rateScale(config.rateScale > 0 ? config.rateScale : 1.0)
{
}

CPlcServer::~CPlcServer()
{
    Stop();
}

double CPlcServer::Now() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count() * m_rateScale;
}

// Each step runs only while ec is clear, so error names the first failure. The simulator goes live
// before Accept and Tick, so that no console or Advance meets it without its clock.
bool CPlcServer::Listen(const std::string& address, uint16_t port, std::string& error)
{
    asio::error_code ec;
    const auto ip = asio::ip::make_address(address, ec);
    if (ec)
    {
        error = "not an address: " + address;
        return false;
    }
    const tcp::endpoint endpoint(ip, port);
    m_acceptor.open(endpoint.protocol(), ec);
    if (!ec)
        m_acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec)
        m_acceptor.bind(endpoint, ec);
    if (!ec)
        m_acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec)
    {
        error = ec.message();
        return false;
    }
    m_port = m_acceptor.local_endpoint().port();
    // One instant for both clocks, so the PLC's time is UTC at --rate 1.
    m_start = std::chrono::steady_clock::now();
    const double startUnix = m_config.startUnix > 0 ? m_config.startUnix : UnixNow();
    m_sim.Live(
        [start = m_start, rate = m_rateScale]
        { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() * rate; },
        m_rateScale, startUnix, [this] { Wake(); });
    Accept();
    Tick();
    return true;
}

void CPlcServer::Wake()
{
    if (m_wakePosted.exchange(true))
        return;
    asio::post(m_io,
               [this]
               {
                   // Cleared before Advance collects the records: a worker that finishes meanwhile
                   // then posts again, whereas clearing afterwards could swallow its wake.
                   m_wakePosted = false;
                   if (!m_stopped)
                       m_sim.Advance(Now());
               });
}

void CPlcServer::Accept()
{
    m_acceptor.async_accept(
        [this, epoch = m_shutdowns](asio::error_code ec, tcp::socket socket)
        {
            if (m_stopped)
                return;
            if (epoch != m_shutdowns)
            {
                // Taken up before the shutdown, handed over after it: it is told too. The shutdown has
                // begun the next accept already.
                if (!ec)
                    Refuse(std::move(socket), m_lastNotice);
                return;
            }
            if (!ec && m_sessions.size() >= MaxConsoles)
                Refuse(std::move(socket),
                       m_sim.LinkRefusal("PLC refused the link: " + std::to_string(MaxConsoles) +
                                         " consoles are connected already"));
            else if (!ec)
            {
                const CPlcSimulator::ClientId id = m_nextId++;
                auto session = std::make_shared<CSession>(*this, id, std::move(socket));
                // Both the map and the simulator know the id before reading starts, since Send
                // looks it up here and OnRecord ignores a client it does not know.
                m_sessions[id] = session;
                m_sim.AddClient(id);
                session->Start();
            }
            Accept();
        });
}

// Raising m_shutdowns makes the cancelled accept's handler see an old epoch and leave the restart
// to this method. Non-blocking mode lets the loop end with an error once no connection waits,
// instead of stalling the thread.
void CPlcServer::ShuttingDown(const std::vector<unsigned char>& notice)
{
    m_lastNotice = notice;
    ++m_shutdowns;
    asio::error_code ec;
    m_acceptor.cancel(ec);
    // Consoles whose connection is complete but not yet accepted are told and closed as well.
    m_acceptor.non_blocking(true, ec);
    for (;;)
    {
        tcp::socket socket(m_io);
        m_acceptor.accept(socket, ec);
        if (ec)
            break;
        Refuse(std::move(socket), notice);
    }
    m_acceptor.non_blocking(false, ec);
    if (!m_stopped && m_acceptor.is_open())
        Accept();
}

// Id 0 is never given out, as m_nextId starts at 1, so a Drop after a failed write finds nothing.
// The session is in no map and never reads; its write handler alone keeps it alive.
void CPlcServer::Refuse(tcp::socket socket, const std::vector<unsigned char>& notice)
{
    auto session = std::make_shared<CSession>(*this, 0, std::move(socket));
    session->Queue(std::make_shared<const std::vector<unsigned char>>(notice), false);
    session->CloseAfterWrites();
}

void CPlcServer::Tick()
{
    if (m_stopped)
        return;
    m_sim.Advance(Now());
    m_timer.expires_after(std::chrono::milliseconds(10));
    m_timer.async_wait(
        [this](asio::error_code ec)
        {
            if (!ec)
                Tick();
        });
}

void CPlcServer::Send(CPlcSimulator::ClientId client, const std::vector<unsigned char>& record, bool data)
{
    const auto it = m_sessions.find(client);
    if (it != m_sessions.end())
        it->second->Queue(std::make_shared<const std::vector<unsigned char>>(record), data);
}

// Lets queued records go out and does not call RemoveClient: the simulator's Shutdown calls this
// while walking its client list and clears that list itself.
void CPlcServer::Close(CPlcSimulator::ClientId client)
{
    const auto it = m_sessions.find(client);
    if (it == m_sessions.end())
        return;
    it->second->CloseAfterWrites();
    m_sessions.erase(it);
}

void CPlcServer::Drop(CPlcSimulator::ClientId client)
{
    const auto it = m_sessions.find(client);
    if (it == m_sessions.end())
        return;
    it->second->Shut();
    m_sessions.erase(it);
    m_sim.RemoveClient(client);
}

// The flag goes up first, so handlers that still run afterwards return without advancing the
// simulator. The destructor's second call does nothing.
void CPlcServer::Stop()
{
    if (m_stopped)
        return;
    m_stopped = true;
    m_sim.StopStreams();
    asio::error_code ec;
    m_acceptor.close(ec);
    m_timer.cancel();
    for (auto& [id, s] : m_sessions)
    {
        s->Shut();
        m_sim.RemoveClient(id);
    }
    m_sessions.clear();
}

} // namespace plcsim
