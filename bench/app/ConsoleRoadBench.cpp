// The whole console on a live link, measured from the outside of its road: the real program (pages,
// session, intake, display windows, all shown) under an X display, fed by plcsim at a --rate with every
// stream added through the "Displays" page, or by a burst sender that writes 64 side-scan pings at once.
// Counted per stream: the records that reached the console's socket (the client library's data callback,
// before the intake) and the lines the waterfall windows took into their pictures; the ratio drawn / sent
// is over the whole run, after the last record has been dispatched. Over a fixed window after a warm-up:
// the records per PLC second against plcsim's nominal rates, the console's CPU (process, GUI thread), and
// the GUI thread's time per stream (the dispatch of its records and the paints of its windows).
//
//   DISPLAY=:N bench_console_road [--plcsim=PATH] [--seconds=10] [benchmark flags]
#include "app/ConsoleProgram.h"
#include "console/ConsoleDlg.h"
#include "control/ConnectionPage.h"
#include "control/DisplaySetupPage.h"
#include "displays/DisplayWindow.h"
#include "mosaic/MosaicPictures.h"
#include "mosaic/MosaicSession.h"
#include "netutils/QvRecord.h"
#include "platform/AppMessage.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "remotemarl/MarlRemoteClient.h"
#include "settings/Settings.h"
#include "vehicle/TimeSeriesPlot.h"
#include "waterfall/WaterfallDisplay.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <array>
#include <asio.hpp>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <thread>

namespace
{
std::string g_plcsim = std::string(MARL_BINARY_DIR) + "/plcsim/plcsim";
double g_seconds = 10.0;

// The streams a console can add, with their nominal records per PLC second (docs/plcsim.md; the
// side-scans one ping per two-way travel of their range plus 2 %), and the group their time goes to.
enum Group
{
    GroupHf,
    GroupLf,
    GroupSbp,
    GroupNav,
    GroupMultibeam,
    GroupOther,
    GroupCount
};
const char* const GroupNames[GroupCount] = {"hf", "lf", "sbp", "nav", "mb", "other"};

struct Stream
{
    const char* name;
    uint32_t device, type;
    double nominal;
    Group group;
};
// The first three entries must stay in the order of display windows 0 to 2, because the
// drawn-over-sent ratios use one index for both, and the burst run reads entry 0. For hf the
// nominal rate is 1500 / 100 / 1.02, about 14.7 pings a second; for lf 1500 / 150 / 1.02, about
// 9.8.
constexpr std::array<Stream, 8> Streams = {{
    {"hf", 11002, 3000, 1500.0 / (2.0 * 50.0) / 1.02, GroupHf},
    {"lf", 11001, 3000, 1500.0 / (2.0 * 75.0) / 1.02, GroupLf},
    {"sbp", 11000, 3001, 4.0, GroupSbp},
    {"nav", 11004, 3100, 10.0, GroupNav},
    {"mb7000", 11003, 7000, 4.0, GroupMultibeam},
    {"mb7004", 11003, 7004, 4.0, GroupMultibeam},
    {"mb7006", 11003, 7006, 4.0, GroupMultibeam},
    {"mb7011", 11003, 7011, 4.0, GroupMultibeam},
}};

// Gives the index into Streams, or -1 for a record shorter than a header or of a device and type
// pair not listed. The length is checked first because the type and device are read at offsets 32
// and 36.
int StreamOf(const unsigned char* bytes, unsigned long length)
{
    if (length < QV_HEADER_SIZE)
        return -1;
    const uint32_t type = QvGetU32(bytes + 32), device = QvGetU32(bytes + 36);
    for (size_t i = 0; i < Streams.size(); ++i)
        if (Streams[i].device == device && Streams[i].type == type)
            return int(i);
    return -1;
}

// Maps a display window's index to the group its paint time is charged to: 3 to 7 count as nav, 8
// and 9 as multibeam, and an index outside 0 to 9 as other.
Group GroupOfDisplay(int index)
{
    switch (index)
    {
    case 0:
        return GroupHf;
    case 1:
        return GroupLf;
    case 2:
        return GroupSbp;
    case 8:
    case 9:
        return GroupMultibeam;
    default:
        return index >= 3 && index <= 7 ? GroupNav : GroupOther;
    }
}

// CPU time of the calling thread, so a wait in the event loop adds nothing. It gives the GUI
// thread's time because the callers run there.
double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// User plus system time of all threads in this process. plcsim is a separate process and stays out
// of it, while the burst sender's threads are counted in.
double ProcessCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// The real client library, counting what reaches its data callback and noting, in order, whose record
// each is: the intake takes them in the same order, one per posted message.
class CCountingClient : public CMarlRemoteClient
{
public:
    // The caller's data callback and context are stored before the base class connects, since
    // records may arrive as soon as the link is up. The status callback is passed through
    // untouched.
    bool Connect(MarlCallback status, void* statusContext, MarlCallback data, void* dataContext,
                 const char* ip, const unsigned int& port) override
    {
        m_data = data;
        m_dataContext = dataContext;
        return CMarlRemoteClient::Connect(status, statusContext, &CCountingClient::OnData, this, ip, port);
    }
    std::array<uint64_t, Streams.size()> Counts() const
    {
        std::array<uint64_t, Streams.size()> c{};
        for (size_t i = 0; i < c.size(); ++i)
            c[i] = m_counts[i].load();
        return c;
    }
    // Takes the stream index of the oldest record not yet matched to a dispatched message. -1
    // means an empty queue or a record of no listed stream; the event hook books both as other.
    int PopOrder()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_order.empty())
            return -1;
        const int s = m_order.front();
        m_order.pop_front();
        return s;
    }

