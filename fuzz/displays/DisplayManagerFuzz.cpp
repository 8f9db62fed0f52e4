// Any bytes as the record bodies the display manager takes apart for its windows. Every window here
// reads all that it is handed (the counts it is told), so a count that outgrows the record shows as
// a read past the input.
#include "displays/DisplayManager.h"
#include "displays/DisplayWindow.h"

#include <QApplication>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
class CReadingWindow : public CDisplayWindow
{
public:
    uint64_t sum = 0;
    void AddLine(const unsigned char* samples, int count) override { Read(samples, size_t(count)); }
    void OnNavigation(const unsigned char* record, int size, const unsigned char* timeBlock,
                      const unsigned char* navBlock) override
    {
        Read(record, size_t(size));
        // The blocks lie inside the record or are not there at all.
        if ((timeBlock && (timeBlock < record || timeBlock > record + size)) ||
            (navBlock && (navBlock < record || navBlock > record + size)))
            std::abort();
    }
    void OnBeamRanges(const unsigned char* body, int size) override { Read(body, size_t(size)); }
    void SetBeamAngles(unsigned n, double first, double last, const float* angles, unsigned count) override
    {
        if (count > n)
            std::abort();
        Read(angles, n);
        sum += uint64_t(first + last != 0);
    }
    void OnBeamTimes(const float* times, unsigned count, double soundSpeed) override
    {
        Read(times, count);
        sum += uint64_t(soundSpeed != 0);
    }
    void OnImageData(const unsigned char* data, unsigned beams, unsigned samples) override
    {
        Read(data, size_t(beams) * samples);
    }

private:
    void Read(const unsigned char* p, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            sum += p[i];
    }
    void Read(const float* p, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            sum += uint64_t(p[i] > 0);
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "display_manager_fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    static CDisplayManager manager;
    static bool created = false;
    if (!created)
    {
        manager.SetWindowFactory([](int) -> CDisplayWindow* { return new CReadingWindow; });
        manager.CreateDisplays();
        created = true;
    }
    if (size < 1)
        return 0;
    // A copy of exactly the body's bytes, so that the sanitizer sees any read past its end.
    std::vector<unsigned char> body(data + 1, data + size);
    const unsigned char* p = body.empty() ? nullptr : body.data();
    const int n = int(body.size());
    switch (data[0] % 6)
    {
    case 0:
        manager.OnBeamAngles(p, n);
        break;
    case 1:
        manager.OnBeamRanges(p, n);
        break;
    case 2:
        manager.OnImageData(p, n);
        break;
    case 3:
        manager.OnSonarSettings(p, n);
        break;
    case 4:
        manager.AddSonarLine(data[0] / 6 % 3, p, n);
        break;
    default:
        if (n >= 64)
            manager.OnNavigation(p, n, p + 32, p + 64);
        break;
    }
    return 0;
}
