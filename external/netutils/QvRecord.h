// Builders for QV records, for the PLC simulator, tests and tools. Payload layouts are those the
// console reads; see docs/protocol.md.
#pragma once

#include "netutils/QvPayloads.h"
#include "netutils/QvProtocol.h"
#include <cstdint>
#include <string>
#include <vector>

// UTC seconds since 1970 to the record time layout (year, day of year, h, m, s).
QvTime QvTimeFromUnix(double unixSeconds);

// Lays out one record: header, payload appended or patched in place, then Finish() fills the
// lengths and the CRC. Payloads larger than QV_MAX_PAYLOAD make Finish() return an empty vector.
class CQvRecordWriter
{
public:
    CQvRecordWriter(uint32_t recordType, uint32_t device, const QvTime& time = {}, uint32_t sequence = 0);

    CQvRecordWriter& U8(uint8_t v);
    CQvRecordWriter& U16(uint16_t v);
    CQvRecordWriter& I16(int16_t v);
    CQvRecordWriter& U32(uint32_t v);
    CQvRecordWriter& I32(int32_t v);
    CQvRecordWriter& F32(float v);
    CQvRecordWriter& F64(double v);
    CQvRecordWriter& Bytes(const void* bytes, size_t n);
    CQvRecordWriter& Zeros(size_t n);
    CQvRecordWriter& Text(const std::string& text); // u32 count + bytes

    // Patch a payload field (the payload grows with zeros to reach it).
    void PutU8(size_t offset, uint8_t v);
    void PutU16(size_t offset, uint16_t v);
    void PutI16(size_t offset, int16_t v);
    void PutU32(size_t offset, uint32_t v);
    void PutF32(size_t offset, float v);
    void PutF64(size_t offset, double v);
    void PutBytes(size_t offset, const void* bytes, size_t n);

    // Zero-fills the payload up to payloadSize bytes (never shrinks).
    void PadTo(size_t payloadSize);

    size_t PayloadSize() const { return m_bytes.size() - QV_HEADER_SIZE; }
    std::vector<unsigned char> Finish() const;

private:
    std::vector<unsigned char> m_bytes;
};

// 3000: EdgeTech side-scan ping, two channels of 16-bit samples.
struct QvSideScanPing
{
    std::vector<uint16_t> port;
    std::vector<uint16_t> starboard;
    uint32_t portIntervalNs = 0;
    uint32_t starboardIntervalNs = 0;
    int16_t portExponent = 0;
    int16_t starboardExponent = 0;
};
std::vector<unsigned char> QvBuildSideScan(uint32_t device, const QvTime& time, const QvSideScanPing& ping,
                                           uint32_t sequence = 0);

// 3001: EdgeTech sub-bottom ping, complex samples (re, im pairs).
struct QvSubBottomPing
{
    std::vector<int16_t> re;
    std::vector<int16_t> im; // same count as re
    uint32_t intervalNs = 0;
    int16_t exponent = 0;
};
std::vector<unsigned char> QvBuildSubBottom(uint32_t device, const QvTime& time, const QvSubBottomPing& ping,
                                            uint32_t sequence = 0);

// 3100: vehicle navigation (subtype 0 carries the fields).
constexpr uint32_t QV_NAV_PAYLOAD = QvLayout::NavigationSize;
std::vector<unsigned char> QvBuildNavigation(uint32_t device, const QvTime& time, const QvNavigation& nav,
                                             uint32_t sequence = 0);

// 7000: multibeam sonar settings.
constexpr uint32_t QV_SETTINGS_PAYLOAD = QvLayout::SonarSettingsSize;
std::vector<unsigned char> QvBuildSonarSettings(uint32_t device, const QvTime& time, const QvSonarSettings& s,
                                                uint32_t sequence = 0);

// 7001: multibeam configuration; the description text from 92, NUL-terminated.
constexpr uint32_t QV_CONFIG_TEXT_OFFSET = QvLayout::ConfigText;
std::vector<unsigned char> QvBuildSonarConfig(uint32_t device, const QvTime& time,
                                              const std::string& description, uint32_t sequence = 0);

// 7004: beam geometry; beam count at 8, two float arrays of that count from 12.
std::vector<unsigned char> QvBuildBeamGeometry(uint32_t device, const QvTime& time,
                                               const std::vector<float>& alongAngles,
                                               const std::vector<float>& acrossAngles, uint32_t sequence = 0);

// 7006: bathymetry; beam count at 14, two-way travel times (s) from 18.
std::vector<unsigned char> QvBuildBathymetry(uint32_t device, const QvTime& time,
                                             const std::vector<float>& travelTimes, uint32_t sequence = 0);

// 7011: imagery; beams at 6, samples at 10, samples x beams bytes from 20 (row r: sample r of each beam).
std::vector<unsigned char> QvBuildImagery(uint32_t device, const QvTime& time, uint32_t beams,
                                          uint32_t samples, const std::vector<uint8_t>& image,
                                          uint32_t sequence = 0);

// 7500: the answer to one multibeam setting command: command number at 0, value at 576.
constexpr uint32_t QV_REMOTE_CONTROL_PAYLOAD = QvLayout::RemoteControlSize;
std::vector<unsigned char> QvBuildRemoteControl(uint32_t device, const QvTime& time, uint32_t command,
                                                float value, uint32_t sequence = 0);

// 7503: all multibeam remote settings.
constexpr uint32_t QV_REMOTE_SETTINGS_PAYLOAD = QvLayout::RemoteSettingsSize;
std::vector<unsigned char> QvBuildRemoteSettings(uint32_t device, const QvTime& time,
                                                 const QvRemoteSettings& s, uint32_t sequence = 0);

// 11000 and 11002 from the PLC.
std::vector<unsigned char> QvBuildAcknowledge(uint32_t device, const QvTime& time, uint32_t status,
                                              uint32_t id, int32_t code, uint32_t sequence = 0);
std::vector<unsigned char> QvBuildStatus(uint32_t device, const QvTime& time, uint32_t messageType,
                                         uint32_t mode, int32_t code, const std::string& text,
                                         uint32_t sequence = 0);

// 20000: a command; append the arguments to the returned writer, then Finish().
CQvRecordWriter QvCommandWriter(uint32_t commandCode, uint32_t id, uint32_t device, const QvTime& time = {},
                                uint32_t sequence = 0);

// Copies of the same payloads, for tools and tests, read through their views; false when the payload
// does not hold its own layout.
bool QvReadSideScan(const unsigned char* payload, size_t length, QvSideScanPing& ping);
bool QvReadSubBottom(const unsigned char* payload, size_t length, QvSubBottomPing& ping);
bool QvReadNavigation(const unsigned char* payload, size_t length, QvNavigation& nav);