private:
    // Counts the record, queues its stream and then hands it on. The queue entry has to exist
    // before the intake sees the record, or the GUI thread could dispatch the message and find
    // nothing to pop.
    static void OnData(void* context, unsigned char* bytes, unsigned long length)
    {
        auto* self = static_cast<CCountingClient*>(context);
        const int s = StreamOf(bytes, length);
        if (s >= 0)
            self->m_counts[size_t(s)].fetch_add(1);
        {
            std::lock_guard<std::mutex> lock(self->m_mutex);
            // Pushed even when s is -1, because a skipped entry would shift the later records onto
            // the wrong stream.
            self->m_order.push_back(s);
        }
        if (self->m_data)
            self->m_data(self->m_dataContext, bytes, length);
    }

    MarlCallback m_data = nullptr;
    void* m_dataContext = nullptr;
    std::array<std::atomic<uint64_t>, Streams.size()> m_counts{};
    std::mutex m_mutex;
    std::deque<int> m_order;
};

// What one run watches, for the application's event hook.
struct Run
{
    QObject* intake = nullptr;
    CCountingClient* client = nullptr;
    std::map<const QWidget*, int> windows; // top-level display window -> its index
    std::array<double, GroupCount> guiSeconds{};
};
Run* g_run = nullptr;

// Times, on the GUI thread, each record's dispatch and each paint of a display window, by stream.
class CTimingApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* e) override
    {
        // An event delivered inside a timed one is already covered by the outer measurement. An
        // UpdateRequest that sends Paint events to child widgets is therefore booked once, under
        // the outer event's group.
        if (m_depth > 0 || !g_run)
            return QApplication::notify(receiver, e);
        int group = -1;
        if (receiver == g_run->intake && e->type() == CAppMessageEvent::EventType() &&
            static_cast<CAppMessageEvent*>(e)->Message() == AppMsg::DataReady)
        {
            const int s = g_run->client ? g_run->client->PopOrder() : -1;
            group = s >= 0 ? int(Streams[size_t(s)].group) : int(GroupOther);
        }
        else if (e->type() == QEvent::UpdateRequest || e->type() == QEvent::Paint)
        {
            if (auto* w = qobject_cast<QWidget*>(receiver))
            {
                // The receiver may be a child widget, so its top-level window is looked up. The
                // console's own window is not in the map and goes to other.
                const auto it = g_run->windows.find(w->window());
                group = it == g_run->windows.end() ? int(GroupOther) : int(GroupOfDisplay(it->second));
            }
        }
        if (group < 0)
            return QApplication::notify(receiver, e);
        ++m_depth;
        const double start = ThreadCpuSeconds();
        const bool done = QApplication::notify(receiver, e);
        g_run->guiSeconds[size_t(group)] += ThreadCpuSeconds() - start;
        --m_depth;
        return done;
    }

