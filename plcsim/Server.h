// The PLC's TCP side: accepts consoles on one address and port, cuts their command records out of the
// stream, and writes the simulator's answers and streams back. One thread serves every link and answers
// every command; the sensors' records are made by the simulator's workers beside it.
#pragma once

#include "plcsim/Simulator.h"

#include <asio.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace plcsim
{

class CPlcServer : public CPlcSimulator::ISink
{
public:
    CPlcServer(asio::io_context& io, const SimConfig& config);
    ~CPlcServer() override;

    // Binds and listens; port 0 takes a free one. False (with the reason) when the address cannot be had.
    // The PLC's clock starts here.
    bool Listen(const std::string& address, uint16_t port, std::string& error);
    uint16_t Port() const { return m_port; }
    // Closes the listener and every link.
    void Stop();

    CPlcSimulator& Simulator() { return m_sim; }

    // Stream records queued beyond this for one console are dropped until its link catches up.
    static constexpr size_t MaxQueuedBytes = 48u * 1024 * 1024;
    // Links served at once; one more is told why (a code-15 alarm) and closed, so a flood of connections
    // cannot take the machine.
    static constexpr size_t MaxConsoles = 64;

private:
    class CSession;
    void Accept();
    void Tick();
    // Simulated seconds since Listen.
    double Now() const;
    // A worker has made records: hand them out on the serving thread, once for however many ask.
    void Wake();
    void Send(CPlcSimulator::ClientId client, const std::vector<unsigned char>& record, bool data) override;
    void Close(CPlcSimulator::ClientId client) override;
    void ShuttingDown(const std::vector<unsigned char>& notice) override;
    void Drop(CPlcSimulator::ClientId client);
    void Refuse(asio::ip::tcp::socket socket, const std::vector<unsigned char>& notice);

    asio::io_context& m_io;
    asio::ip::tcp::acceptor m_acceptor;
    asio::steady_timer m_timer;
    SimConfig m_config;
    CPlcSimulator m_sim;
    double m_rateScale;
    std::chrono::steady_clock::time_point m_start;
    std::map<CPlcSimulator::ClientId, std::shared_ptr<CSession>> m_sessions;
    CPlcSimulator::ClientId m_nextId = 1;
    uint64_t m_shutdowns = 0; // an accept begun before the last shutdown belongs to it
    std::vector<unsigned char> m_lastNotice;
    std::atomic<bool> m_wakePosted{false};
    uint16_t m_port = 0;
    bool m_stopped = false;
};

} // namespace plcsim
