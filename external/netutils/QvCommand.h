// Commands from the console to the PLC: record type 20000, device = target (0 for the system),
// payload u32 command code, u32 command id, then the arguments of the code.
// Argument encoding: bool as u32 0/1, int as i32, unsigned long as u32, float as f32,
// text as u32 byte count followed by the bytes (no terminator), at most QV_MAX_COMMAND_TEXT bytes.
#pragma once

#include "netutils/QvProtocol.h"
#include <cstdint>
#include <string>

constexpr uint32_t QV_MAX_COMMAND_TEXT = 4096;

enum class QvCommand : uint32_t
{
    // Streams: argument u32 record type; device = the sending device.
    Subscribe = 1,
    Unsubscribe = 2,

    // Commands to one device (device = the module index from the run list).
    PingEnable = 100,        // bool
    SetRange = 101,          // f32 metres
    TxPower = 102,           // f32
    SetPulse = 103,          // text: pulse file name
    PulseWidth = 104,        // f32 seconds
    RxGain = 105,            // i32
    MaxPingRate = 106,       // f32 pings per second
    SetDuration = 107,       // f32 ping period
    RangeDepthFilters = 108, // f32 min range, f32 max range, f32 min depth, f32 max depth
    BottomDetectFlags = 109, // u32 flags
    GetPulseFiles = 110,
    Status = 111,
    Reset = 112,
    Shutdown = 113, // device = the shutdown mode given by the console
    QueryCapabilities = 114,
    QueryParameters = 115,
    QueryRemoteSettings = 116,

    // System commands (device 0).
    Logging = 200, // bool on
    LoggingSetupQuery = 201,
    LoggingSetup = 202,   // u32 maximum file size MB, u32 overlap records
    SwitchFileName = 203, // text
    SetPath = 204,        // text: record folder below the PLC's data root
    Alarm = 205,          // i32 alarm code, u32 action (tagEALARMACTION)
    ReportAlarms = 206,
    Version = 207,
    Load = 208,
    Save = 209,
    Verbose = 210, // bool
    Modules = 211,
    RunList = 212,
    Add = 213,    // i32, i32, i32, text
    Remove = 214, // i32
    Report = 215,
    Port = 216,            // i32, i32
    AutoHealthCheck = 217, // bool enable, u32 interval ms
    Health = 218,
};

// Reads a command's arguments in order; every read checks the bytes left and sets Failed() instead
// of reading past them.
class CQvCommandReader
{
public:
    CQvCommandReader(const unsigned char* payload, size_t length);
    bool Valid() const { return m_valid; } // payload holds at least code and id
    uint32_t Code() const { return m_code; }
    uint32_t Id() const { return m_id; }

    uint32_t U32();
    int32_t I32();
    float F32();
    bool Bool() { return U32() != 0; }
    std::string Text();
    bool Failed() const { return m_failed; }
    size_t Remaining() const { return m_length - m_pos; }

private:
    const unsigned char* m_p;
    size_t m_length;
    size_t m_pos = 8;
    uint32_t m_code = 0;
    uint32_t m_id = 0;
    bool m_valid = false;
    bool m_failed = false;
};