private:
    int m_depth = 0;
};

// Runs the event loop for about ms milliseconds. Records reach the windows as posted messages, so
// a plain sleep on this thread would stall the console being measured.
void Pump(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Checks the condition before the first wait and again after each 20 ms step, so it can overrun ms
// by about one step. The final check gives the result, so a condition met during the last step
// still counts as success.
bool PumpUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < ms)
        Pump(20);
    return done();
}

// plcsim on a free port, its output read until it says where it listens.
class CPlcSim
{
public:
    // Port 0 lets the system choose a free port, which the simulator then prints. Starting may
    // take 5 s and the port line up to 100 waits of 100 ms, about 10 s more; false means it did
    // not start or did not print the line in time.
    bool Start(double rate, const QString& dataRoot)
    {
        m_process.setProgram(QString::fromStdString(g_plcsim));
        m_process.setArguments(
            {"--port", "0", "--data-root", dataRoot, "--no-alarms", "--rate", QString::number(rate)});
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        if (!m_process.waitForStarted(5000))
            return false;
        QByteArray out;
        const QRegularExpression listening(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
        for (int i = 0; i < 100; ++i)
        {
            m_process.waitForReadyRead(100);
            out += m_process.readAllStandardOutput();
            const auto m = listening.match(QString::fromLatin1(out));
            if (m.hasMatch())
            {
                m_port = m.captured(1).toUInt();
                return true;
            }
        }
        return false;
    }
    // Asks the process to end and kills it if it is still running after 3 s. A process already
    // gone is left alone, so the destructor does nothing after an explicit Stop has ended it.
    void Stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
        {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    ~CPlcSim() { Stop(); }
    unsigned Port() const { return m_port; }
    QString Errors() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }

private:
    QProcess m_process;
    unsigned m_port = 0;
};

// A PLC that only sends: once a console connects it writes bursts of side-scan pings, a burst per
// write, at an average rate, and reads (and drops) whatever the console sends.
class CBurstSender
{
public:
    // The acceptor listens on a free loopback port from here on, so Port is valid at once and a
    // console can connect before the thread reaches accept. The burst is one buffer of perWrite
    // copies, so its pings go out back to back in one write operation.
    CBurstSender(int perWrite, double pingsPerSecond, double seconds)
        : m_acceptor(m_io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0))
    {
        QvSideScanPing ping;
        ping.port.assign(8000, 0x1234);
        ping.starboard.assign(8000, 0x2345);
        ping.portIntervalNs = ping.starboardIntervalNs = 12500;
        const auto record = QvBuildSideScan(QvDevice::SssHf, {}, ping);
        for (int i = 0; i < perWrite; ++i)
            m_burst.insert(m_burst.end(), record.begin(), record.end());
        m_thread = std::thread(
            [this, perWrite, pingsPerSecond, seconds]
            {
                asio::ip::tcp::socket peer(m_io);
                std::error_code ec;
                m_acceptor.accept(peer, ec);
                if (ec)
                    return;
                std::thread reader(
                    [&peer]
                    {
                        unsigned char sink[4096];
                        std::error_code rec;
                        while (!rec)
                            peer.read_some(asio::buffer(sink), rec);
                    });
                // For 64 pings at 150 a second the period is 0.427 s; over 10 s the writes fall at
                // 0, 0.427 and so on up to 9.81 s, giving 24 bursts or 1536 pings when no write
                // stalls.
                const auto period = std::chrono::duration<double>(perWrite / pingsPerSecond);
                const auto start = std::chrono::steady_clock::now();
                auto next = start;
                while (!ec &&
                       std::chrono::steady_clock::now() - start < std::chrono::duration<double>(seconds))
                {
                    asio::write(peer, asio::buffer(m_burst), ec);
                    if (!ec)
                        m_sent += uint64_t(perWrite);
                    // The next time is counted from the schedule, not from now, so a slow write
                    // shortens the following wait and the average rate holds.
                    next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
                    std::this_thread::sleep_until(next);
                }
                // Set after the last burst was added to m_sent, so a caller that sees Done also
                // sees the final count.
                m_done = true;
                // Held open until the console has taken everything, then closed.
                while (!m_close)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                // Shutting down both directions makes the reader's blocked read return with an
                // error, which ends its loop; without that the join below could hang.
                peer.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
                peer.close(ec);
                reader.join();
            });
    }
    ~CBurstSender()
    {
        m_close = true;
        std::error_code ec;
        m_acceptor.close(ec);
        m_thread.join();
    }
    unsigned Port() const { return m_acceptor.local_endpoint().port(); }
    bool Done() const { return m_done; }
    uint64_t Sent() const { return m_sent; }
    void Close() { m_close = true; }

private:
    asio::io_context m_io;
    asio::ip::tcp::acceptor m_acceptor;
    std::vector<unsigned char> m_burst;
    std::thread m_thread;
    std::atomic<uint64_t> m_sent{0};
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_close{false};
};

