#pragma once

#include "intake/RecordTargets.h"
#include "monitor/AlarmRecord.h"

#include <cstddef>
#include <functional>
#include <unordered_map>
#include <vector>

class CControllerSession;
class IPageMessages;

// Who shows the list: told after each change, so it can show one new row at the top or every row again.
class IAlarmListWatcher
{
public:
    virtual ~IAlarmListWatcher() = default;
    virtual void EntryAdded() = 0;
    virtual void ListRebuilt() = 0;
};

// The alarm and status list: every message of the PLC as an entry, in arrival order, until "Query All";
// the operator's "Acknowledge", "Cancel" and "Enable" on rows of it. Row r (0 at the top) shows entry
// Count() - 1 - r, the newest first.
//
// The console's alert is lowered exactly once for every entry that stops being active, by a clearing
// message, "Acknowledge", "Cancel" or "Query All", so its count stays the number of active entries and
// the lamp goes green when none is left.
class CAlarmList : public IAlarmMessages
{
public:
    // Who the list tells; any may be absent.
    struct Receivers
    {
        IAlarmAlert* alert = nullptr;
        IPageMessages* pages = nullptr;
        CControllerSession* session = nullptr;
    };

    void SetReceivers(const Receivers& receivers) { m_to = receivers; }
    void SetWatcher(IAlarmListWatcher* watcher) { m_watcher = watcher; }

    // Mode 0 with a code other than 0 clears the entries it matches; anything else from source 1 adds one.
    void AddMessage(const QString& text, int source, int mode, int code, const tagQVTIME& stamp) override;

    // rows: rows of the list; rows outside it are left out.
    void Acknowledge(const std::vector<int>& rows);
    void Cancel(const std::vector<int>& rows);
    void Enable(const std::vector<int>& rows);
    // Every entry and row goes; the controller is asked to send its standing alarms again.
    void QueryAll();

    int Count() const { return int(m_entries.size()); }
    // Oldest first.
    const AlarmRecord& Entry(int index) const { return m_entries[std::size_t(index)]; }
    // The entry row shows, or -1 when there is no such row.
    int EntryOfRow(int row) const { return row >= 0 && row < Count() ? Count() - 1 - row : -1; }
    int ActiveCount() const { return m_active; }

private:
    // Code, sensor, A and B: what a clearing message must match.
    struct Key
    {
        int code, sensor, a, b;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash
    {
        std::size_t operator()(const Key& k) const;
    };
    static Key KeyOf(const AlarmRecord& e) { return {e.code, e.sensorId, e.numberA, e.numberB}; }

    // Runs f on the entry of each row that is in the list.
    void ForEachRow(const std::vector<int>& rows, const std::function<void(AlarmRecord&, int index)>& f);
    void Apply(const AlarmParse& parsed);
    void Clear(const AlarmRecord& like);
    // The entry is no longer active: one lowering of the alert.
    void LeaveActive(AlarmRecord& e, int newState);
    void Rebuilt();
    void SendAlarm(int code, int action);

    Receivers m_to;
    IAlarmListWatcher* m_watcher = nullptr;
    std::vector<AlarmRecord> m_entries;
    // The entries not "Cleared", by their key: a clearing message visits only those it changes, so a
    // long list does not make every clear slower.
    std::unordered_map<Key, std::vector<int>, KeyHash> m_open;
    int m_active = 0;
};
