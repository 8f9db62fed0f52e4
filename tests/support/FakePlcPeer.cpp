/*
 * Runs a loopback TCP server in which one thread accepts connections and one more per connection
 * reads, frames and answers commands. m_mutex guards the stop flag, the connection list and each
 * connection's open flag and command log, so tests can query them while the threads run. Every
 * loop polls for at most 50 ms, which is how the threads notice the stop flag without being woken.
 */
#include "support/FakePlcPeer.h"

#include "netutils/QvAcknowlege.h"
#include "netutils/QvCommand.h"
#include "netutils/QvRecord.h"
#include "netutils/QvStreamFramer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

struct CFakePlcPeer::Connection
{
    int fd = -1;
    bool open = true;
    std::vector<Command> commands;
    // Keeps a reader's answer and a test's Send from interleaving their bytes on the one socket.
    std::mutex sendMutex;
    CQvStreamFramer framer;
};

CFakePlcPeer::CFakePlcPeer(std::string runList) : m_runList(std::move(runList))
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof at;
    // sin_port is still 0 here, so the kernel picks the port and getsockname reads it back. On
    // failure the port stays 0 and no thread starts.
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
        ::listen(m_listener, 8) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&at), &length) != 0)
        return;
    m_port = ntohs(at.sin_port);
    m_acceptor = std::thread([this] { AcceptLoop(); });
}

CFakePlcPeer::~CFakePlcPeer()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    // The acceptor goes first because it alone appends to m_readers; descriptors are closed only
    // once no thread can use them.
    if (m_acceptor.joinable())
        m_acceptor.join();
    for (std::thread& t : m_readers)
        t.join();
    for (const auto& c : m_connections)
        ::close(c->fd);
    if (m_listener >= 0)
        ::close(m_listener);
}

void CFakePlcPeer::AcceptLoop()
{
    for (;;)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stop)
                return;
        }
        pollfd p{m_listener, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        auto c = std::make_shared<Connection>();
        c->fd = fd;
        // Held over both insertions, so the new reader, which takes this lock first, starts with
        // its connection already listed.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_connections.push_back(c);
        m_readers.emplace_back([this, c] { ReadLoop(c); });
    }
}

void CFakePlcPeer::ReadLoop(const std::shared_ptr<Connection>& c)
{
    for (;;)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stop)
                return;
        }
        pollfd p{c->fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        unsigned char* area = c->framer.WriteArea(65536);
        const ssize_t n = ::recv(c->fd, area, 65536, 0);
        if (n <= 0)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The descriptor stays open until the destructor, so a Send already past its check
            // cannot hit a reused number.
            c->open = false;
            return;
        }
        c->framer.Commit(size_t(n));
        const unsigned char* record = nullptr;
        size_t length = 0;
        // One recv can complete several records or none; a partial one waits in the framer for
        // more bytes.
        while (c->framer.Next(record, length))
            Answer(*c, record, length);
    }
}

void CFakePlcPeer::Answer(Connection& c, const unsigned char* record, size_t length)
{
    if (QvGetU32(record + 32) != QvType::Command)
        return;
    CQvCommandReader args(record + QV_HEADER_SIZE, length - QV_MIN_RECORD);
    if (!args.Valid())
        return;
    Command command;
    command.code = args.Code();
    command.device = QvGetU32(record + 36);
    // A command without an argument is logged with 0, the same as one that passes 0.
    if (args.Remaining() >= 4)
        command.firstArgument = args.U32();
    {
        // Logged before the answer goes out, so a test that has seen the acknowledgement finds the
        // command here.
        std::lock_guard<std::mutex> lock(m_mutex);
        c.commands.push_back(command);
    }
    std::vector<unsigned char> answer =
        QvBuildAcknowledge(0, {}, QV_STATUS_OK, args.Id(), int32_t(args.Code()));
    if (command.code == uint32_t(QvCommand::RunList))
    {
        // Joined to the acknowledgement in one buffer, so nothing from Send can come between them.
        const auto list = QvBuildStatus(0, {}, 0, 0, 2, m_runList);
        answer.insert(answer.end(), list.begin(), list.end());
    }
    std::lock_guard<std::mutex> lock(c.sendMutex);
    (void)::send(c.fd, answer.data(), answer.size(), MSG_NOSIGNAL);
}

size_t CFakePlcPeer::Connections() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connections.size();
}

bool CFakePlcPeer::IsOpen(size_t connection) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return connection < m_connections.size() && m_connections[connection]->open;
}

std::vector<CFakePlcPeer::Command> CFakePlcPeer::Commands(size_t connection) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return connection < m_connections.size() ? m_connections[connection]->commands : std::vector<Command>{};
}

bool CFakePlcPeer::Asked(size_t connection, uint32_t code, uint32_t device, uint32_t firstArgument) const
{
    // Searches a copy, so the lock is not held during the loop.
    for (const Command& c : Commands(connection))
        if (c.code == code && c.device == device && c.firstArgument == firstArgument)
            return true;
    return false;
}

bool CFakePlcPeer::Send(size_t connection, const std::vector<unsigned char>& bytes)
{
    std::shared_ptr<Connection> c;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (connection >= m_connections.size() || !m_connections[connection]->open)
            return false;
        // The shared pointer lets the send run without m_mutex, so a blocked send does not stall
        // the other connections.
        c = m_connections[connection];
    }
    std::lock_guard<std::mutex> lock(c->sendMutex);
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE; a partial
    // send also counts as false.
    return ::send(c->fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
}
