/*
 * Runs the simulator without clients and writes the records its tap delivers to a file, stepping
 * simulated time in a loop instead of following a clock. One lambda numbers, optionally damages,
 * writes and counts, and the opening records go through it as well as the tapped ones, so a single
 * sequence and one set of totals cover the whole file.
 */
#include "plcsim/Recorder.h"

#include "netutils/QvFile.h"
#include "plcsim/SimClock.h"

namespace plcsim
{
namespace
{
class CNullSink : public CPlcSimulator::ISink
{
public:
    void Send(CPlcSimulator::ClientId, const std::vector<unsigned char>&, bool) override {}
    void Close(CPlcSimulator::ClientId) override {}
};
} // namespace

RecordResult RecordFile(const SimConfig& config, const std::string& path, double seconds)
{
    RecordResult result;
    CQvFile file;
    if (!file.Open(path.c_str(), QV_FILE_WRITE))
    {
        result.error = "cannot write " + path;
        return result;
    }
    CNullSink sink;
    CPlcSimulator sim(config, &sink);
    CFaultInjector faults(config.seed * 13 + 5, config.faultRate);
    // For a 100 second recording, the first record written once simulated time reaches 90 gets the
    // bad checksum; broken then keeps this branch from running again.
    const double breakAt = seconds * 0.9;
    bool broken = !config.faults;
    bool failed = false;
    uint32_t sequence = 0;
    auto write = [&](std::vector<unsigned char> record)
    {
        // Read before any damage, so perType counts a record under the type it was built with; one
        // shorter than 36 bytes cannot hold the four bytes at offset 32 and counts as 0.
        const uint32_t type = record.size() >= 36 ? QvGetU32(&record[32]) : 0;
        Restamp(record, ++sequence); // one count for the file, in writing order
        if (config.faults)
        {
            FaultKind kind = FaultKind::None;
            if (!broken && sim.Now() >= breakAt)
            {
                record = faults.Damage(std::move(record), FaultKind::BadCrc);
                kind = FaultKind::BadCrc;
                broken = true;
            }
            else
                record = faults.Apply(std::move(record), false, kind);
            if (kind != FaultKind::None)
                ++result.damaged;
        }
        if (!file.Write(record.data(), static_cast<unsigned long>(record.size())))
            failed = true;
        ++result.records;
        result.bytes += record.size();
        ++result.perType[type];
    };
    sim.SetTap(write);
    // A player needs the sonar's description and settings before its first ping.
    const QvTime start = QvTimeFromUnix(sim.UnixTime(0.0));
    CMultibeam& mb = sim.Multibeam();
    write(mb.ConfigRecord(start, 0));
    write(mb.RemoteSettingsRecord(start, 0));
    write(QvBuildRemoteControl(mb.Device(), start, 1003, mb.Settings().range));
    for (double t = 0.0; t <= seconds && !failed; t += 0.05)
        sim.Advance(t);
    file.Close();
    if (failed)
    {
        result.error = "write failed on " + path;
        return result;
    }
    result.ok = true;
    return result;
}
} // namespace plcsim
