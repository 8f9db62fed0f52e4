#include "displays/DisplayManager.h"

#include "displays/DisplayWindow.h"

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
        m_windows[i] = m_factory ? m_factory(i) : nullptr;
        if (!m_windows[i])
            continue;
        m_windows[i]->SetOwner(m_owner);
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

int CDisplayManager::AddLine(int index, const unsigned char* samples, int count)
{
    if (index >= 0 && index <= 2 && samples && count > 0)
        if (CDisplayWindow* w = m_windows[index])
            w->AddLine(samples, count);
    return 1;
}

void CDisplayManager::AddSonarLine(int index, const unsigned char* samples, int count)
{
    AddLine(index, samples, count);
}

void CDisplayManager::AddSonarPing(int index, const unsigned char* samples, int count, const SonarPing& ping)
{
    if (index >= 0 && index <= 1 && samples && count > 0)
        if (CDisplayWindow* w = m_windows[index])
            w->AddPing(samples, count, ping);
}

void CDisplayManager::ShowSonarRange(int index, int metres)
{
    SonarStatusValues v{};
    v.range = metres;
    ShowSonarStatus(index, v);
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

void CDisplayManager::OnNavigation(const QvNavigation& nav)
{
    // Attitude, depth, navigation info, heading, text display: the system's order.
    for (int i : {3, 4, 6, 5, 7})
        if (m_windows[i])
            m_windows[i]->OnNavigation(nav);
}

double CDisplayManager::SoundSpeed() const
{
    return double(m_settings.soundSpeed);
}

void CDisplayManager::OnSonarSettings(const QvSonarSettings& settings)
{
    m_settings = settings;
    if (m_windows[8])
        m_windows[8]->SetSoundSpeed(SoundSpeed());
    if (m_windows[9])
        m_windows[9]->SetDisplayRange(double(m_settings.displayRange));
}

void CDisplayManager::SetBeamSpacing(double degrees)
{
    if (m_windows[8])
        m_windows[8]->SetBeamSpacing(degrees);
}

void CDisplayManager::OnBeamAngles(const float* angles, uint32_t n)
{
    CDisplayWindow* wedge = m_windows[9];
    if (!wedge || !angles || n == 0)
        return;
    if (angles[0] != 0.0f)
    {
        wedge->SetBeamAngles(n, angles[0], angles[n - 1], angles, 0);
        return;
    }
    uint32_t first = 0;
    while (first < n && angles[first] == 0.0f)
        ++first;
    if (first == n)
        return; // no beam in use
    uint32_t last = n - 1;
    for (uint32_t i = first + 1; i < n; ++i)
    {
        if (angles[i] == 0.0f && i > n / 2 + 2)
        {
            last = i - 1;
            break;
        }
    }
    wedge->SetBeamAngles(n, angles[first], angles[last], angles, last - first + 1);
}

void CDisplayManager::OnBeamRanges(const float* times, uint32_t count)
{
    if (!times && count)
        return;
    if (m_windows[8])
        m_windows[8]->OnBeamRanges(times, count);
    if (m_windows[9])
        m_windows[9]->OnBeamTimes(times, count, SoundSpeed());
}

void CDisplayManager::OnImageData(const unsigned char* data, uint32_t beams, uint32_t samples)
{
    if (m_windows[9] && data)
        m_windows[9]->OnImageData(data, beams, samples);
}
