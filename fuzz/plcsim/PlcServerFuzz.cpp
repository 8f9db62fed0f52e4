// plcsim with several consoles at once, in-process: any bytes, raw or sealed as command records, from up to
// four consoles, interleaved as the input says, each console's stream cut into records by the framer the
// server gives it and handed to the simulator's command handling, as the server does, but without
// sockets and without the PLC's clock: the streams, alarms and health checks that fall due as time goes on
// are the loopback run's (fuzz/plcsim/PlcLinksFuzz.cpp, the same over real links, with the server's clock).
// Every console must go on being answered (or be closed by a shutdown it asked for), and a console that
// comes afterwards is served.
#include "ConsoleSegments.h"
#include "FuzzTemp.h"

#include "netutils/QvCommand.h"
#include "netutils/QvProtocol.h"
#include "netutils/QvRecord.h"
#include "netutils/QvStreamFramer.h"
#include "plcsim/Simulator.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

namespace
{
using consolesegments::Command;
using consolesegments::ProbeId;
using ClientId = plcsim::CPlcSimulator::ClientId;

// What the simulator sends each console: the ids of the acknowledgements, and who it closed.
struct Links : plcsim::CPlcSimulator::ISink
{
    std::map<ClientId, std::set<uint32_t>> acknowledged;
    std::set<ClientId> closed;

    void Send(ClientId client, const std::vector<unsigned char>& record, bool) override
    {
        if (record.size() >= QV_MIN_RECORD + 12 && QvGetU32(record.data() + 32) == QvType::Acknowledge)
            acknowledged[client].insert(QvGetU32(record.data() + QV_HEADER_SIZE + 4));
    }
    void Close(ClientId client) override { closed.insert(client); }
};

struct Console
{
    ClientId id = 0;
    CQvStreamFramer framer;
};

class CPlc
{
public:
    CPlc()
    {
        plcsim::SimConfig config;
        config.dataRoot = m_root;
        config.alarms = false;
        m_sim = std::make_unique<plcsim::CPlcSimulator>(config, &m_links);
    }

    // What the input logged goes, so that each input meets an empty data root (the logger passes over every
    // name already taken, one by one).
    void Clean() const
    {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(m_root, ignored))
            std::filesystem::remove_all(entry.path(), ignored);
    }

    void Connect(Console& console)
    {
        console.id = ++m_lastId;
        console.framer.Reset();
        m_sim->AddClient(console.id);
    }
    // As the server's reader: the bytes into the console's framer, each whole record to the simulator
    // while the link is served. quiet: the link then stays silent, so a record still short of the length
    // its header claims is a lie, and the search goes on behind it.
    void Receive(Console& console, const unsigned char* bytes, size_t n, bool quiet)
    {
        console.framer.Append(bytes, n);
        HandOver(console);
        while (quiet && Serving(console) && console.framer.Waiting())
        {
            console.framer.LinkQuiet();
            HandOver(console);
        }
    }
    bool Serving(const Console& console) const { return !m_links.closed.count(console.id); }
    bool Answered(const Console& console, uint32_t id) const
    {
        const auto it = m_links.acknowledged.find(console.id);
        return it != m_links.acknowledged.end() && it->second.count(id);
    }
    void Disconnect(Console& console)
    {
        if (Serving(console))
            m_sim->RemoveClient(console.id);
        m_links.acknowledged.erase(console.id);
        m_links.closed.erase(console.id);
    }

private:
    void HandOver(Console& console)
    {
        const unsigned char* record = nullptr;
        size_t length = 0;
        while (Serving(console) && console.framer.Next(record, length))
            m_sim->OnRecord(console.id, record, length);
    }

    const std::string m_root = FuzzTempPath("plc");
    Links m_links;
    std::unique_ptr<plcsim::CPlcSimulator> m_sim;
    ClientId m_lastId = 0;
};
} // namespace

MARL_FUZZ_ENTRY(FuzzPlcServer)
{
    static CPlc* plc = new CPlc; // lives for the whole run, as the server does
    // Made once: a framer zeroes its few MB when it is made, and Connect resets it as a new link does.
    static Console* consoles = new Console[5];
    if (size == 0)
        return 0;
    const size_t count = consolesegments::Consoles(data, size);
    for (size_t i = 0; i < count; ++i)
        plc->Connect(consoles[i]);
    consolesegments::ForEach(data, size,
                             [&](size_t console, const unsigned char* bytes, size_t n)
                             { plc->Receive(consoles[console], bytes, n, false); });
    for (size_t i = 0; i < count; ++i)
    {
        const auto probe = Command(QvCommand::Version, ProbeId + uint32_t(i));
        plc->Receive(consoles[i], probe.data(), probe.size(), true);
        if (plc->Serving(consoles[i]) && !plc->Answered(consoles[i], ProbeId + uint32_t(i)))
        {
            std::fprintf(stderr, "console %zu was neither answered nor closed\n", i);
            std::abort();
        }
        plc->Disconnect(consoles[i]);
    }

    // A console that comes now is answered; it also stops any logging the input started.
    Console& late = consoles[4];
    plc->Connect(late);
    const auto stop = Command(QvCommand::Logging, ProbeId + 8, false);
    plc->Receive(late, stop.data(), stop.size(), true);
    if (!plc->Answered(late, ProbeId + 8))
    {
        std::fprintf(stderr, "a console connecting after the input was not served\n");
        std::abort();
    }
    plc->Disconnect(late);
    plc->Clean();
    return 0;
}
