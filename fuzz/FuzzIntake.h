// The record intake of the fuzz targets that drive it, made once per process with its scripted message box
// and fake clock and wired to counting receivers (FuzzTargets.h).
#pragma once

#include "FuzzTargets.h"

#include "intake/RecordIntake.h"
#include "platform/Clock.h"
#include "platform/MessageBoxService.h"

#include <QCoreApplication>

// The intake, its message box emptied for the next input.
inline CRecordIntake& FuzzIntake()
{
    static int argc = 1;
    static char name[] = "client_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static CScriptedMessageBox boxes;
    static CFakeClock clock;
    static CCountingTargets targets;
    static CRecordIntake* intake = []
    {
        auto* made = new CRecordIntake(boxes, clock);
        CRecordIntake::Receivers to;
        to.sinks = &targets.sinks;
        to.description = &targets;
        to.report = &targets;
        made->SetReceivers(to);
        return made;
    }();
    boxes.Reset();
    return *intake;
}
