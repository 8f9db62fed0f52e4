// Any bytes in the place of the settings file beside the record, loaded as the console starts. Whatever
// the file holds, the load ends, the sections hold values of their own kind, and what is saved then
// reads back as the same values.
#include "FuzzEntry.h"
#include "FuzzTemp.h"

#include "platform/ProgramFolder.h"
#include "settings/Settings.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

MARL_FUZZ_ENTRY(FuzzSettingsFile)
{
    static int argc = 1;
    static char name[] = "settings_file_fuzz";
    static char* argv[] = {name, nullptr};
    // Alone, or beside entries that made the application already.
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
    platform::SetProgramFolder(FuzzMemoryFolder());

    const QString path = CSettingsFile::Path();
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    CSettingsFile file;
    const bool loaded = false;
    CFileSection<ScalingSettings> scaling(QStringLiteral("scaling"), &loaded, nullptr);
    file.Add(scaling);
    const CSettingsFile::LoadResult result = file.Load();
    if (result != CSettingsFile::Read && result != CSettingsFile::SetAside)
        std::abort(); // a regular file is either read or set aside
    if (result == CSettingsFile::SetAside && !file.SetAsidePath().isEmpty())
        QFile::remove(file.SetAsidePath());
    const ScalingSettings taken = scaling.Get();
    if (!file.Save())
        std::abort();

    CSettingsFile again;
    CFileSection<ScalingSettings> reread(QStringLiteral("scaling"), &loaded, nullptr);
    again.Add(reread);
    if (again.Load() != CSettingsFile::Read || !(reread.Get() == taken))
        std::abort();
    QFile::remove(path);
    return 0;
}
