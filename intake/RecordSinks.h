#pragma once

#include "netutils/QvPayloads.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// The decoded records, by kind, and who takes each kind. Every source (the live link, the ".sqv" player,
// the XTF player, a tool's DeliverRecord) delivers into one CRecordSinks; every consumer (a display window,
// the contacts' track, the survey map, the mosaic) subscribes to the kinds it shows. Nothing downstream knows
// where a record came from. Arrays are aligned copies, valid for the call only. GUI thread only.

// What a side-scan line was made of, so that a sample of it can be placed on the seabed. The line holds
// the port channel reversed (its far range first), then the starboard channel in order.
struct SonarPing
{
    QvTime time;         // the record header's, or the recording's ping time
    uint32_t number = 0; // the record's sequence number, or the recording's ping number
    uint32_t portSamples = 0;
    uint32_t starboardSamples = 0;
    uint32_t portIntervalNs = 0; // between two samples; 0 when not known
    uint32_t starboardIntervalNs = 0;
    // The range the ping was made at as its window's caption reads it, metres: the recording window's far
    // end less a metre for a QV ping, the channels' slant range for an XTF one.
    int32_t rangeMetres = 0;
};

// One side-scan ping as the waterfall shows it: 8-bit samples, port reversed then starboard.
struct SideScanLine
{
    int sonar = 0; // 0 HF, 1 LF
    const unsigned char* samples = nullptr;
    int count = 0; // ping.portSamples + ping.starboardSamples
    SonarPing ping;
};

// One sub-bottom ping: the 8-bit magnitude of each sample, nearest first.
struct SubBottomLine
{
    QvTime time;
    const unsigned char* samples = nullptr;
    int count = 0;
    uint32_t intervalNs = 0; // 0 when not known
};

// The multibeam's beam angles (7004) as the record holds them, radians, 0 straight down; across positive
// to starboard.
struct BeamGeometry
{
    QvTime time;
    const float* along = nullptr;
    const float* across = nullptr;
    uint32_t count = 0;
};

// One multibeam ping's bottom detections (7006): two-way travel times, seconds, 0 for no detection.
struct MultibeamPing
{
    QvTime time;
    uint32_t number = 0; // the record's sequence number
    const float* times = nullptr;
    uint32_t count = 0;
};

// One multibeam water-column picture (7011): samples x beams bytes, row r holding sample r of every beam.
struct WaterColumn
{
    QvTime time;
    const unsigned char* data = nullptr;
    uint32_t beams = 0;
    uint32_t samples = 0;
};

class ISideScanSink
{
public:
    virtual ~ISideScanSink() = default;
    virtual void OnSideScan(const SideScanLine& line) = 0;
};

class ISubBottomSink
{
public:
    virtual ~ISubBottomSink() = default;
    virtual void OnSubBottom(const SubBottomLine& line) = 0;
};

// Navigation records of subtype 0.
class INavigationSink
{
public:
    virtual ~INavigationSink() = default;
    virtual void OnNavigation(const QvNavigation& nav) = 0;
};

// The multibeam's settings (7000) and the receive-beam spacing of its description (7001).
class IMultibeamSettingsSink
{
public:
    virtual ~IMultibeamSettingsSink() = default;
    virtual void OnMultibeamSettings(const QvSonarSettings& settings) = 0;
    // Degrees; only when the description names a spacing.
    virtual void OnBeamSpacing(double degrees) { (void)degrees; }
};

class IBeamGeometrySink
{
public:
    virtual ~IBeamGeometrySink() = default;
    virtual void OnBeamGeometry(const BeamGeometry& geometry) = 0;
};

class IBathymetrySink
{
public:
    virtual ~IBathymetrySink() = default;
    virtual void OnBathymetry(const MultibeamPing& ping) = 0;
};

class IWaterColumnSink
{
public:
    virtual ~IWaterColumnSink() = default;
    virtual void OnWaterColumn(const WaterColumn& image) = 0;
};

// The subscribers of each kind, in the order they subscribed (the order they are told in). Subscribing
// happens where the program is put together; a consumer that goes away first unsubscribes.
class CRecordSinks
{
public:
    void Subscribe(ISideScanSink* s) { Add(m_sideScan, s); }
    void Subscribe(ISubBottomSink* s) { Add(m_subBottom, s); }
    void Subscribe(INavigationSink* s) { Add(m_navigation, s); }
    void Subscribe(IMultibeamSettingsSink* s) { Add(m_settings, s); }
    void Subscribe(IBeamGeometrySink* s) { Add(m_geometry, s); }
    void Subscribe(IBathymetrySink* s) { Add(m_bathymetry, s); }
    void Subscribe(IWaterColumnSink* s) { Add(m_waterColumn, s); }

