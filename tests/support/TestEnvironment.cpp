/*
 * Creates one temporary folder per process and points the runtime, config and program folders into
 * it, so Init has to run before code that looks them up.
 */
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/ProgramFolder.h"

#ifndef MARL_SHARED_DATA
#define MARL_SHARED_DATA ""
#endif

namespace testenv
{
namespace
{
QTemporaryDir* g_dir = nullptr;
}

void Init()
{
    if (g_dir)
        return;
    g_dir = new QTemporaryDir(QDir::tempPath() + "/marltav-test-XXXXXX");
    const QByteArray f = g_dir->path().toLocal8Bit();
    qputenv("XDG_RUNTIME_DIR", f);
    qputenv("XDG_CONFIG_HOME", f + "/config");
    platform::SetProgramFolder(f.toStdString());
}

void Cleanup()
{
    // Deleting the QTemporaryDir removes the folder and its contents; the null lets Init create
    // another.
    delete g_dir;
    g_dir = nullptr;
}

QString Folder()
{
    return g_dir ? g_dir->path() + "/" : QString();
}

QString SharedData()
{
    const QString p = QStringLiteral(MARL_SHARED_DATA);
    return (!p.isEmpty() && QFileInfo(p).isDir()) ? p : QString();
}
} // namespace testenv
