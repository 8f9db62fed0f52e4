// What the settings file holds once what waits to be saved has been, read by a store of its own.
#pragma once

#include "settings/Settings.h"

namespace testenv
{
inline ConfigRecord SavedRecord(CSettings& settings)
{
    settings.Flush();
    CDryEndConfig probe;
    probe.Load();
    return probe.Record();
}
} // namespace testenv
