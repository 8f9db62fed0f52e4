#include "intake/DataScaler.h"

#include <cmath>

CDataScaler::CDataScaler()
{
    Reset();
}

CDataScaler::~CDataScaler() = default;

void CDataScaler::Reset()
{
    m_reference = m_resetValue;
    m_windowMinimum = m_resetValue;
    m_pingCounter = 0;
}

void CDataScaler::Scale(int16_t exponent, int16_t* samples, uint32_t count)
{
    const int32_t e = exponent;
    if (!m_enabled)
    {
        // Tracking the current exponent lets a later switch-on start at factor 1.
        m_reference = e;
        return;
    }
    if (e < m_reference)
        m_reference = e;
    if (e < m_windowMinimum)
        m_windowMinimum = e;
    // Every 102nd ping: follow a rise only when the whole window stayed well above the reference.
    if (m_pingCounter++ > 100)
    {
        m_pingCounter = 0;
        if (m_windowMinimum - m_reference >= 5)
            m_reference = m_windowMinimum;
        m_windowMinimum = m_resetValue;
    }
    const float factor = float(std::pow(2.0, double(m_reference - e)));
    if (!samples)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        float v = float(samples[i]) * factor;
        if (v > m_clipLimit)
            v = m_clipLimit;
        else if (v < -m_clipLimit)
            v = -m_clipLimit;
        samples[i] = int16_t(std::trunc(v));
    }
}
