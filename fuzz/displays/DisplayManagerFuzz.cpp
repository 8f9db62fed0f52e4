// Any bytes as the payloads of the multibeam, navigation and sonar records, through the payload views
// of the record road and its sinks to the display windows. Every window here reads all that it is
// handed (the counts it is told), so a count that outgrows the record shows as a read past the input.
#include "app/ProgramDisplays.h"
#include "displays/DisplayManager.h"
#include "displays/DisplayWindow.h"
#include "gl/ImageryDisplayDlg.h"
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
class CReadingWindow : public CDisplayWindow,
                       public ISideScanSink,
                       public ISubBottomSink,
                       public INavigationSink,
                       public IBeamGeometrySink,
                       public IBathymetrySink,
                       public IWaterColumnSink
{
public:
    uint64_t sum = 0;
    void OnSideScan(const SideScanLine& line) override { Read(line.samples, size_t(line.count)); }
    void OnSubBottom(const SubBottomLine& line) override { Read(line.samples, size_t(line.count)); }
    void OnNavigation(const QvNavigation& nav) override { sum += uint64_t(nav.depth > 0); }
    void OnBathymetry(const MultibeamPing& ping) override { Read(ping.times, ping.count); }
    // As the imagery window takes them: turned from the horizontal, and the beams in use found.
    void OnBeamGeometry(const BeamGeometry& g) override
    {
        Read(g.along, g.count);
        std::vector<float> angles(g.count);
        for (uint32_t i = 0; i < g.count; ++i)
            angles[i] = float(4.71238898038469 - double(g.across[i]));
        unsigned first = 0, last = 0, count = 0;
        if (CImageryDisplayDlg::BeamsInUse(angles.data(), g.count, first, last, count))
        {
            if (first > last || last >= g.count || count > g.count)
                std::abort();
            sum += uint64_t(angles[first] + angles[last] != 0);
        }
    }
    void OnWaterColumn(const WaterColumn& image) override
    {
        Read(image.data, size_t(image.beams) * image.samples);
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
    static QApplication* app = []
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    static CScriptedMessageBox boxes;
    static CFakeClock clock;
    static CRecordIntake intake(boxes, clock);
    static CDisplayManager manager;
    static CRecordSinks sinks;
    static bool created = false;
    if (!created)
    {
        manager.SetWindowFactory([](int) -> CDisplayWindow* { return new CReadingWindow; });
        manager.CreateDisplays();
        SubscribeDisplays(sinks, manager);
        CRecordIntake::Receivers to;
        to.sinks = &sinks;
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
    (void)app;
    return 0;
}
