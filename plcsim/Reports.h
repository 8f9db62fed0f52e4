// The texts the PLC answers its report queries with, in the forms the console's system report reads.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace plcsim
{

constexpr uint32_t MultibeamDevice = 11003;
constexpr uint32_t VehicleDevice = 11004;
// The data logger's id in the module report: the sensor its alarms name.
constexpr uint32_t LoggerModule = 5;

struct RunListModule
{
    uint32_t index; // the device number the console addresses it by
    int state;      // 1 running
    int channel;
    int port; // the PLC's port for the sensor's link
    int errors;
    int subsystem;
    const char* name; // carries the console's kind markers
};

const std::vector<RunListModule>& RunListModules();
bool IsSensorDevice(uint32_t device);
// Whether the device sends records of this type (streams and the multibeam's answers).
bool ProducesType(uint32_t device, uint32_t type);

std::string VersionText();
std::string ModuleReportText();
std::string RunListText();
// (device, 1 pass / 0 fail) pairs.
std::string HealthText(const std::vector<std::pair<uint32_t, int>>& health);
std::string PulseFileText(const std::vector<std::string>& files);
std::string LoggingText(bool logging, const std::string& plcFile, double sizeMB);

} // namespace plcsim
