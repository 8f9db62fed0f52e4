#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A PLC of a test's own on a free loopback port, speaking the record format through netutils' builders:
// it answers every command with an acknowledgement of status 1, the run list with the text it is given,
// and records what each connection asked. A test sends it anything else through Send.
class CFakePlcPeer
{
public:
    struct Command
    {
        uint32_t code = 0;
        uint32_t device = 0;
        uint32_t firstArgument = 0; // the record type of a Subscribe, 0 when there is none
    };

    explicit CFakePlcPeer(std::string runList);
    ~CFakePlcPeer();
    CFakePlcPeer(const CFakePlcPeer&) = delete;
    CFakePlcPeer& operator=(const CFakePlcPeer&) = delete;

    unsigned Port() const { return m_port; }

    // Connections accepted so far, in order; index 0 is the first.
    size_t Connections() const;
    // Whether the console still holds the connection open (no end of stream seen).
    bool IsOpen(size_t connection) const;
    std::vector<Command> Commands(size_t connection) const;
    bool Asked(size_t connection, uint32_t code, uint32_t device, uint32_t firstArgument) const;
    // Sends bytes on a connection, as the PLC would; false when it is closed.
    bool Send(size_t connection, const std::vector<unsigned char>& bytes);

private:
    struct Connection;
    void AcceptLoop();
    void ReadLoop(const std::shared_ptr<Connection>& c);
    void Answer(Connection& c, const unsigned char* record, size_t length);

    std::string m_runList;
    int m_listener = -1;
    unsigned m_port = 0;
    bool m_stop = false;
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<Connection>> m_connections;
    std::thread m_acceptor;
    std::vector<std::thread> m_readers; // added by the acceptor only
};
