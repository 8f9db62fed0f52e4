// The PLC simulator's command handling fed any bytes a console could send, sealed as a command record so
// mutation reaches the argument readers. Every command must be answered and nothing may read past it.
#include "FuzzEntry.h"
#include "FuzzTemp.h"

#include "plcsim/Simulator.h"

#include <cstdlib>

namespace
{
struct Sink : plcsim::CPlcSimulator::ISink
{
    size_t sent = 0;
    void Send(plcsim::CPlcSimulator::ClientId, const std::vector<unsigned char>&, bool) override { ++sent; }
    void Close(plcsim::CPlcSimulator::ClientId) override {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Sink sink;
    static plcsim::CPlcSimulator* sim = []
    {
        plcsim::SimConfig config;
        config.dataRoot = FuzzTempPath("plc");
        config.alarms = false;
        auto* s = new plcsim::CPlcSimulator(config, &sink);
        return s;
    }();
    static uint32_t client = 0;
    // A shutdown drops every client; a fresh one each run keeps the PLC listening.
    sim->AddClient(++client);
    const std::vector<unsigned char> record = FuzzSealed(data, size, 20000);
    const size_t before = sink.sent;
    sim->OnRecord(client, record.data(), record.size());
    if (sink.sent == before)
        std::abort(); // a sound command record always gets its acknowledgement
    sim->RemoveClient(client);
    return 0;
}
