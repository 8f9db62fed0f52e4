// Turns a ".sqv" recording into an XTF file: every side-scan ping a sonar packet (HF on channels 0 and 1,
// LF on 2 and 3), every sub-bottom ping one on channel 4, each with the vehicle's navigation brought to
// the ping's moment from the navigation records around it.
#pragma once

#include "netutils/QvPayloads.h"
#include "plcsim/XtfWriter.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sqv2xtf
{
// What each sonar transmits, in kHz: the side-scans' pulses (HF 540 kHz, LF 120 kHz) and the middle of
// the sub-bottom profiler's 2-16 kHz sweep, as plcsim's sonars have them by default (docs/plcsim.md). A
// recording does not say which of its pulse files a sonar used.
constexpr float HfFrequency = 540.0f;
constexpr float LfFrequency = 120.0f;
constexpr float SubBottomFrequency = 9.0f;

// The file's channels, in the order of its file header.
enum Channel : uint16_t
{
    HfPort = 0,
    HfStarboard = 1,
    LfPort = 2,
    LfStarboard = 3,
    SubBottom = 4,
    ChannelCount = 5,
};

// Seconds since 1970 of a record time; false when its fields name no moment (a damaged record).
bool UnixSeconds(const QvTime& time, double& seconds);
// The XTF form of a sound record time (the calendar day from the day of the year).
XtfPingTime PingTime(const QvTime& time);

// One navigation record: seconds since 1970, radians, m/s and metres as recorded.
struct NavFix
{
    double time = 0.0;
    double latitude = 0.0, longitude = 0.0;
    double speed = 0.0, depth = 0.0, altitude = 0.0;
    double roll = 0.0, pitch = 0.0, yaw = 0.0;
};

// The vehicle's track through the recording: the fixes in time order, and the navigation at any moment
// between them by straight-line interpolation (angles the short way round). Before the first fix and
// after the last the nearest one holds.
class CNavigationTrack
{
public:
    void Add(const NavFix& fix);
    bool At(double time, NavFix& fix) const;
    size_t Size() const { return m_fixes.size(); }

private:
    std::vector<NavFix> m_fixes; // in time order
};

// The XTF ping header's fields of a fix: degrees, knots, heading within [0, 360).
XtfPingNavigation ToXtf(const NavFix& fix);

enum class Outcome
{
    Done,
    DamagedInput, // the file stops at a damaged record, or some records were unreadable: what was good is
                  // written
    InputError,   // the recording cannot be opened
    NoSideScan,   // no side-scan ping before the end or the damage: nothing written
    OutputExists, // and overwriting was not asked for
    OutputError,  // the output cannot be written (nothing is left there)
};

struct Options
{
    bool overwrite = false;
    // Brings the pings of each channel to its lowest weighting exponent (the console's EdgeTech scaling),
    // for programs that do not apply the weight; otherwise the samples are written as recorded.
    bool scale = false;
    // Called now and then with the bytes of the recording gone through so far (it is read twice) and
    // the total.
    std::function<void(uint64_t done, uint64_t total)> progress;
};

struct Result
{
    Outcome outcome = Outcome::Done;
    std::string message; // what went wrong, in words for the operator
    uint64_t records = 0;
    uint64_t hfPings = 0, lfPings = 0, subBottomPings = 0, fixes = 0;
    uint64_t unreadable = 0; // sound records whose payload or time does not hold
    int64_t stopOffset = -1; // where the damaged record starts
};

// The output appears only when something was written, and then whole: it is written beside its place
// and moved there at the end, so an existing file is replaced (with overwrite) or kept, never cut short.
Result Convert(const std::string& input, const std::string& output, const Options& options = {});
} // namespace sqv2xtf
