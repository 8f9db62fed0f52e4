// Any bytes in the settings file's place, then the program put together as the console starts it, so
// the store's loader and every window and page that reads its fields see them. Whatever the file holds,
// each display window comes up on a screen and no larger than it.
#include "FuzzTemp.h"

#include "app/ConsoleProgram.h"
#include "console/ConsoleDlg.h"
#include "displays/DisplayWindow.h"
#include "displays/WindowPlace.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "remotemarl/MarlRemoteClient.h"
#include "settings/Settings.h"

#include <QApplication>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
// The rule of displays/WindowPlace: the corner on a screen, the size within it (or the window's minimum).
bool OnAScreen(const QWidget& w, const QList<QRect>& areas)
{
    const QRect g = w.geometry();
    for (const QRect& a : areas)
        if (a.contains(g.topLeft()) && g.width() <= std::max(a.width(), w.minimumWidth()) &&
            g.height() <= std::max(a.height(), w.minimumHeight()))
            return true;
    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "settings_fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication* app = []
    {
        // Offscreen unless told otherwise; with QT_QPA_PLATFORM=xcb on a virtual display the OpenGL
        // windows draw too.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        platform::SetProgramFolder(FuzzTempFolder());
        return new QApplication(argc, argv);
    }();
    // The offscreen platform has no OpenGL, and Qt fails on a shown OpenGL view there: the multibeam
    // windows (8, 9) are then made and read their fields, but stay hidden.
    static const bool withoutOpenGl = QGuiApplication::platformName() == QLatin1String("offscreen");
    static CScriptedMessageBox boxes;
    static CFakeClock clock; // the clock is never set, whatever the file says about time sync
    platform::SetMessageBoxes(&boxes);
    platform::SetClock(&clock);
    boxes.Reset();

    const std::string path = CDryEndConfig::FilePath();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    for (size_t at : {offsetof(ConfigRecord, displayShown[8]), offsetof(ConfigRecord, displayShown[9])})
        if (withoutOpenGl && at < bytes.size())
            bytes[at] = 0; // any value but exactly 1 leaves a window hidden
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);

    CSettings config;
    {
        CConsoleProgram program(config, std::make_unique<CMarlRemoteClient>(), &boxes, &clock);
        program.Initialise();
        const QList<QRect> areas = windowplace::ScreenAreas();
        for (int i = 0; i < CDisplayManager::DisplayCount; ++i)
            if (const CDisplayWindow* w = program.Displays().Display(i); w && !OnAScreen(*w, areas))
            {
                std::fprintf(stderr, "display %d at %d,%d %dx%d\n", i, w->x(), w->y(), w->width(),
                             w->height());
                std::abort();
            }
        QCoreApplication::processEvents();
        program.Close();
    }
    QCoreApplication::removePostedEvents(nullptr);
    (void)app;
    return 0;
}
