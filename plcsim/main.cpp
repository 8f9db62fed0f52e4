// plcsim: the payload controller the console talks to, on loopback, or a recorder of its streams.
#include "plcsim/Recorder.h"
#include "plcsim/Reports.h"
#include "plcsim/Server.h"

#include <asio.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// Starts the simulator from its command line in one of two ways. Options are parsed into a
// SimConfig, which is then either handed to RecordFile, which writes one recording before the
// program ends, or to a CPlcServer that serves on an asio io_context until SIGINT or SIGTERM. Bad
// options end the program with status 2 before anything is opened, and a failed recording or
// listen with status 1.
const char Usage[] =
    "usage: plcsim [options]\n"
    "  --address A      listen address (default 127.0.0.1)\n"
    "  --port N         TCP port (default 6510; 0 takes a free one and prints it)\n"
    "  --data-root DIR  the PLC's storage; record folders are kept below it\n"
    "                   (default $TMPDIR/marltav-plc)\n"
    "  --rate X         simulated seconds per wall second (default 1; 2 doubles every rate)\n"
    "  --alarms on|off  raise and clear alarms now and then (default on); --no-alarms = off\n"
    "  --faults         mix damaged records into the streams\n"
    "  --seed N         scene and noise seed (default 1)\n"
    "  --record FILE    write every stream to FILE (.sqv) instead of serving, then exit\n"
    "  --seconds N      simulated length of --record (default 20)\n"
    "  --help           this text\n";

// Accepts text only if strtod consumes all of it: "2.5" passes, while "10x" and an empty string
// fail. strtod also takes "nan" and "inf", so callers add range tests, which NaN fails. The output
// is written even on failure.
bool Number(const char* text, double& out)
{
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end && end != text && *end == 0;
}
} // namespace

int main(int argc, char** argv)
{
    plcsim::SimConfig config;
    std::string address = "127.0.0.1", record;
    double port = 6510, seconds = 20;
    const char* tmp = std::getenv("TMPDIR");
    // An unset and an empty TMPDIR both fall back to /tmp, so the default is never a bare
    // "/marltav-plc".
    config.dataRoot = std::string(tmp && *tmp ? tmp : "/tmp") + "/marltav-plc";
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        // Fetches the option's argument and moves i past it, so the loop doesn't read it again as
        // an option. Because i moves even if a later range test fails, the chain must still end in
        // the error branch; it does, since a keeps the option's name and matches no other branch.
        auto value = [&](const char*& v)
        {
            if (i + 1 >= argc)
                return false;
            v = argv[++i];
            return true;
        };
        const char* v = nullptr;
        double d = 0;
        if (a == "--help" || a == "-h")
        {
            std::fputs(Usage, stdout);
            return 0;
        }
        else if (a == "--faults")
            config.faults = true;
        else if (a == "--no-alarms")
            config.alarms = false;
        else if (a == "--address" && value(v))
            address = v;
        else if (a == "--port" && value(v) && Number(v, port) && port >= 0 && port <= 65535)
            ;
        else if (a == "--data-root" && value(v) && *v)
            config.dataRoot = v;
        else if (a == "--rate" && value(v) && Number(v, d) && d > 0 && d <= 100)
            config.rateScale = d;
        else if (a == "--alarms" && value(v) && (!std::strcmp(v, "on") || !std::strcmp(v, "off")))
            config.alarms = !std::strcmp(v, "on");
        else if (a == "--seed" && value(v) && Number(v, d) && d >= 0)
            config.seed = static_cast<uint32_t>(d);
        else if (a == "--record" && value(v) && *v)
            record = v;
        else if (a == "--seconds" && value(v) && Number(v, seconds) && seconds > 0 && seconds <= 86400)
            ;
        else
        {
            std::fprintf(stderr, "plcsim: bad option %s\n%s", a.c_str(), Usage);
            return 2;
        }
    }

    // An empty value for --record is refused above, so an empty string here means the option was
    // not given. Address and port play no part in a recording.
    if (!record.empty())
    {
        const plcsim::RecordResult r = plcsim::RecordFile(config, record, seconds);
        if (!r.ok)
        {
            std::fprintf(stderr, "plcsim: %s\n", r.error.c_str());
            return 1;
        }
        std::printf("plcsim: wrote %llu records (%llu bytes, %llu damaged) to %s\n",
                    static_cast<unsigned long long>(r.records), static_cast<unsigned long long>(r.bytes),
                    static_cast<unsigned long long>(r.damaged), record.c_str());
        return 0;
    }

    asio::io_context io;
    plcsim::CPlcServer server(io, config);
    std::string error;
    if (!server.Listen(address, static_cast<uint16_t>(port), error))
    {
        std::fprintf(stderr, "plcsim: cannot listen on %s:%.0f: %s\n", address.c_str(), port, error.c_str());
        return 1;
    }
    // Prints server.Port() rather than the requested port, because with --port 0 the number is
    // known only after Listen.
    std::printf("plcsim: listening on %s:%u\n", address.c_str(), server.Port());
    std::printf("plcsim: data root %s\n", config.dataRoot.c_str());
    std::printf("plcsim: run list");
    for (const plcsim::RunListModule& m : plcsim::RunListModules())
        std::printf("%s %u %s", &m == &plcsim::RunListModules().front() ? "" : ",", m.index, m.name);
    std::printf("\n");
    // Output to a pipe or file is block-buffered and io.run() below blocks, so without the flush a
    // waiting script would not see the port.
    std::fflush(stdout);

    // Declared after io and server, so it is destroyed before them. Its handler runs inside
    // io.run() as an ordinary callback, not in signal context, and may therefore call the server
    // directly.
    asio::signal_set signals(io, SIGINT, SIGTERM);
    signals.async_wait(
        [&](const asio::error_code&, int)
        {
            server.Stop();
            io.stop();
        });
    io.run();
    return 0;
}