// The console put together as the program does, every window it has shown.
struct Console
{
    explicit Console(unsigned port, bool queryReport, bool showMap = false)
    {
        platform::SetMessageBoxes(&boxes);
        config.Store().SetDefaults();
        config.Store().Record().plcPort = port;
        config.Store().Record().queryReportOnConnect = queryReport ? 1 : 0;
        config.Store().Save();
        client = new CCountingClient;
        program = std::make_unique<CConsoleProgram>(config, std::unique_ptr<CMarlRemoteClient>(client));
        program->SetAttitudeCharts({&series1, &series2}); // as the application object hands them on
        program->Initialise();
        CConsoleDlg& console = program->Console();
        console.show();
        for (int i = 0; i < 10; ++i)
            if (program->Displays().Display(i))
            {
                if (!console.DisplayShown(i))
                    console.ToggleDisplay(i);
                run.windows[program->Displays().Display(i)] = i;
                ++windowsShown;
            }
        // The survey map, with the mosaic beneath its track, when asked for.
        if (showMap && program->MapDisplay())
            program->ToggleMap(); // its paints count as the GUI thread's other work
        // The alarm display, where the program has one.
        if (auto* view = qobject_cast<QAbstractButton*>(console.Control(ConsoleId::AlarmView)))
            view->click();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != &console && !run.windows.count(w))
                ++otherWindowsShown;
        run.intake = &program->Intake();
        run.client = client;
        g_run = &run;
        Pump(500);
    }
    ~Console()
    {
        g_run = nullptr;
        program.reset();
        platform::SetMessageBoxes(nullptr);
    }
    bool Connect()
    {
        auto* setup = program->Console().Page(ConsolePage::Setup);
        auto* connect = setup ? qobject_cast<QAbstractButton*>(
                                    static_cast<CConnectionPage*>(setup)->Control(ConnectionId::Connect))
                              : nullptr;
        if (!connect)
            return false;
        connect->click();
        return program->Session().IsConnected();
    }
    // "Select All" and "ADD" once the run list has named the sensors.
    bool AddEveryStream()
    {
        auto* displays = static_cast<CDisplaySetupPage*>(program->Console().Page(ConsolePage::Displays));
        auto* sensors = qobject_cast<QComboBox*>(displays->Control(DisplaySetupId::Sensors));
        auto* add = qobject_cast<QAbstractButton*>(displays->Control(DisplaySetupId::Add));
        if (!sensors || !add)
            return false;
        if (!PumpUntil([&] { return sensors->count() > 1 && sensors->itemText(0) == "Select All"; }, 15000))
            return false;
        sensors->setCurrentIndex(0);
        add->click();
        return true;
    }
    uint64_t Lines(int index) const
    {
        auto* w = dynamic_cast<CWaterfallDisplay*>(program->Displays().Display(index));
        return w ? w->Image().LinesAdded() : 0;
    }
    bool Drained() { return program->Intake().DataWaiting() == 0 && program->Intake().StatusWaiting() == 0; }

    CScriptedMessageBox boxes;
    CSettings config;
    CTimeSeriesPlot series1, series2;
    CCountingClient* client = nullptr;
    std::unique_ptr<CConsoleProgram> program;
    Run run;
    int windowsShown = 0;      // display windows
    int otherWindowsShown = 0; // the alarm display and whatever else the program showed
};

