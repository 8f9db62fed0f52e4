// Pictures a test takes of its windows: into the test's folder, and into MARL_SCREENSHOT_DIR when that
// is set (the docs' screenshots are made that way).
#pragma once

#include "support/TestEnvironment.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace testenv
{
inline void SavePicture(const QImage& image, const QString& name)
{
    image.save(Folder() + name);
    const QString dir = qEnvironmentVariable("MARL_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        image.save(QDir(dir).filePath(name));
}

inline void Snapshot(QWidget* w, const QString& name)
{
    SavePicture(w->grab().toImage(), name);
}
} // namespace testenv
