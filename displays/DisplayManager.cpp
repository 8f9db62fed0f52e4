#include "displays/DisplayManager.h"

#include "displays/DisplayWindow.h"
#include "waterfall/SbpDisplay.h"
#include "waterfall/WaterfallDisplay.h"

#include <cstring>
#include <vector>

namespace
{
// The window of each slot. A display's window joins here with one case; a slot without a case is empty.
CDisplayWindow* MakeProgramWindow(int index)
{
    switch (index)
    {
    case 0:
    case 1:
        return new CWaterfallDisplay(index);
    case 2:
        return new CSbpDisplay;
    default:
        return nullptr;
    }
}

template <typename T> T ReadAt(const unsigned char* p, int offset)
{
    T v;
    std::memcpy(&v, p + offset, sizeof v);
    return v;
}
} // namespace

CDisplayManager::CDisplayManager() = default;

CDisplayManager::~CDisplayManager()
{
    DestroyDisplays();
}

void CDisplayManager::SetWindowFactory(WindowFactory factory)
{
    m_factory = std::move(factory);
}

QString CDisplayManager::DisplayTitle(int index)
{
    switch (index)
    {
    case 0:
        return QStringLiteral("High Frequency Side Scan Display");
    case 1:
        return QStringLiteral("Low Frequency Side Scan Display");
    case 2:
        return QStringLiteral("Sub Bottom Profiler Display");
    case 3:
        return QStringLiteral("Attitude Time Series Display");
    default:
        return {};
    }
}

void CDisplayManager::CreateDisplays()
{
    if (m_ready)
        return;
    for (int i = 0; i < DisplayCount; ++i)
    {
        m_windows[i] = m_factory ? m_factory(i) : MakeProgramWindow(i);
        if (!m_windows[i])
            continue;
        // Each window uses its index for its settings slot and to tell the console which display
        // to toggle when it is closed.
        m_windows[i]->SetDisplayIndex(i);
        // Top-level and independent of the console, created hidden.
        if (m_windows[i]->parentWidget())
            m_windows[i]->setParent(nullptr, m_windows[i]->windowFlags());
        m_windows[i]->hide();
        const QString title = DisplayTitle(i);
        if (!title.isEmpty())
            m_windows[i]->setWindowTitle(title);
    }
    m_ready = 1;
}

void CDisplayManager::DestroyDisplays()
{
    for (int i = 0; i < DisplayCount; ++i)
    {
        CDisplayWindow* w = m_windows[i];
        m_windows[i] = nullptr;
        if (!w)
            continue;
        w->ReleaseImages();
        delete w;
    }
    m_ready = 0;
}

CDisplayWindow* CDisplayManager::Display(int index) const
{
    if (index < 0 || index >= DisplayCount)
        return nullptr;
    return m_windows[index];
}

void CDisplayManager::ShowDisplay(int index)
{
    if (CDisplayWindow* w = Display(index))
        w->show();
}

void CDisplayManager::HideDisplay(int index)
{
    if (CDisplayWindow* w = Display(index))
        w->hide();
}

void CDisplayManager::BringDisplaysToTop()
{
    for (CDisplayWindow* w : m_windows)
        if (w)
            w->raise();
}

int CDisplayManager::AddSonarLine(int index, const unsigned char* samples, int count)
{
    if (index >= 0 && index <= 2 && samples && count > 0)
        if (CDisplayWindow* w = m_windows[index])
            w->AddLine(samples, count);
    return 1;
}

void CDisplayManager::ShowSonarStatus(int index, const SonarStatusValues& v)
{
    CDisplayWindow* w = Display(index);
    if (!w)
        return;
    switch (index)
    {
    case 0:
        w->setWindowTitle(QString::asprintf("SSS HF    Range = %dm", int(v.range)));
        break;
    case 1:
        w->setWindowTitle(QString::asprintf("SSS LF    Range = %dm", int(v.range)));
        break;
    case 2:
        w->setWindowTitle(
            QString::asprintf("Sub Bottom Profiler      Power = %d, Gain = %d, Ping Period = %.0f ms",
                              int(v.power), int(v.gain), double(v.pingPeriod)));
        break;
    default:
        break;
    }
}