// Apart from the time point these are running totals, so they are used as the difference of two
// snapshots.
struct Snapshot
{
    std::array<uint64_t, Streams.size()> received{};
    double process = 0.0, gui = 0.0;
    std::array<double, GroupCount> guiByGroup{};
    std::chrono::steady_clock::time_point at;
};

// Must be called on the GUI thread: the gui figure is the calling thread's, and guiSeconds is
// filled there without a lock.
Snapshot Take(Console& c)
{
    Snapshot s;
    s.received = c.client->Counts();
    s.process = ProcessCpuSeconds();
    s.gui = ThreadCpuSeconds();
    s.guiByGroup = c.run.guiSeconds;
    s.at = std::chrono::steady_clock::now();
    return s;
}

void BM_ConsoleAtPlcRate(benchmark::State& state)
{
    const double rate = double(state.range(0));
    const bool showMap = state.range(1) != 0;
    for (auto _ : state)
    {
        QTemporaryDir dir;
        platform::SetProgramFolder((dir.path() + "/").toStdString());
        QDir().mkpath(dir.path() + "/plc");
        CPlcSim plc;
        if (!plc.Start(rate, dir.path() + "/plc"))
        {
            state.SkipWithError("plcsim did not start");
            return;
        }
        Console console(plc.Port(), true, showMap);
        if (!console.Connect() || !console.AddEveryStream())
        {
            state.SkipWithError("the console did not connect or add its streams");
            return;
        }
        Pump(3000); // warm-up: every stream flowing, the windows painted
        const Snapshot a = Take(console);
        Pump(int(g_seconds * 1000));
        const Snapshot b = Take(console);
        plc.Stop();
        PumpUntil([&] { return console.Drained(); }, 20000);
        Pump(300);

        const double wall = std::chrono::duration<double>(b.at - a.at).count();
        const auto total = console.client->Counts();
        for (size_t i = 0; i < Streams.size(); ++i)
        {
            const double perPlcSecond = double(b.received[i] - a.received[i]) / wall / rate;
            state.counters[std::string(Streams[i].name) + "_rx_over_nominal"] =
                perPlcSecond / Streams[i].nominal;
        }
        for (int w = 0; w < 3; ++w)
        {
            const uint64_t sent = total[size_t(w)];
            state.counters[std::string(Streams[size_t(w)].name) + "_drawn_over_sent"] =
                sent ? double(console.Lines(w)) / double(sent) : 0.0;
            state.counters[std::string(Streams[size_t(w)].name) + "_sent"] = double(sent);
        }
        state.counters["cpu_process_pct"] = 100.0 * (b.process - a.process) / wall;
        state.counters["cpu_gui_pct"] = 100.0 * (b.gui - a.gui) / wall;
        for (int g = 0; g < GroupCount; ++g)
            state.counters[std::string("gui_") + GroupNames[g] + "_pct"] =
                100.0 * (b.guiByGroup[size_t(g)] - a.guiByGroup[size_t(g)]) / wall;
        state.counters["lost"] =
            double(console.program->Intake().DataLost() + console.program->Intake().StatusLost());
        state.counters["windows_shown"] = console.windowsShown;
        state.counters["other_windows_shown"] = console.otherWindowsShown;
        if (CMosaicSession* mosaic = console.program->Mosaic())
        {
            mosaic->Drain();
            const CMosaicPictures::Status s = mosaic->Pictures()->GetStatus();
            state.counters["mosaic_hf_laid"] = double(s.laid[0]);
            state.counters["mosaic_not_taken"] = double(mosaic->NotTaken());
        }
    }
}
// Rate, and the survey map shown (with the mosaic and the depth grid beneath its track).
BENCHMARK(BM_ConsoleAtPlcRate)
    ->Args({1, 0})
    ->Args({10, 0})
    ->Args({20, 0})
    ->Args({50, 0})
    ->Args({20, 1})
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// 64 pings a write at 150 pings a second on average.
void BM_ConsoleBurstSender(benchmark::State& state)
{
    const int perWrite = int(state.range(0));
    const double rate = double(state.range(1));
    for (auto _ : state)
    {
        QTemporaryDir dir;
        platform::SetProgramFolder((dir.path() + "/").toStdString());
        CBurstSender sender(perWrite, rate, g_seconds);
        Console console(sender.Port(), false);
        if (!console.Connect())
        {
            state.SkipWithError("the console did not connect");
            return;
        }
        const Snapshot a = Take(console);
        // The extra 10 s leaves room for the sender to finish late. The CPU figures span the
        // sending, and the draining comes after the second snapshot.
        PumpUntil([&] { return sender.Done(); }, int(g_seconds * 1000) + 10000);
        const Snapshot b = Take(console);
        // Drained alone could be true while bytes are still on their way, so the received count
        // must have reached the sent one as well; after 20 s the ratios are taken as they stand.
        PumpUntil([&] { return console.client->Counts()[0] >= sender.Sent() && console.Drained(); }, 20000);
        Pump(300);
        const double wall = std::chrono::duration<double>(b.at - a.at).count();
        const double sent = double(sender.Sent());
        state.counters["sent"] = sent;
        state.counters["drawn_over_sent"] = sent > 0 ? double(console.Lines(0)) / sent : 0.0;
        state.counters["received_over_sent"] = sent > 0 ? double(console.client->Counts()[0]) / sent : 0.0;
        state.counters["cpu_process_pct"] = 100.0 * (b.process - a.process) / wall;
        state.counters["cpu_gui_pct"] = 100.0 * (b.gui - a.gui) / wall;
        state.counters["lost"] = double(console.program->Intake().DataLost());
        sender.Close();
    }
}
BENCHMARK(BM_ConsoleBurstSender)
    ->Args({64, 150})
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
} // namespace

// Takes out its own two options and passes the rest, program name included, to Qt and the
// benchmark library.
int main(int argc, char** argv)
{
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i)
    {
        const std::string a = argv[i];
        if (a.rfind("--plcsim=", 0) == 0)
            g_plcsim = a.substr(9);
        else if (a.rfind("--seconds=", 0) == 0)
            g_seconds = std::stod(a.substr(10));
        else
            rest.push_back(argv[i]);
    }
    int n = int(rest.size());
    // Built ahead of Initialize: Qt removes the options it knows and updates n, so the benchmark
    // library sees what is left. Qt keeps referring to n and the array, which therefore live to
    // the end of main.
    CTimingApplication app(n, rest.data());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
