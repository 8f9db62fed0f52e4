/*
 * Takes the place of the controller client in tests. Connect keeps the two callbacks and their
 * contexts, DeliverStatus and DeliverData call them directly on the caller's thread, and the
 * command methods go through Note, which appends the call as text and returns a preset switch. A
 * test sets the switches before the code under test runs, then reads calls, Count or Names to see
 * what was asked for and in what order.
 */
#pragma once

#include "remotemarl/MarlRemoteClient.h"

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

// A controller client that talks to nobody: it records every call as text, e.g. "Subscribe(11002,3000)",
// answers from its switches, and keeps the callbacks of Connect so a test can hand it records as the
// library's thread would.
class CFakeMarlClient : public CMarlRemoteClient
{
public:
    // A call is listed even when its switch makes it fail.
    QStringList calls;
    bool connectResult = true;
    bool disconnectResult = true;
    bool healthResult = true;
    bool capabilitiesResult = true;
    // The answer of every other command.
    bool commandResult = true;
    // Set by the test itself: a command that returns false does not change it.
    tagEMARLERRORCODE lastError = MARL_OK;

    // Null until a Connect succeeds. Disconnect leaves the callbacks set, so records can still be
    // delivered after it.
    MarlCallback statusCallback = nullptr;
    void* statusContext = nullptr;
    MarlCallback dataCallback = nullptr;
    void* dataContext = nullptr;
    std::string connectedIp;
    unsigned connectedPort = 0;

    // Only the calls whose name is name, e.g. Count("Subscribe").
    int Count(const QString& name) const
    {
        // The bracket in the comparison keeps longer names out: Count("Logging") takes Logging(1)
        // but not LoggingSetup.
        int n = 0;
        for (const QString& c : calls)
            if (c == name || c.startsWith(name + '('))
                ++n;
        return n;
    }
    // The calls' names in order, without arguments.
    QStringList Names() const
    {
        QStringList names;
        // A call without arguments has no bracket, and section then returns the whole text.
        for (const QString& c : calls)
            names << c.section('(', 0, 0);
        return names;
    }

    // Takes the record by value so that the callback gets writable bytes. They are gone once this
    // returns, so a receiver has to copy what it keeps. Without a callback nothing happens.
    void DeliverStatus(std::vector<unsigned char> record)
    {
        if (statusCallback)
            statusCallback(statusContext, record.data(), (unsigned long)record.size());
    }
    void DeliverData(std::vector<unsigned char> record)
    {
        if (dataCallback)
            dataCallback(dataContext, record.data(), (unsigned long)record.size());
    }

    bool Connect(MarlCallback sc, void* sctx, MarlCallback dc, void* dctx, const char* ip,
                 const unsigned int& port) override
    {
        calls << QStringLiteral("Connect(%1,%2)").arg(QString::fromLatin1(ip ? ip : "")).arg(port);
        // A refused Connect keeps the callbacks and address of an earlier successful one.
        if (!connectResult)
            return false;
        statusCallback = sc;
        statusContext = sctx;
        dataCallback = dc;
        dataContext = dctx;
        // std::string cannot be built from a null pointer, so null becomes an empty address.
        connectedIp = ip ? ip : "";
        connectedPort = port;
        return true;
    }
    bool Disconnect() override { return Note("Disconnect", disconnectResult); }

