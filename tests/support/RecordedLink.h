// A controller session whose client records every command instead of sending it.
#pragma once

#include "link/ControllerSession.h"
#include "platform/Clock.h"
#include "platform/MessageBoxService.h"
#include "settings/Settings.h"
#include "support/FakeMarlClient.h"
#include "support/QtPrinters.h"

#include <memory>

struct CRecordedLink
{
    CScriptedMessageBox boxes;
    CFakeClock clock;
    CSettings config;
    CFakeMarlClient* client = new CFakeMarlClient;
    CControllerSession session{config.Connection(), config.Monitoring(), boxes, clock,
                               std::unique_ptr<CMarlRemoteClient>(client)};

    // Defaults without the queries at connect; the link up and the client's log empty.
    bool Connect()
    {
        config.Store().SetDefaults();
        config.Monitoring().Change(
            [](MonitoringSettings& m)
            {
                m.queryAlarmsOnConnect = 0;
                m.autoHealthCheck = 0;
            });
        const bool up = session.Connect("127.0.0.1", 6510);
        client->calls.clear();
        return up;
    }
};
