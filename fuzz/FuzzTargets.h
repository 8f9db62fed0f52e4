// The receivers of the record road for the targets that drive the intake: what arrives is counted, so
// nothing is optimised away, and each reads the last element it is told of, so a count that outgrows its
// record shows as a read past the input.
#pragma once

#include "intake/RecordTargets.h"
#include "netutils/QvPayloads.h"

#include <cstdint>
#include <string_view>

class CCountingTargets : public IDisplayRecords, public ISonarDescriptionTarget, public IReportTexts
{
public:
    uint64_t sum = 0;
    void AddSonarLine(int, const unsigned char* samples, int count) override
    {
        for (int i = 0; i < count; ++i)
            sum += samples[i];
    }
    void ShowSonarRange(int, int metres) override { sum += uint64_t(metres); }
    void OnNavigation(const QvNavigation& nav) override { sum += uint64_t(nav.depth > 0); }
    void OnSonarSettings(const QvSonarSettings& s) override { sum += uint64_t(s.soundSpeed > 0); }
    void SetBeamSpacing(double d) override { sum += uint64_t(d > 0); }
    void OnBeamAngles(const float* a, uint32_t n) override { sum += n ? uint64_t(a[n - 1] > 0) : 0; }
    void OnBeamRanges(const float* t, uint32_t n) override { sum += n ? uint64_t(t[n - 1] > 0) : 0; }
    void OnImageData(const unsigned char* d, uint32_t beams, uint32_t samples) override
    {
        const size_t n = size_t(beams) * samples;
        sum += n ? d[n - 1] : 0;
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
};
