// The two callbacks of the client library as the fuzz targets of its receiving side give them: each record
// delivered is checked (whole and sound, at the callback of its type) and handed to the record intake
// the session gives its callbacks to; the library's status-0 acknowledgement, its report of a lost link,
// is noted.
#pragma once

#include "FuzzIntake.h"

#include "intake/RecordIntake.h"
#include "netutils/QvProtocol.h"

#include <QCoreApplication>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

struct CCheckedDelivery
{
    CRecordIntake* intake = nullptr;
    std::mutex mutex;
    std::condition_variable changed;
    bool lost = false;

    static void Check(unsigned char* bytes, unsigned long length, bool status)
    {
        if (CQvProtocol::Check(bytes, length) != QvCheck::Ok)
        {
            std::fprintf(stderr, "a record of %lu bytes was delivered unsound\n", length);
            std::abort();
        }
        const uint32_t type = QvGetU32(bytes + 32);
        const bool statusType = type == QvType::Acknowledge || type == QvType::StatusMessage;
        if (statusType != status || type == QvType::Command)
        {
            std::fprintf(stderr, "type %u reached the %s callback\n", type, status ? "status" : "data");
            std::abort();
        }
    }
    static void OnStatus(void* context, unsigned char* bytes, unsigned long length)
    {
        auto* d = static_cast<CCheckedDelivery*>(context);
        Check(bytes, length, true);
        CRecordIntake::StatusCallback(d->intake, bytes, length);
        if (QvGetU32(bytes + 32) == QvType::Acknowledge && QvGetU32(bytes + QV_HEADER_SIZE) == 0)
        {
            std::lock_guard<std::mutex> lock(d->mutex);
            d->lost = true;
            d->changed.notify_all();
        }
    }
    static void OnData(void* context, unsigned char* bytes, unsigned long length)
    {
        auto* d = static_cast<CCheckedDelivery*>(context);
        Check(bytes, length, false);
        CRecordIntake::DataCallback(d->intake, bytes, length);
    }
    bool WaitLost(std::chrono::seconds bound)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, bound, [&] { return lost; });
    }
};

// What the callbacks queued goes through the intake; nobody runs the event loop here, so the messages they
// posted are dropped rather than left to pile up.
inline void DrainIntake(CRecordIntake& intake)
{
    while (intake.DataWaiting() > 0)
        intake.OnDataReady();
    while (intake.StatusWaiting() > 0)
        intake.OnStatusReady();
    QCoreApplication::removePostedEvents(&intake);
}
