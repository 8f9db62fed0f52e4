/*
 * Keeps the list of alarms standing in the simulated PLC and turns each change to it into raise
 * and clear messages. Chance alarms enter through Raise, driven by Advance as simulated time
 * passes, and leave by their own clear time; conditions enter through RaiseCondition and leave
 * through ClearConditions. Both kinds share one list, so duplicate checks, the limit on chance
 * alarms and Health see them together. A clear repeats the stored code and text exactly. All
 * random choices draw from one seeded generator, so adding or reordering a draw changes everything
 * that follows for a given seed.
 */
#include "plcsim/Alarms.h"
#include "plcsim/Reports.h"

#include <algorithm>
#include <limits>

namespace plcsim
{

CAlarms::CAlarms(uint32_t seed, bool enabled) : m_enabled(enabled), m_codeEnabled(16, true), m_rng(seed)
{
    // The first chance alarm falls due 6 to 12 s into simulated time.
    m_nextRaise = 6.0 + 6.0 * m_uniform(m_rng);
}

void CAlarms::SetCodeEnabled(int code, bool enabled)
{
    // Codes outside 0 to 15 are ignored. Disabling a code leaves an alarm that already stands in
    // place, to be cleared as usual.
    if (code >= 0 && code < static_cast<int>(m_codeEnabled.size()))
        m_codeEnabled[code] = enabled;
}

bool CAlarms::CodeEnabled(int code) const
{
    return code >= 0 && code < static_cast<int>(m_codeEnabled.size()) && m_codeEnabled[code];
}

int CAlarms::Health(uint32_t device) const
{
    // Only codes 2 and 4 count as faults here; the device's other alarms leave it healthy.
    for (const ActiveAlarm& a : m_active)
        if (a.device == device && (a.code == 2 || a.code == 4))
            return 0;
    return 1;
}

std::string CAlarms::TextFor(int code, uint32_t& device)
{
    static const uint32_t sonars[] = {11000, 11001, 11002, MultibeamDevice};
    static const uint32_t sensors[] = {11000, 11001, 11002, MultibeamDevice, VehicleDevice};
    // The modulo keeps the index inside the list even if the product comes out as n.
    auto pick = [&](const uint32_t* list, size_t n)
    { return list[static_cast<size_t>(m_uniform(m_rng) * n) % n]; };
    // Each call advances the counter, retries from Raise included, so the texts of codes 10, 11
    // and 14 differ from one try to the next.
    const std::string counter = std::to_string(++m_counter);
    // Stays 0 for the codes whose text names no device.
    device = 0;
    switch (code)
    {
    case 1:
        // The data disk is watched for real (its own code-1 warning), so no chance alarm speaks of it.
        return m_uniform(m_rng) < 0.5 ? "PLC cabinet temperature high" : "PLC cabinet fan running slow";
    case 2:
        device = pick(sonars, 4);
        return std::to_string(device) + ",Sensor not answering its commands";
    case 3:
    {
        device = pick(sonars, 4);
        const uint32_t first = 1000 + static_cast<uint32_t>(m_uniform(m_rng) * 50000);
        // Zero in about 40 % of cases, else 1 to 30 above first: with first 26000 and a last draw
        // of 0.5 it is 26016.
        const uint32_t last =
            m_uniform(m_rng) < 0.4 ? 0 : first + 1 + static_cast<uint32_t>(m_uniform(m_rng) * 30);
        return std::to_string(device) + "," + std::to_string(first) + "," + std::to_string(last);
    }
    case 4:
    {
        static const char* what[] = {"Transceiver board", "Pressure housing", "Receiver array",
                                     "Power supply"};
        device = pick(sensors, 5);
        const int cause = 1 + static_cast<int>(m_uniform(m_rng) * 4) % 4;
        const int internal = 10 + static_cast<int>(m_uniform(m_rng) * 90);
        return std::to_string(device) + "," + std::to_string(cause) + "," + std::to_string(internal) + "," +
               what[static_cast<size_t>(m_uniform(m_rng) * 4) % 4];
    }
    case 5:
        device = MultibeamDevice;
        return std::to_string(device) + ",Sound velocity probe timed out";
    case 6:
        device = VehicleDevice;
        return std::to_string(device) + ",Navigation solution degraded";
    case 7:
        device = pick(sensors, 5);
        return std::to_string(device) + ",Serial link framing errors";
    case 8:
        device = pick(sonars, 4);
        return std::to_string(device) + ",Data rate below nominal";
    case 9:
        device = pick(sensors, 5);
        return std::to_string(device) + ",Time stamp drift against the PLC clock";
    case 10:
        device = pick(sensors, 5);
        return std::to_string(device) + "," + std::to_string(1 + m_counter % 4) +
               ",Client send buffer overflow";
    case 11:
        device = pick(sensors, 5);
        return std::to_string(device) + "," + std::to_string(100 + m_counter % 50) +
               ",Client subscription stalled";
    case 12:
        device = VehicleDevice;
        return std::to_string(device) + ",Depth sensor reading out of range";
    case 13:
        device = pick(sonars, 4);
        return std::to_string(device) + ",Bottom lock lost";
    case 14:
        return std::to_string(1 + m_counter % 4) + "," + counter + ",Command queue full";
    default:
        return "Alarm " + std::to_string(code);
    }
}

AlarmMessage CAlarms::Raise(int code, double t)
{
    // TextFor rewrites device on each try, so it always belongs to the text finally kept.
    uint32_t device = 0;
    std::string text = TextFor(code, device);
    // The console clears every entry that matches, so two alike must not stand at once.
    for (int tries = 0;
         tries < 8 && std::any_of(m_active.begin(), m_active.end(),
                                  [&](const ActiveAlarm& a) { return a.code == code && a.text == text; });
         ++tries)
        text = TextFor(code, device);
    // Retries cannot help a code with a single text, such as 5. The list then stays as it was,
    // which is how Advance knows to send nothing.
    for (const ActiveAlarm& a : m_active)
        if (a.code == code && a.text == text)
            return {1, code, text}; // already standing: not stored twice
    // Stands for 8 to 58 s: raised at t = 100 with a draw of 0.5, it clears at 133.
    m_active.push_back({code, device, text, t + 8.0 + 50.0 * m_uniform(m_rng)});
    return {1, code, text};
}

std::vector<AlarmMessage> CAlarms::Advance(double t)
{
    std::vector<AlarmMessage> out;
    // Clears come before raises, so a place freed now can be filled in the same call.
    for (auto it = m_active.begin(); it != m_active.end();)
    {
        if (it->clearAt <= t)
        {
            out.push_back({0, it->code, it->text});
            it = m_active.erase(it);
        }
        else
            ++it;
    }
    // Alarms raised directly still get their clears when chance alarms are off.
    if (!m_enabled)
        return out;
    // A long time step works through each due time in turn, and an alarm's life counts from its
    // due time, not from t.
    while (m_nextRaise <= t)
    {
        // Code 15 makes the console drop its link, so it is never raised at random.
        const int code = 1 + static_cast<int>(m_uniform(m_rng) * 14) % 14;
        const size_t standing = m_active.size();
        // Code-1 messages carry no sensor or number, so the console clears them all at once: one at a time.
        if (standing < 4 && CodeEnabled(code) && !(code == 1 && Standing(1)))
        {
            AlarmMessage m = Raise(code, m_nextRaise);
            if (m_active.size() > standing)
                out.push_back(std::move(m));
        }
        // Moves on even when nothing was raised; otherwise the loop would not end.
        m_nextRaise += 10.0 + 25.0 * m_uniform(m_rng);
    }
    return out;
}

bool CAlarms::Standing(int code) const
{
    return std::any_of(m_active.begin(), m_active.end(),
                       [&](const ActiveAlarm& a) { return a.code == code; });
}

std::vector<AlarmMessage> CAlarms::RaiseCondition(int code, uint32_t device, const std::string& text)
{
    std::vector<AlarmMessage> out;
    if (!CodeEnabled(code) ||
        std::any_of(m_active.begin(), m_active.end(),
                    [&](const ActiveAlarm& a) { return a.code == code && a.text == text; }))
        return out;
    // These clears go out ahead of the new raise, because a later one would take the condition off
    // the console too.
    if (code == 1)
        for (auto it = m_active.begin(); it != m_active.end();)
        {
            if (it->code == 1 && !it->condition)
            {
                out.push_back({0, it->code, it->text});
                it = m_active.erase(it);
            }
            else
                ++it;
        }
    // An infinite clear time is never reached, so Advance leaves the condition standing.
    m_active.push_back({code, device, text, std::numeric_limits<double>::infinity(), true});
    out.push_back({1, code, text});
    return out;
}

std::vector<AlarmMessage> CAlarms::ClearConditions(const std::string& textStart)
{
    std::vector<AlarmMessage> out;
    for (auto it = m_active.begin(); it != m_active.end();)
    {
        // A text shorter than textStart does not match; an empty textStart matches every
        // condition.
        if (it->condition && it->text.compare(0, textStart.size(), textStart) == 0)
        {
            out.push_back({0, it->code, it->text});
            it = m_active.erase(it);
        }
        else
            ++it;
    }
    return out;
}

std::vector<AlarmMessage> CAlarms::Active() const
{
    std::vector<AlarmMessage> out;
    for (const ActiveAlarm& a : m_active)
        out.push_back({1, a.code, a.text});
    return out;
}

} // namespace plcsim
