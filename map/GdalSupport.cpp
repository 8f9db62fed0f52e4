/*
 * Registers GDAL's drivers once, collects its failures on the calling thread through a scoped
 * handler, and moves finished files into place.
 */
#include "map/GdalSupport.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <gdal.h>
#include <mutex>
#include <ogr_api.h>

namespace gdalsupport
{
void Init()
{
    static std::once_flag once;
    std::call_once(once, [] { GDALAllRegister(); });
}

CErrorTrap::CErrorTrap()
{
    // GDAL keeps a stack of handlers for each thread, so a trap must be destroyed on the thread
    // that made it, in reverse order of creation.
    CPLPushErrorHandlerEx(&CErrorTrap::Handler, this);
}

CErrorTrap::~CErrorTrap()
{
    CPLPopErrorHandler();
}

void CErrorTrap::Handler(CPLErr level, int code, const char* message)
{
    (void)code;
    if (level < CE_Failure)
        return;
    auto* self = static_cast<CErrorTrap*>(CPLGetErrorHandlerUserData());
    if (!self)
        return;
    self->m_failed = true;
    if (message)
        self->m_last = QString::fromUtf8(message).trimmed();
}

QString CErrorTrap::Message() const
{
    return m_last;
}

bool MoveWhole(const QString& from, const QString& to, QString& error)
{
    // rename() replaces the old file in one step: a reader sees the old file or the new, never half.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    // The reason is read before the temporary file is removed, since that call may change errno.
    error = QString::fromLocal8Bit(std::strerror(errno));
    QFile::remove(from);
    return false;
}
} // namespace gdalsupport
