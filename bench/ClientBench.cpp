// Receive throughput of the controller client on loopback (framing, checking, one callback per
// record) against a plain socket read of the same bytes, in the same run, as a ratio.
#include "netutils/QvRecord.h"
#include "remotemarl/MarlRemoteClient.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <asio.hpp>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using asio::ip::tcp;

namespace
{
std::vector<unsigned char> Stream(size_t targetBytes, size_t& recordBytes)
{
    QvSideScanPing ping;
    ping.port.assign(8000, 0x1234);
    ping.starboard.assign(8000, 0x2345);
    const auto record = QvBuildSideScan(11002, {}, ping);
    recordBytes = record.size();
    std::vector<unsigned char> stream;
    while (stream.size() < targetBytes)
        stream.insert(stream.end(), record.begin(), record.end());
    return stream;
}

// Serves the stream once to the next connection, a record per write as a PLC sends it, then closes it.
// (One write of the whole stream would leave the kernel to cut it, and slows the plain reader with it.)
class Sender
{
public:
    Sender(const std::vector<unsigned char>& stream, size_t piece)
        : m_acceptor(m_io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0))
    {
        m_thread = std::thread(
            [this, &stream, piece]
            {
                tcp::socket peer(m_io);
                m_acceptor.accept(peer);
                peer.set_option(tcp::no_delay(true));
                std::error_code ec;
                for (size_t at = 0; at < stream.size() && !ec; at += piece)
                    asio::write(peer, asio::buffer(stream.data() + at, std::min(piece, stream.size() - at)),
                                ec);
                peer.shutdown(tcp::socket::shutdown_send, ec);
                // Wait for the reader to finish before closing, so nothing is reset in flight.
                unsigned char b;
                peer.read_some(asio::buffer(&b, 1), ec);
            });
    }
    ~Sender() { m_thread.join(); }
    unsigned short Port() const { return m_acceptor.local_endpoint().port(); }

private:
    asio::io_context m_io;
    tcp::acceptor m_acceptor;
    std::thread m_thread;
};

struct Counter
{
    std::mutex mutex;
    std::condition_variable done;
    size_t bytes = 0;
    size_t want = 0;
    static void OnRecord(void* context, unsigned char*, unsigned long length)
    {
        auto* c = static_cast<Counter*>(context);
        std::lock_guard<std::mutex> lock(c->mutex);
        c->bytes += length;
        if (c->bytes >= c->want)
            c->done.notify_all();
    }
    static void OnStatus(void*, unsigned char*, unsigned long) {}
};

double ClientSeconds(const std::vector<unsigned char>& stream, size_t piece)
{
    Sender sender(stream, piece);
    Counter counter;
    counter.want = stream.size();
    CMarlRemoteClient client;
    const auto start = std::chrono::steady_clock::now();
    if (!client.Connect(&Counter::OnStatus, &counter, &Counter::OnRecord, &counter, "127.0.0.1",
                        sender.Port()))
        return -1.0;
    {
        std::unique_lock<std::mutex> lock(counter.mutex);
        counter.done.wait(lock, [&] { return counter.bytes >= counter.want; });
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    client.Disconnect();
    return s;
}

double PlainSeconds(const std::vector<unsigned char>& stream, size_t piece)
{
    Sender sender(stream, piece);
    asio::io_context io;
    tcp::socket socket(io);
    std::vector<unsigned char> buffer(65536);
    const auto start = std::chrono::steady_clock::now();
    socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), sender.Port()));
    size_t got = 0;
    std::error_code ec;
    while (got < stream.size() && !ec)
        got += socket.read_some(asio::buffer(buffer), ec);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    socket.close();
    return s;
}

void BM_ClientReceiveVsPlainSocket(benchmark::State& state)
{
    size_t recordBytes = 0;
    const auto stream = Stream(256u << 20, recordBytes);
    double client = 0.0, plain = 0.0;
    for (auto _ : state)
    {
        plain += PlainSeconds(stream, recordBytes);
        client += ClientSeconds(stream, recordBytes);
    }
    const double mb = double(stream.size()) * double(state.iterations()) / 1e6;
    state.counters["plain_MBps"] = mb / plain;
    state.counters["client_MBps"] = mb / client;
    state.counters["client_records_per_s"] =
        double(stream.size() / recordBytes) * double(state.iterations()) / client;
    state.counters["client_over_plain"] = (mb / client) / (mb / plain);
}
// Each repetition one plain read and one client read of the stream, so each ratio is of one run.
BENCHMARK(BM_ClientReceiveVsPlainSocket)
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
} // namespace

BENCHMARK_MAIN();
