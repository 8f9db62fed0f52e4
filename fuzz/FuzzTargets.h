// The receivers of the record road for the targets that drive the intake: what arrives is counted, so
// nothing is optimised away, and each reads the last element it is told of, so a count that outgrows its
// record shows as a read past the input.
#pragma once

#include "intake/RecordSinks.h"
#include "intake/RecordTargets.h"
#include "netutils/QvPayloads.h"

#include <cstdint>
#include <string_view>

class CCountingTargets : public ISideScanSink,
                         public ISubBottomSink,
                         public INavigationSink,
                         public IMultibeamSettingsSink,
                         public IBeamGeometrySink,
                         public IBathymetrySink,
                         public IWaterColumnSink,
                         public ISonarDescriptionTarget,
                         public IReportTexts
{
public:
    CCountingTargets() { sinks.SubscribeAll(this); }
    CRecordSinks sinks; // this object takes every kind
    uint64_t sum = 0;
    void OnSideScan(const SideScanLine& line) override
    {
        Read(line.samples, line.count);
        sum += uint64_t(line.ping.rangeMetres);
    }
    void OnSubBottom(const SubBottomLine& line) override { Read(line.samples, line.count); }
    void OnNavigation(const QvNavigation& nav) override { sum += uint64_t(nav.depth > 0); }
    void OnMultibeamSettings(const QvSonarSettings& s) override { sum += uint64_t(s.soundSpeed > 0); }
    void OnBeamSpacing(double d) override { sum += uint64_t(d > 0); }
    void OnBeamGeometry(const BeamGeometry& g) override
    {
        sum += g.count ? uint64_t(g.along[g.count - 1] > 0) + uint64_t(g.across[g.count - 1] > 0) : 0;
    }
    void OnBathymetry(const MultibeamPing& p) override
    {
        sum += p.count ? uint64_t(p.times[p.count - 1] > 0) : 0;
    }
    void OnWaterColumn(const WaterColumn& w) override
    {
        const size_t n = size_t(w.beams) * w.samples;
        sum += n ? w.data[n - 1] : 0;
    }
    void LoadText(const char* text, size_t length) override
    {
        if (length)
            sum += (unsigned char)text[length - 1];
    }
    bool RxBeamSpacing(double& radians) const override
    {
        radians = 0.01;
        return true;
    }
    void AddReportText(int, std::string_view text) override { sum += text.size(); }
    void AddPulseFileList(int, std::string_view text) override { sum += text.size(); }

private:
    void Read(const unsigned char* samples, int count)
    {
        for (int i = 0; i < count; ++i)
            sum += samples[i];
    }
};
