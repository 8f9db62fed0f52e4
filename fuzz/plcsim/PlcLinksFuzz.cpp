// plcsim's server with several consoles at once: any bytes, raw or sealed as command records, from up to
// four clients over loopback, interleaved as the input says. Every client's link must go on answering
// (or be closed by a shutdown it asked for), and a console that connects afterwards is served.
#include "ConsoleSegments.h"
#include "FuzzTemp.h"

#include "netutils/QvCommand.h"
#include "netutils/QvProtocol.h"
#include "netutils/QvRecord.h"
#include "netutils/QvStreamFramer.h"
#include "plcsim/Server.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using consolesegments::Command;
using consolesegments::ProbeId;

int ConnectTo(unsigned port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    at.sin_port = htons(uint16_t(port));
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0)
    {
        std::perror("connect to the server");
        std::abort();
    }
    return fd;
}

void SendAll(int fd, const unsigned char* bytes, size_t n)
{
    // A link the server closed (a shutdown) only refuses; that is not a finding.
    while (n > 0)
    {
        const ssize_t sent = ::send(fd, bytes, n, MSG_NOSIGNAL);
        if (sent <= 0)
            return;
        bytes += sent;
        n -= size_t(sent);
    }
}

// Reads until the acknowledgement of id comes (true) or the server closes the link (false); a link
// that neither answers nor closes within the bound is a wedged server.
bool AwaitAck(int fd, uint32_t id)
{
    CQvStreamFramer framer;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end)
    {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        unsigned char* area = framer.WriteArea(1 << 20);
        const ssize_t n = ::recv(fd, area, 1 << 20, 0);
        if (n <= 0)
            return false;
        framer.Commit(size_t(n));
        const unsigned char* record = nullptr;
        size_t length = 0;
        while (framer.Next(record, length))
            if (QvGetU32(record + 32) == QvType::Acknowledge && length >= QV_MIN_RECORD + 12 &&
                QvGetU32(record + QV_HEADER_SIZE + 4) == id)
                return true;
    }
    std::fprintf(stderr, "the server neither answered command %08x nor closed the link\n", id);
    std::abort();
}

struct Server
{
    asio::io_context io;
    std::unique_ptr<plcsim::CPlcServer> server;
    std::thread thread;

    Server()
    {
        plcsim::SimConfig config;
        config.dataRoot = FuzzTempPath("plc");
        config.alarms = false;
        server = std::make_unique<plcsim::CPlcServer>(io, config);
        std::string error;
        if (!server->Listen("127.0.0.1", 0, error))
        {
            std::fprintf(stderr, "listen: %s\n", error.c_str());
            std::abort();
        }
        thread = std::thread([this] { io.run(); });
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Server* plc = new Server; // lives for the whole run
    if (size == 0)
        return 0;
    const size_t clients = consolesegments::Consoles(data, size);
    std::vector<int> links;
    for (size_t i = 0; i < clients; ++i)
        links.push_back(ConnectTo(plc->server->Port()));
    consolesegments::ForEach(data, size,
                             [&](size_t client, const unsigned char* bytes, size_t n)
                             { SendAll(links[client], bytes, n); });
    for (size_t i = 0; i < clients; ++i)
    {
        const auto probe = Command(QvCommand::Version, ProbeId + uint32_t(i));
        SendAll(links[i], probe.data(), probe.size());
        AwaitAck(links[i], ProbeId + uint32_t(i));
        ::close(links[i]);
    }

    // A console that comes now is answered; it also stops any logging the input started.
    const int late = ConnectTo(plc->server->Port());
    const auto stop = Command(QvCommand::Logging, ProbeId + 8, false);
    SendAll(late, stop.data(), stop.size());
    if (!AwaitAck(late, ProbeId + 8))
    {
        std::fprintf(stderr, "a console connecting after the input was not served\n");
        std::abort();
    }
    ::close(late);
    return 0;
}
