// The PLC: its sensors over one scene, the commands it answers, its alarms and its logger. Transport-free:
// the server (or the recorder) feeds it whole records and simulated time, and it hands back what to send.
// Each sensor's records are made by a worker thread of its own (plcsim/StreamWorker.h); everything else,
// commands, alarms and the hand-out of what the workers made, runs on the caller's thread.
#pragma once

#include "netutils/QvCommand.h"
#include "plcsim/Alarms.h"
#include "plcsim/EdgeTechSonar.h"
#include "plcsim/Faults.h"
#include "plcsim/Logger.h"
#include "plcsim/Multibeam.h"
#include "plcsim/Scene.h"
#include "plcsim/StreamWorker.h"
#include "plcsim/Vehicle.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace plcsim
{

struct SourceContext;

struct SimConfig
{
    std::filesystem::path dataRoot;
    double rateScale = 1.0; // simulated seconds per wall second
    bool alarms = true;
    bool faults = false;
    double faultRate = 0.03; // share of data records damaged with faults on
    uint32_t seed = 1;
    double startUnix = 0.0; // UTC of simulated time 0; 0 = now
};

class CPlcSimulator
{
public:
    using ClientId = uint32_t;

    class ISink
    {
    public:
        virtual ~ISink() = default;
        // data: a stream record, which a slow link may drop; otherwise an answer or a status message.
        virtual void Send(ClientId client, const std::vector<unsigned char>& record, bool data) = 0;
        // Close the link once what was sent has gone out.
        virtual void Close(ClientId client) = 0;
        // The PLC shuts down: a link still being taken up gets this notice and is closed as well.
        virtual void ShuttingDown(const std::vector<unsigned char>& /*notice*/) {}
    };

    CPlcSimulator(const SimConfig& config, ISink* sink);
    ~CPlcSimulator();

    void AddClient(ClientId client);
    void RemoveClient(ClientId client);
    // One sound record from a console (anything but a command is ignored).
    void OnRecord(ClientId client, const unsigned char* bytes, size_t length);
    // Hands out everything made up to simulated time t: made to order and waited for, or, once live, what
    // the workers have made so far. Alarms and health checks fall due here too.
    void Advance(double t);
    // From now on the workers keep pace with clock (simulated seconds) on their own, from the UTC instant
    // startUnix, and call wake when they have made something; the caller then calls Advance. A stream
    // that cannot keep up says so on standard error (again, later, while it stays or falls behind).
    void Live(std::function<double()> clock, double rate, double startUnix, std::function<void()> wake);
    // Makes nothing more (the workers are joined); for the server's end.
    void StopStreams();

    // The first and only record of a link the PLC will not serve: a code-15 alarm, which makes the
    // console drop the link, with the reason.
    std::vector<unsigned char> LinkRefusal(const std::string& why);

    // Every stream, whether subscribed or not, goes to the tap as well (the recorder uses it).
    void SetTap(std::function<void(const std::vector<unsigned char>&)> tap);

    double Now() const { return m_now; }
    double UnixTime(double t) const { return m_startUnix + t; }
    const CScene& Scene() const { return *m_scene; }
    const CVehicle& Vehicle() const { return *m_vehicle; }
    // The sensors themselves, for the recorder and the tests: only between calls of Advance, never live.
    CMultibeam& Multibeam() { return *m_multibeam; }
    CEdgeTechSonar* EdgeTech(uint32_t device);
    CAlarms& Alarms() { return m_alarms; }
    CSqvLogger& Logger() { return m_logger; }

    // What logging every stream fills the data disk with now, bytes a wall second.
    double LogBytesPerSecond() const;
    // The data root's free space is looked at once a wall second; tests give their own figure.
    void SetFreeSpaceProbe(std::function<std::optional<uint64_t>()> probe) { m_freeSpace = std::move(probe); }
    // Free space below what the present rates log in this many seconds raises the low-space warning.
    static constexpr double LowSpaceSeconds = 600.0;

private:
    enum Source
    {
        SrcSssHf,
        SrcSssLf,
        SrcSbp,
        SrcMultibeam,
        SrcNavigation,
        SourceCount
    };
    struct Client
    {
        std::set<std::pair<uint32_t, uint32_t>> subscriptions;
        bool autoHealth = false;
        double healthInterval = 10.0; // simulated seconds
        double nextHealth = 0.0;
        uint32_t sequence = 0; // of the last record sent to it
    };

    void UpdateDemand();
    void Emit(MadeRecord& record);
    // Every record for a console goes out here, numbered in its sending order.
    void SendTo(ClientId id, Client& client, std::vector<unsigned char> record, bool data);
    void Reply(ClientId client, const std::vector<unsigned char>& record);
    void Broadcast(const std::vector<unsigned char>& record);
    std::vector<unsigned char> Ack(uint32_t status, uint32_t id, uint32_t code);
    std::vector<unsigned char> StatusMessage(uint32_t device, uint32_t type, uint32_t mode, int code,
                                             const std::string& text);
    std::vector<unsigned char> LoggingReport();
    // Logging stopped or would not start on its own account: stderr, the alarm; what to send every console.
    std::vector<std::vector<unsigned char>> LoggingFailed(bool wasLogging);
    // Logging runs again: the logger's alarms are cleared; the clears to send.
    std::vector<std::vector<unsigned char>> ClearLoggingAlarms();
    void WatchSpace(double t);
    std::vector<std::pair<uint32_t, int>> HealthPairs() const;
    void HealthCheck(ClientId client, bool report);
    void Shutdown();
    CStreamWorker* WorkerOf(uint32_t device);
    // Device commands; return the acknowledgement status and add the answers to send after it.
    uint32_t DeviceCommand(uint32_t code, uint32_t device, CQvCommandReader& args,
                           std::vector<std::vector<unsigned char>>& answers);
    uint32_t SystemCommand(ClientId client, uint32_t code, CQvCommandReader& args,
                           std::vector<std::vector<unsigned char>>& answers, bool& broadcast);
    QvTime TimeNow() const;

    SimConfig m_config;
    ISink* m_sink;
    double m_startUnix;
    double m_now = 0.0;
    uint32_t m_sequence = 0; // of the streams as the logger and the tap see them
    std::unique_ptr<CScene> m_scene;
    std::unique_ptr<CVehicle> m_vehicle;
    std::unique_ptr<CSideScanSonar> m_hf, m_lf;
    std::unique_ptr<CSubBottomProfiler> m_sbp;
    std::unique_ptr<CMultibeam> m_multibeam;
    CAlarms m_alarms;
    CSqvLogger m_logger;
    CFaultInjector m_faults;
    std::mt19937 m_faultRng{5};
    std::uniform_real_distribution<double> m_faultDice{0.0, 1.0};
    std::map<ClientId, Client> m_clients;
    std::function<void(const std::vector<unsigned char>&)> m_tap;
    bool m_live = false;
    std::function<std::optional<uint64_t>()> m_freeSpace;
    double m_nextSpaceCheck = 0.0;
    std::string m_spaceWarning; // the standing low-space warning's text
    CDemand m_demand;
    std::unique_ptr<SourceContext> m_context;
    // Last, so the workers stop before anything they use goes.
    std::unique_ptr<CTeam> m_hfTeam, m_lfTeam;
    std::unique_ptr<IStreamSource> m_sources[SourceCount];
    std::unique_ptr<CStreamWorker> m_workers[SourceCount];
};

} // namespace plcsim
