// marlsettings: the PLC port of the console's settings file, for scripts that start the simulator and
// then the console: set it before the console starts, or ask which port the console will connect to.
// The file is the console's own: beside this program (or where the console would keep it when that
// folder is not writable), created with the defaults when there is none.
#include "settings/DryEndConfig.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
const char Usage[] = "usage: marlsettings --plc-port N   set the port (N from 1 to 65535)\n"
                     "       marlsettings --plc-port      print the port\n";

bool Port(const char* text, uint32_t& port)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (!end || end == text || *end != 0 || value < 1 || value > 65535)
        return false;
    port = uint32_t(value);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    uint32_t port = 0;
    if (argc < 2 || argc > 3 || std::strcmp(argv[1], "--plc-port") != 0 ||
        (argc == 3 && !Port(argv[2], port)))
    {
        std::fputs(Usage, stderr);
        return 2;
    }
    CDryEndConfig config;
    // Load makes a file of defaults when there is none or it cannot be read, as the console would.
    if (!config.Load())
    {
        std::fprintf(stderr, "marlsettings: cannot open %s\n", CDryEndConfig::FilePath().c_str());
        return 1;
    }
    if (argc == 2)
    {
        std::printf("%u\n", unsigned(config.Record().plcPort));
        return 0;
    }
    config.Record().plcPort = port;
    config.Save();
    // Save says nothing of a failure: read it back.
    CDryEndConfig check;
    if (!check.Load() || check.Record().plcPort != port)
    {
        std::fprintf(stderr, "marlsettings: cannot write %s\n", CDryEndConfig::FilePath().c_str());
        return 1;
    }
    std::printf("marlsettings: %s: PLC port %u\n", CDryEndConfig::FilePath().c_str(), unsigned(port));
    return 0;
}