    // Every kind the consumer takes (a display window known by its base class, say); null is nothing.
    template <class T> void SubscribeAll(T* consumer)
    {
        Subscribe(dynamic_cast<ISideScanSink*>(consumer));
        Subscribe(dynamic_cast<ISubBottomSink*>(consumer));
        Subscribe(dynamic_cast<INavigationSink*>(consumer));
        Subscribe(dynamic_cast<IMultibeamSettingsSink*>(consumer));
        Subscribe(dynamic_cast<IBeamGeometrySink*>(consumer));
        Subscribe(dynamic_cast<IBathymetrySink*>(consumer));
        Subscribe(dynamic_cast<IWaterColumnSink*>(consumer));
    }
    template <class T> void UnsubscribeAll(T* consumer)
    {
        Unsubscribe(dynamic_cast<ISideScanSink*>(consumer));
        Unsubscribe(dynamic_cast<ISubBottomSink*>(consumer));
        Unsubscribe(dynamic_cast<INavigationSink*>(consumer));
        Unsubscribe(dynamic_cast<IMultibeamSettingsSink*>(consumer));
        Unsubscribe(dynamic_cast<IBeamGeometrySink*>(consumer));
        Unsubscribe(dynamic_cast<IBathymetrySink*>(consumer));
        Unsubscribe(dynamic_cast<IWaterColumnSink*>(consumer));
    }

    void Unsubscribe(ISideScanSink* s) { Remove(m_sideScan, s); }
    void Unsubscribe(ISubBottomSink* s) { Remove(m_subBottom, s); }
    void Unsubscribe(INavigationSink* s) { Remove(m_navigation, s); }
    void Unsubscribe(IMultibeamSettingsSink* s) { Remove(m_settings, s); }
    void Unsubscribe(IBeamGeometrySink* s) { Remove(m_geometry, s); }
    void Unsubscribe(IBathymetrySink* s) { Remove(m_bathymetry, s); }
    void Unsubscribe(IWaterColumnSink* s) { Remove(m_waterColumn, s); }

    // What the sources call.
    void SideScan(const SideScanLine& line) const
    {
        for (ISideScanSink* s : m_sideScan)
            s->OnSideScan(line);
    }
    void SubBottom(const SubBottomLine& line) const
    {
        for (ISubBottomSink* s : m_subBottom)
            s->OnSubBottom(line);
    }
    void Navigation(const QvNavigation& nav) const
    {
        for (INavigationSink* s : m_navigation)
            s->OnNavigation(nav);
    }
    void MultibeamSettings(const QvSonarSettings& settings) const
    {
        for (IMultibeamSettingsSink* s : m_settings)
            s->OnMultibeamSettings(settings);
    }
    void BeamSpacing(double degrees) const
    {
        for (IMultibeamSettingsSink* s : m_settings)
            s->OnBeamSpacing(degrees);
    }
    void Geometry(const BeamGeometry& geometry) const
    {
        for (IBeamGeometrySink* s : m_geometry)
            s->OnBeamGeometry(geometry);
    }
    void Bathymetry(const MultibeamPing& ping) const
    {
        for (IBathymetrySink* s : m_bathymetry)
            s->OnBathymetry(ping);
    }
    void WaterColumnImage(const WaterColumn& image) const
    {
        for (IWaterColumnSink* s : m_waterColumn)
            s->OnWaterColumn(image);
    }

    bool WantsNavigation() const { return !m_navigation.empty(); }

private:
    template <class T> static void Add(std::vector<T*>& list, T* s)
    {
        if (s && std::find(list.begin(), list.end(), s) == list.end())
            list.push_back(s);
    }
    template <class T> static void Remove(std::vector<T*>& list, T* s)
    {
        if (s)
            list.erase(std::remove(list.begin(), list.end(), s), list.end());
    }

    std::vector<ISideScanSink*> m_sideScan;
    std::vector<ISubBottomSink*> m_subBottom;
    std::vector<INavigationSink*> m_navigation;
    std::vector<IMultibeamSettingsSink*> m_settings;
    std::vector<IBeamGeometrySink*> m_geometry;
    std::vector<IBathymetrySink*> m_bathymetry;
    std::vector<IWaterColumnSink*> m_waterColumn;
};