void CDisplayManager::OnNavigation(const unsigned char* record, int size, const unsigned char* timeBlock,
                                   const unsigned char* navBlock)
{
    if (!record || size <= 0)
        return;
    // Attitude, depth, navigation info, heading, text display: the system's order.
    for (int i : {3, 4, 6, 5, 7})
        if (m_windows[i])
            m_windows[i]->OnNavigation(record, size, timeBlock, navBlock);
}

double CDisplayManager::SoundSpeed() const
{
    return double(ReadAt<float>(m_settings, 146));
}

void CDisplayManager::OnSonarSettings(const unsigned char* body, int size)
{
    // The two values read from it lie within the kept copy; a shorter record is not a settings record.
    if (!body || size < SettingsCopySize)
        return;
    std::memcpy(m_settings, body, SettingsCopySize);
    if (m_windows[8])
        m_windows[8]->SetSoundSpeed(SoundSpeed());
    if (m_windows[9])
        m_windows[9]->SetDisplayRange(double(ReadAt<float>(m_settings, 54)));
}

void CDisplayManager::SetBeamSpacing(double degrees)
{
    if (m_windows[8])
        m_windows[8]->SetBeamSpacing(degrees);
}

void CDisplayManager::OnBeamAngles(const unsigned char* body, int size)
{
    CDisplayWindow* wedge = m_windows[9];
    if (!wedge || !body || size < 12)
        return;
    const uint32_t n = ReadAt<uint32_t>(body, 8);
    // Two arrays of n floats from byte 12 must be there.
    if (n == 0 || uint64_t(n) * 8 > uint64_t(size - 12))
        return;
    // The floats sit at any byte offset of the record: hand the window an aligned copy.
    m_floats.resize(n);
    std::memcpy(m_floats.data(), body + 12 + 4 * size_t(n), 4 * size_t(n));
    const float* angles = m_floats.data();
    auto angle = [&](uint32_t i) { return ReadAt<float>(body, int(12 + 4 * (n + i))); };

    if (angle(0) != 0.0f)
    {
        wedge->SetBeamAngles(n, angle(0), angle(n - 1), angles, 0);
        return;
    }
    uint32_t first = 0;
    while (first < n && angle(first) == 0.0f)
        ++first;
    if (first == n)
        return; // no beam in use
    uint32_t last = n - 1;
    for (uint32_t i = first + 1; i < n; ++i)
    {
        if (angle(i) == 0.0f && i > n / 2 + 2)
        {
            last = i - 1;
            break;
        }
    }
    wedge->SetBeamAngles(n, angle(first), angle(last), angles, last - first + 1);
}

void CDisplayManager::OnBeamRanges(const unsigned char* body, int size)
{
    if (!body || size < 18)
        return;
    const uint32_t n = ReadAt<uint32_t>(body, 14);
    if (uint64_t(n) * 4 > uint64_t(size - 18))
        return;
    if (m_windows[8])
        m_windows[8]->OnBeamRanges(body, size);
    if (m_windows[9])
    {
        // Byte 18 is never float-aligned.
        m_floats.resize(n);
        if (n)
            std::memcpy(m_floats.data(), body + 18, 4 * size_t(n));
        m_windows[9]->OnBeamTimes(m_floats.data(), n, SoundSpeed());
    }
}

void CDisplayManager::OnImageData(const unsigned char* body, int size)
{
    if (!m_windows[9] || !body || size < 20)
        return;
    const uint32_t beams = ReadAt<uint32_t>(body, 6);
    const uint32_t samples = ReadAt<uint32_t>(body, 10);
    if (uint64_t(beams) * samples > uint64_t(size - 20))
        return;
    m_windows[9]->OnImageData(body + 20, beams, samples);
}
