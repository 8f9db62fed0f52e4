#pragma once

#include <string>
#include <string_view>
#include <vector>

// The PLC's report texts, parsed into the system report's tables. Every parser works on the text it is
// given and never reads beyond it; a piece that is missing reads as empty.

struct LoggingState
{
    int logging = 0;
    float fileSize = -1.0f;
    std::string fileName = "-"; // at most 259 characters
};

enum ModuleKind
{
    KindNone = -1,
    KindSbp = 0,
    KindSssLf = 1,
    KindSssHf = 2,
    KindMultibeam = 3,
    KindVehicle = 4
};

struct RunListEntry
{
    int index = 0;
    int second = 0;
    int third = 0;
    int subsystemId = 0;
    int fifth = 0;
    int port = 0;
    int health = -1; // -1 not reported, 0 fail, 1 pass
    std::string name;
    int kind = KindNone;
};

struct ModuleEntry
{
    double id = 0.0;
    double version = 0.0;
    std::string name;
};

namespace report
{
constexpr int MaxRunListModules = 50;
constexpr int MaxListCommas = 15;
constexpr std::size_t MaxFileName = 259;

// The two model-number prefixes that mark the multibeam family in run-list names, besides "Kestro".
constexpr std::string_view MultibeamPrefixes[2] = {"71", "81"};

// atoi/atof of the piece: leading blanks, a sign, digits; 0 for an empty or non-numeric piece.
int LeadingInt(std::string_view piece);
double LeadingNumber(std::string_view piece);

// "%2d.%02d.%02d" of v: whole part, first two decimals, next two.
std::string FormatVersion(double v);

std::string ParseVersion(std::string_view text);
// False when the text is no logging report (no "Logging", or its "=" and two commas missing).
bool ParseLogging(std::string_view text, LoggingState& state);
// The folder between the drive and the file name, e.g. "D:\Data\Run7\f.sqv" gives "\Data\Run7\".
std::string FolderOf(std::string_view path);
std::vector<ModuleEntry> ParseModules(std::string_view text);
int KindOfName(std::string_view name);
std::vector<RunListEntry> ParseRunList(std::string_view text);
struct HealthPair
{
    int id;
    int status;
};
std::vector<HealthPair> ParseHealth(std::string_view text);
std::vector<std::string> ParsePulseFiles(std::string_view text);
} // namespace report
