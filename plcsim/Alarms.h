// Alarms, warnings and status events that the PLC raises and clears now and then, across the alarm codes
// the console knows. Each raise is later cleared with the same fields, so the console can match the two.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace plcsim
{

struct AlarmMessage
{
    uint32_t mode = 0; // 1 raised, 0 cleared
    int code = 0;
    std::string text;
};

class CAlarms
{
public:
    CAlarms(uint32_t seed, bool enabled);

    // Raises and clears what falls due up to simulated time t; returns the messages to send.
    std::vector<AlarmMessage> Advance(double t);
    // The alarms now active, as raise messages.
    std::vector<AlarmMessage> Active() const;
    // Alarm(code, action): a disabled code is not raised again until it is enabled.
    void SetCodeEnabled(int code, bool enabled);
    bool CodeEnabled(int code) const;
    // 0 while a fault alarm stands against the device, else 1.
    int Health(uint32_t device) const;
    // Raises one alarm of the given code now (tests and the fault option use it).
    AlarmMessage Raise(int code, double t);

    // A condition of the PLC's own (the logger stopped, the data disk low): it stands until cleared
    // here. Returns the messages to send: none when it stands already or its code is disabled; a chance
    // alarm of code 1, which the console cannot tell from another of that code, is cleared first.
    std::vector<AlarmMessage> RaiseCondition(int code, uint32_t device, const std::string& text);
    // Clears every standing condition whose text starts so; the clears to send.
    std::vector<AlarmMessage> ClearConditions(const std::string& textStart);

private:
    struct ActiveAlarm
    {
        int code;
        uint32_t device; // 0 for none
        std::string text;
        double clearAt;
        bool condition = false; // cleared by ClearConditions only
    };
    bool Standing(int code) const;
    std::string TextFor(int code, uint32_t& device);

    bool m_enabled;
    std::vector<bool> m_codeEnabled;
    std::vector<ActiveAlarm> m_active;
    double m_nextRaise;
    uint32_t m_counter = 0;
    std::mt19937 m_rng;
    std::uniform_real_distribution<double> m_uniform{0.0, 1.0};
};

} // namespace plcsim
