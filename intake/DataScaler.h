#pragma once

#include <cstdint>

// Brings every ping of one EdgeTech channel to the scale of a slowly adapting reference exponent,
// so that pings with different weighting exponents do not jump in brightness on the waterfalls.
class CDataScaler
{
public:
    CDataScaler();
    virtual ~CDataScaler();

    // Scales count 16-bit values in place by 2^(reference - exponent).
    void Scale(int16_t exponent, int16_t* samples, uint32_t count);
    void SetEnabled(bool enabled) { m_enabled = enabled ? 1 : 0; }
    void Reset();

    bool IsEnabled() const { return m_enabled != 0; }
    int32_t Reference() const { return m_reference; }
    int32_t WindowMinimum() const { return m_windowMinimum; }
    int32_t PingCounter() const { return m_pingCounter; }

private:
    uint8_t m_enabled = 0;
    float m_clipLimit = 32767.0f;
    int32_t m_resetValue = 999999;
    int32_t m_reference = 0;
    int32_t m_windowMinimum = 0;
    int32_t m_pingCounter = 0;
};
