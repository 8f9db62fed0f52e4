// The system report's text entry points fed any sequence of report texts, pulse-file lists, view changes
// and link events, with every receiver of its findings in place, so the parsers, the pages' calls and the
// views' rows all see what a PLC could send.
#include "controls/ConsolePages.h"
#include "monitor/SystemReport.h"

#include <QApplication>
#include <QObject>
#include <QTreeWidget>
#include <cstdint>
#include <string>

namespace
{
// Takes every finding and reads what it is handed.
class CPages : public IDisplaySetupPageCalls,
               public IConnectionPageCalls,
               public IEdgeTechPageCalls,
               public ISonarSettingsPageCalls,
               public IReportViewWatcher
{
public:
    uint64_t sum = 0;
    void ResumeSubscriptions() override { ++sum; }
    void SuspendSubscriptions() override { ++sum; }
    void AttachSensor(int kind, int device) override { sum += uint64_t(kind) + uint64_t(device); }
    void SetRecordFolderText(const QString& folder) override { sum += uint64_t(folder.size()); }
    void AttachDevice(int index) override { sum += uint64_t(index); }
    void AddPulseFile(const QString& name) override { sum += uint64_t(name.size()); }
    void ShowRange(float) override {}
    void ShowPower(float) override {}
    void ShowPulseWidth(float) override {}
    void ShowMaxPingRate(float) override {}
    void ShowGain(float) override {}
    void ShowFilters(float, float, float, float, int) override {}
    void ShowPingEnable(int) override {}
    void AttachSonar(int device) override { sum += uint64_t(device); }
    void ReportViewShown(int view) override { sum += uint64_t(view); }
};

const int kCategories[] = {1, 3, 4, 5, 7, 0, 2, 6, -1};
const int kViews[] = {CSystemReport::ViewGeneral,
                      CSystemReport::ViewModules,
                      CSystemReport::ViewRunlist,
                      CSystemReport::ViewHealth,
                      CSystemReport::ViewNone,
                      2,
                      99};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "report_texts_fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication* app = []
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    static QTreeWidget list;
    static QObject logging;
    static CPages pages;

    CSystemReport report;
    report.InitReport(&list);
    CSystemReport::Receivers to;
    to.displays = &pages;
    to.setup = &pages;
    to.edgeTech = {&pages, &pages, &pages};
    to.multibeam = &pages;
    to.logging = &logging;
    to.viewWatcher = &pages;
    report.SetReceivers(to);

    // Segments: a selector byte, a length byte, then that many bytes of text (as many as are left).
    size_t at = 0;
    while (at + 2 <= size)
    {
        const uint8_t selector = data[at];
        size_t length = data[at + 1];
        at += 2;
        if (length > size - at)
            length = size - at;
        // A copy of exactly the text, so the sanitizer sees any read past its end.
        const std::string text(reinterpret_cast<const char*>(data + at), length);
        at += length;
        switch (selector % 13)
        {
        case 9:
            report.AddPulseFileList(selector % 4 == 3 ? -1 : selector % 4 % 3, text);
            break;
        case 10:
            report.ShowView(kViews[selector % std::size(kViews)]);
            break;
        case 11:
            report.ResetReport();
            break;
        case 12:
            report.NewConnection();
            break;
        default:
            report.AddReportText(kCategories[selector % 13], text);
            break;
        }
    }
    QCoreApplication::removePostedEvents(&logging);
    (void)app;
    return 0;
}
