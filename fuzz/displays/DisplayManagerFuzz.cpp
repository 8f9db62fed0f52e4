// Any bytes as the payloads of the multibeam, navigation and sonar records, through the payload views
// of the record road to the display manager and its windows. Every window here reads all that it is
// handed (the counts it is told), so a count that outgrows the record shows as a read past the input.
#include "displays/DisplayManager.h"
#include "displays/DisplayWindow.h"
#include "intake/RecordIntake.h"
#include "netutils/QvRecord.h"
#include "platform/Clock.h"
#include "platform/MessageBoxService.h"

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
    void OnNavigation(const QvNavigation& nav) override { sum += uint64_t(nav.depth > 0); }
    void OnBeamRanges(const float* times, unsigned count) override { Read(times, count); }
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
const uint32_t kTypes[] = {3000, 3001, 3100, 7000, 7004, 7006, 7011};
const uint32_t kDevices[] = {11000, 11001, 11002, 7};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "display_manager_fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    static CScriptedMessageBox boxes;
    static CFakeClock clock;
    static CRecordIntake intake(boxes, clock);
    static CDisplayManager manager;
    static bool created = false;
    if (!created)
    {
        manager.SetWindowFactory([](int) -> CDisplayWindow* { return new CReadingWindow; });
        manager.CreateDisplays();
        CRecordIntake::Receivers to;
        to.displays = &manager;
        intake.SetReceivers(to);
        created = true;
    }
    if (size < 2)
        return 0;
    CQvRecordWriter w(kTypes[data[0] % (sizeof kTypes / sizeof kTypes[0])],
                      kDevices[data[1] % (sizeof kDevices / sizeof kDevices[0])]);
    w.Bytes(data + 2, size - 2);
    std::vector<unsigned char> record = w.Finish();
    if (record.empty())
        return 0;
    CRecordIntake::DataCallback(&intake, record.data(), (unsigned long)record.size());
    intake.OnDataReady();
    // Nobody runs the event loop here: the messages the callbacks posted would pile up.
    QCoreApplication::removePostedEvents(&intake);
    return 0;
}
