// Any bytes from a PLC over a real loopback link into the client library: its reader, framer and delivery,
// then the intake the session hands its callbacks to. Every record delivered must be whole and sound and
// reach the callback of its type; the peer's close ends the input and the library's report of it.
#include "FuzzTargets.h"

#include "intake/RecordIntake.h"
#include "netutils/QvProtocol.h"
#include "platform/Clock.h"
#include "platform/MessageBoxService.h"
#include "remotemarl/MarlRemoteClient.h"

#include <QCoreApplication>
#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
struct Delivery
{
    CRecordIntake* intake = nullptr;
    std::mutex mutex;
    std::condition_variable changed;
    bool lost = false; // a status-0 acknowledgement came: the library's own when the peer closed

    static void Check(unsigned char* bytes, unsigned long length, bool status)
    {
        if (CQvProtocol::Check(bytes, length) != QvCheck::Ok)
        {
            std::fprintf(stderr, "a record of %lu bytes was delivered unsound\n", length);
            std::abort();
        }
        const uint32_t type = QvGetU32(bytes + 32);
        const bool statusType = type == QvType::Acknowledge || type == QvType::StatusMessage;
        if (statusType != status || type == QvType::Command)
        {
            std::fprintf(stderr, "type %u reached the %s callback\n", type, status ? "status" : "data");
            std::abort();
        }
    }
    static void OnStatus(void* context, unsigned char* bytes, unsigned long length)
    {
        auto* d = static_cast<Delivery*>(context);
        Check(bytes, length, true);
        CRecordIntake::StatusCallback(d->intake, bytes, length);
        if (QvGetU32(bytes + 32) == QvType::Acknowledge && QvGetU32(bytes + QV_HEADER_SIZE) == 0)
        {
            std::lock_guard<std::mutex> lock(d->mutex);
            d->lost = true;
            d->changed.notify_all();
        }
    }
    static void OnData(void* context, unsigned char* bytes, unsigned long length)
    {
        auto* d = static_cast<Delivery*>(context);
        Check(bytes, length, false);
        CRecordIntake::DataCallback(d->intake, bytes, length);
    }
};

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
    static int argc = 1;
    static char name[] = "client_receive_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static CScriptedMessageBox boxes;
    static CFakeClock clock;
    static CCountingTargets targets;
    static CRecordIntake intake(boxes, clock);
    static unsigned port = 0;
    static const int listener = Listener(port);
    static bool wired = false;
    if (!wired)
    {
        CRecordIntake::Receivers to;
        to.sinks = &targets.sinks;
        to.description = &targets;
        to.report = &targets;
        intake.SetReceivers(to);
        wired = true;
    }
    boxes.Reset();

    Delivery delivery;
    delivery.intake = &intake;
    CMarlRemoteClient client;
    if (!client.Connect(&Delivery::OnStatus, &delivery, &Delivery::OnData, &delivery, "127.0.0.1", port))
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
    {
        std::unique_lock<std::mutex> lock(delivery.mutex);
        if (!delivery.changed.wait_for(lock, std::chrono::seconds(10), [&] { return delivery.lost; }))
        {
            std::fprintf(stderr, "the peer's close was never reported\n");
            std::abort();
        }
    }
    client.Disconnect();
    ::close(peer);
    while (intake.DataWaiting() > 0)
        intake.OnDataReady();
    while (intake.StatusWaiting() > 0)
        intake.OnStatusReady();
    // Nobody runs the event loop here: the messages the callbacks posted would pile up.
    QCoreApplication::removePostedEvents(&intake);
    return 0;
}
