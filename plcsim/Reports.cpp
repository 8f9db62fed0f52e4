/*
 * Builds the PLC's report answers as single-line texts and tells which device numbers and record
 * types belong together. One constant module table feeds both the run list and the sensor check,
 * so the two cannot disagree; the software list and the record types are kept apart from it.
 * Nothing here changes after start: health, pulse files and logging state come in as arguments.
 * The list reports open with a label and a count taken from the same container as the entries that
 * follow.
 */
#include "plcsim/Reports.h"

#include <cstdio>

namespace plcsim
{

const std::vector<RunListModule>& RunListModules()
{
    // Names keep the console's kind markers; nothing else in them may look like one.
    static const std::vector<RunListModule> modules = {
        {11000, 1, 0, 4000, 0, 1, "Edgetech SBP"},
        {11001, 1, 1, 4001, 0, 2, "Edgetech SSSLF"},
        {11002, 1, 2, 4002, 0, 3, "Edgetech SSSHF"},
        {MultibeamDevice, 1, 0, 4003, 0, 4, "Kestro QV Multibeam"},
        {VehicleDevice, 1, 0, 4004, 0, 5, "Vehicle BlueFin Navigation"},
    };
    return modules;
}

bool IsSensorDevice(uint32_t device)
{
    for (const RunListModule& m : RunListModules())
        if (m.index == device)
            return true;
    return false;
}

// Separate from the module table: a device added there still yields false here until it gets a
// case.
bool ProducesType(uint32_t device, uint32_t type)
{
    switch (device)
    {
    case 11000:
        return type == 3001;
    case 11001:
    case 11002:
        return type == 3000;
    case MultibeamDevice:
        for (uint32_t t : {7000u, 7001u, 7004u, 7006u, 7011u, 7500u, 7503u})
            if (type == t)
                return true;
        return false;
    case VehicleDevice:
        return type == 3100;
    default:
        return false;
    }
}

// Versions are binary fractions so that their two-digit groups read back exactly.
std::string VersionText()
{
    // 3.0625 is 3 + 1/16, exact in binary. ModuleReportText repeats it for module 1, so change
    // both together.
    return "3.0625";
}

std::string ModuleReportText()
{
    struct Soft
    {
        int id;
        const char* name;
        const char* version;
    };
    static const Soft soft[] = {
        {1, "PLC Core", "3.0625"},
        {2, "EdgeTech Sonar Interface", "2.25"},
        {3, "Multibeam Interface", "1.5"},
        {4, "Vehicle Interface", "1.125"},
        {LoggerModule, "Data Logger", "2.5"},
        {6, "Alarm Manager", "1.75"},
    };
    std::string text = "Modules: " + std::to_string(std::size(soft));
    for (const Soft& s : soft)
        text += ", Module =" + std::to_string(s.id) + "," + s.name + "," + s.version;
    return text;
}

std::string RunListText()
{
    std::string text = "RunList: " + std::to_string(RunListModules().size());
    for (const RunListModule& m : RunListModules())
    {
        char line[160];
        // Errors go before the subsystem, giving ", Sensor =11000,1,0,4000,0,1,Edgetech SBP" for
        // the first row. Text beyond 159 characters would be cut.
        std::snprintf(line, sizeof line, ", Sensor =%u,%d,%d,%d,%d,%d,%s", m.index, m.state, m.channel,
                      m.port, m.errors, m.subsystem, m.name);
        text += line;
    }
    return text;
}

std::string HealthText(const std::vector<std::pair<uint32_t, int>>& health)
{
    // One passing multibeam gives "Health: 1, 11003, 1"; an empty list gives "Health: 0".
    std::string text = "Health: " + std::to_string(health.size());
    for (const auto& [device, status] : health)
        text += ", " + std::to_string(device) + ", " + std::to_string(status);
    return text;
}

std::string PulseFileText(const std::vector<std::string>& files)
{
    std::string text = "PulseFiles: " + std::to_string(files.size());
    for (const std::string& f : files)
        text += "," + f;
    return text;
}

std::string LoggingText(bool logging, const std::string& plcFile, double sizeMB)
{
    char size[32];
    std::snprintf(size, sizeof size, "%.3f", sizeMB);
    // An empty file name becomes "-" so the middle field is never blank: "Logging =0,-,0.000".
    return std::string("Logging =") + (logging ? "1" : "0") + "," + (plcFile.empty() ? "-" : plcFile) + "," +
           size;
}

} // namespace plcsim
