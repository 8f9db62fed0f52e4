/*
 * Keeps PLC messages as entries in arrival order, with m_open mapping each key to entry positions
 * and m_active counting the active ones. An incoming message is parsed, Apply passes on what it
 * asks of the alert and the link pages, and then it either clears the open entries with its key or
 * is appended. Operator commands reach entries through view rows and change their states in place.
 * Entries are not removed one by one, so the positions in m_open stay valid until QueryAll empties
 * both.
 */
#include "monitor/AlarmList.h"

#include "link/ControllerSession.h"
#include "platform/AppMessage.h"

namespace
{
constexpr int SetupPage = 0;
constexpr int DisplaysPage = 1;
} // namespace

std::size_t CAlarmList::KeyHash::operator()(const Key& k) const
{
    // The unsigned casts give None (-1) a defined value. Multiplying before the xor makes the
    // order of the fields count: code 4 and sensor 2 give 4 * 1000003 = 4000012, then 4000014.
    std::size_t h = std::size_t(unsigned(k.code));
    for (int v : {k.sensor, k.a, k.b})
        h = h * 1000003u ^ std::size_t(unsigned(v));
    return h;
}

void CAlarmList::Apply(const AlarmParse& parsed)
{
    if (parsed.healthPassed && m_to.alert)
        m_to.alert->ClearAlarmAlert();
    if (parsed.linkClosed && m_to.pages)
    {
        m_to.pages->PostToPage(SetupPage, AppMsg::LinkLost);
        m_to.pages->PostToPage(DisplaysPage, AppMsg::LinkLost);
    }
}

void CAlarmList::AddMessage(const QString& text, int source, int mode, int code, const tagQVTIME& stamp)
{
    // Tested before the source, so a clearing message works from any source. Its text must carry
    // the same sensor and numbers as the alarm's, since Parse makes the key from them.
    if (mode == 0 && code != 0)
    {
        const AlarmParse parsed = alarms::Parse(text, code, stamp);
        Apply(parsed);
        Clear(parsed.entry);
        Rebuilt();
        return;
    }
    if (source != 1)
        return;
    AlarmParse parsed = alarms::Parse(text, code, stamp);
    Apply(parsed);
    // Taken before the push, this is the position the new entry will get: 3 when the list holds 3.
    const int index = Count();
    if (parsed.entry.state != AlarmRecord::Cleared)
        m_open[KeyOf(parsed.entry)].push_back(index);
    if (parsed.entry.state == AlarmRecord::Active)
        ++m_active;
    m_entries.push_back(std::move(parsed.entry));
    if (m_watcher)
        m_watcher->EntryAdded();
}

void CAlarmList::Clear(const AlarmRecord& like)
{
    const auto it = m_open.find(KeyOf(like));
    if (it == m_open.end())
        return;
    for (int index : it->second)
    {
        AlarmRecord& e = m_entries[std::size_t(index)];
        if (e.state == AlarmRecord::Active)
            LeaveActive(e, AlarmRecord::Cleared);
        else
            e.state = AlarmRecord::Cleared;
    }
    // Every entry under this key is now Cleared, so the whole key goes.
    m_open.erase(it);
}

void CAlarmList::LeaveActive(AlarmRecord& e, int newState)
{
    e.state = newState;
    --m_active;
    if (m_to.alert)
        m_to.alert->LowerAlarmAlert();
}

void CAlarmList::Rebuilt()
{
    if (m_watcher)
        m_watcher->ListRebuilt();
}

void CAlarmList::SendAlarm(int code, int action)
{
    if (m_to.session)
        m_to.session->Alarm(code, action == 0 ? MARL_ALARM_DISABLE : MARL_ALARM_ENABLE);
}

void CAlarmList::ForEachRow(const std::vector<int>& rows, const std::function<void(AlarmRecord&, int)>& f)
{
    for (int row : rows)
    {
        const int index = EntryOfRow(row);
        if (index >= 0)
            f(m_entries[std::size_t(index)], index);
    }
}

void CAlarmList::Acknowledge(const std::vector<int>& rows)
{
    ForEachRow(rows,
               [this](AlarmRecord& e, int index)
               {
                   if (e.type == AlarmRecord::TypeStatus)
                       return;
                   // A row given twice lowers the alert once, as the second pass no longer finds
                   // the entry Active.
                   if (e.state == AlarmRecord::Active)
                       return LeaveActive(e, AlarmRecord::Acknowledged);
                   // Out of "Cleared" again: a later clearing message must find it.
                   if (e.state == AlarmRecord::Cleared)
                       m_open[KeyOf(e)].push_back(index);
                   e.state = AlarmRecord::Acknowledged;
               });
    Rebuilt();
}

void CAlarmList::Cancel(const std::vector<int>& rows)
{
    if (rows.empty())
        return;
    ForEachRow(rows,
               [this](AlarmRecord& e, int)
               {
                   if (e.type == AlarmRecord::TypeStatus || e.state == AlarmRecord::Disabled)
                       return;
                   if (e.state == AlarmRecord::Active)
                       LeaveActive(e, AlarmRecord::Disabled);
                   else if (e.state == AlarmRecord::Acknowledged)
                       e.state = AlarmRecord::Disabled;
                   // The command carries the code without the sensor. It goes out for a Cleared
                   // entry too, whose state stays as it is.
                   SendAlarm(e.code, 0);
               });
    Rebuilt();
}

void CAlarmList::Enable(const std::vector<int>& rows)
{
    ForEachRow(rows,
               [this](AlarmRecord& e, int)
               {
                   if (e.type == AlarmRecord::TypeStatus || e.state == AlarmRecord::Acknowledged)
                       return;
                   // Back to Acknowledged, not Active, so neither m_active nor the alert rises.
                   if (e.state == AlarmRecord::Disabled)
                       e.state = AlarmRecord::Acknowledged;
                   SendAlarm(e.code, 1);
               });
    Rebuilt();
}

void CAlarmList::QueryAll()
{
    // The standing alarms come back with the controller's answer and are raised again then.
    for (; m_active > 0; --m_active)
        if (m_to.alert)
            m_to.alert->LowerAlarmAlert();
    m_entries.clear();
    m_open.clear();
    // The watcher sees the empty list before the request goes out. Without a link the request is
    // dropped and the list stays empty.
    Rebuilt();
    if (m_to.session)
        m_to.session->ReportAlarms();
}