    bool Subscribe(const int& d, const unsigned long& t) override { return Note(Call("Subscribe", d, t)); }
    bool Unsubscribe(const int& d, const unsigned long& t) override
    {
        return Note(Call("Unsubscribe", d, t));
    }
    // On and off are written as 1 and 0, so a test expects text such as PingEnable(11002,1).
    bool PingEnable(const int& d, const bool& on) override { return Note(Call("PingEnable", d, on ? 1 : 0)); }
    bool SetRange(const int& d, const float& v) override { return Note(Call("SetRange", d, v)); }
    bool TxPower(const int& d, const float& v) override { return Note(Call("TxPower", d, v)); }
    bool SetPulse(const int& d, const char* f) override
    {
        return Note(QStringLiteral("SetPulse(%1,%2)").arg(d).arg(QString::fromUtf8(f ? f : "")));
    }
    bool PulseWidth(const int& d, const float& v) override { return Note(Call("PulseWidth", d, v)); }
    bool RxGain(const int& d, const int& v) override { return Note(Call("RxGain", d, v)); }
    bool MaxPingRate(const int& d, const float& v) override { return Note(Call("MaxPingRate", d, v)); }
    bool SetDuration(const int& d, const float& v) override { return Note(Call("SetDuration", d, v)); }
    bool RangeDepthFilters(const int& d, const float& a, const float& b, const float& c,
                           const float& e) override
    {
        return Note(QStringLiteral("RangeDepthFilters(%1,%2,%3,%4,%5)").arg(d).arg(a).arg(b).arg(c).arg(e));
    }
    bool BottomDetectFlags(const int& d, const unsigned long& f) override
    {
        return Note(Call("BottomDetectFlags", d, f));
    }
    bool GetPulseFiles(const int& d) override { return Note(Call("GetPulseFiles", d)); }
    bool Status(const int& d) override { return Note(Call("Status", d)); }
    bool Reset(const int& d) override { return Note(Call("Reset", d)); }
    bool Shutdown(const int& d) override { return Note(Call("Shutdown", d)); }
    bool QueryCapabilities(const int& d) override
    {
        return Note(Call("QueryCapabilities", d), capabilitiesResult);
    }
    bool QueryParameters(const int& d) override { return Note(Call("QueryParameters", d)); }
    bool QueryRemoteSettings(const int& d) override { return Note(Call("QueryRemoteSettings", d)); }

    bool Logging(const bool& on) override { return Note(Call("Logging", on ? 1 : 0)); }
    bool LoggingSetup() override { return Note("LoggingSetup"); }
    bool LoggingSetup(const unsigned long& s, const unsigned long& o) override
    {
        return Note(Call("LoggingSetup", s, o));
    }
    bool SwitchFileName(const char* f) override
    {
        return Note(QStringLiteral("SwitchFileName(%1)").arg(QString::fromUtf8(f ? f : "")));
    }
    bool SetPath(const char* f) override
    {
        return Note(QStringLiteral("SetPath(%1)").arg(QString::fromUtf8(f ? f : "")));
    }
    bool Alarm(const int& c, const tagEALARMACTION& a) override
    {
        // The cast turns the enumerator into a plain number, which QString::number accepts.
        return Note(Call("Alarm", c, unsigned(a)));
    }
    bool ReportAlarms() override { return Note("ReportAlarms"); }
    bool Version() override { return Note("Version"); }
    bool Load() override { return Note("Load"); }
    bool Save() override { return Note("Save"); }
    bool Verbose(const bool& on) override { return Note(Call("Verbose", on ? 1 : 0)); }
    bool Modules() override { return Note("Modules"); }
    bool RunList() override { return Note("RunList"); }
    bool Add(const int& a, const int& b, const int& c, const char* n) override
    {
        // The name goes in last, so a %1 inside it is not taken for a place still to be filled.
        return Note(
            QStringLiteral("Add(%1,%2,%3,%4)").arg(a).arg(b).arg(c).arg(QString::fromUtf8(n ? n : "")));
    }
    bool Remove(const int& i) override { return Note(Call("Remove", i)); }
    bool Report() override { return Note("Report"); }
    bool Port(const int& a, const int& b) override { return Note(Call("Port", a, b)); }
    bool AutoHealthCheck(const bool& on, const unsigned long& ms) override
    {
        return Note(Call("AutoHealthCheck", on ? 1 : 0, ms));
    }
    bool Health() override { return Note("Health", healthResult); }

    // Not listed in calls, so a test's expected sequence need not count error queries.
    tagEMARLERRORCODE GetLastError() override { return lastError; }

private:
    template <typename... A> static QString Call(const char* name, A... args)
    {
        // Keeps the arguments in their order: 11002 and 3000 become two parts, joined with a comma
        // to Subscribe(11002,3000).
        QStringList parts;
        (parts << ... << Arg(args));
        return QStringLiteral("%1(%2)").arg(QLatin1String(name), parts.join(','));
    }
    // The argument's type picks the QString::number overload. Floats go through the double one
    // with six significant digits, so 100.0f is written as 100.
    template <typename T> static QString Arg(T v) { return QString::number(v); }
    bool Note(const QString& call) { return Note(call, commandResult); }
    bool Note(const QString& call, bool result)
    {
        calls << call;
        return result;
    }
};
