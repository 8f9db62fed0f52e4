#pragma once

// What the "Setup" page asks of the console: time synchronisation and the report-refresh timer.
class IConnectionConsole
{
public:
    virtual ~IConnectionConsole() = default;
    virtual void SetTimeSync(bool on) = 0;
    // With on = 1 the report is refreshed every seconds; any other value stops the refresh.
    virtual void SetReportRefresh(int on, int seconds) = 0;
};
