// Any bytes from a PLC over a real loopback link into the client library: its reader, framer and delivery,
// then the intake the session hands its callbacks to (fuzz/remotemarl/ClientReceiveFuzz.cpp reaches the
// same from memory, many times faster). Every record delivered must be whole and sound and
// reach the callback of its type; the peer's close ends the input and the library's report of it.
#include "CheckedDelivery.h"

#include "remotemarl/MarlRemoteClient.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
int Listener(unsigned& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof at;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length) != 0)
        std::abort();
    port = ntohs(at.sin_port);
    return fd;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static unsigned port = 0;
    static const int listener = Listener(port);
    CCheckedDelivery delivery;
    delivery.intake = &FuzzIntake();
    CMarlRemoteClient client;
    if (!client.Connect(&CCheckedDelivery::OnStatus, &delivery, &CCheckedDelivery::OnData, &delivery,
                        "127.0.0.1", port))
        std::abort();
    const int peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0)
        std::abort();
    // In two writes, so a record may be cut between two reads.
    const size_t first = size ? data[0] * size / 256 : 0;
    if (first > 0)
        (void)::send(peer, data, first, MSG_NOSIGNAL);
    if (size > first)
        (void)::send(peer, data + first, size - first, MSG_NOSIGNAL);
    ::shutdown(peer, SHUT_WR);
    if (!delivery.WaitLost(std::chrono::seconds(10)))
    {
        std::fprintf(stderr, "the peer's close was never reported\n");
        std::abort();
    }
    client.Disconnect();
    ::close(peer);
    DrainIntake(*delivery.intake);
    return 0;
}
