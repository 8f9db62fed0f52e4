/*
 * Keeps a fixed array of window pointers that CreateDisplays fills from the factory and
 * DestroyDisplays empties. Factory and owner must be set before creation, as both are read only
 * there. The show, hide and caption calls go through Display, which turns a bad index or empty
 * slot into null.
 */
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
    // A second call changes nothing until DestroyDisplays clears the flag.
    if (m_ready)
        return;
    for (int i = 0; i < DisplayCount; ++i)
    {
        // The manager deletes what the factory returns, so it must be a heap object that nobody
        // else deletes. Without a factory all slots stay empty, yet the manager still becomes
        // ready.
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
        // The slot is emptied first, so a call to Display during the teardown gets null and not a
        // dying window.
        m_windows[i] = nullptr;
        if (!w)
            continue;
        // Has to precede the delete: a virtual call reaches the derived class's override only
        // while that object is whole.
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
    // Raised in index order, so the highest index is raised last.
    for (CDisplayWindow* w : m_windows)
        if (w)
            w->raise();
}

QString CDisplayManager::SonarStatusCaption(int index, const SonarStatusValues& v)
{
    switch (index)
    {
    case 0:
        return QString::asprintf("SSS HF    Range = %dm", int(v.range));
    case 1:
        return QString::asprintf("SSS LF    Range = %dm", int(v.range));
    case 2:
        // The period is rounded to whole milliseconds: power 5, gain 3 and period 249.6 end in
        // "Power = 5, Gain = 3, Ping Period = 250 ms".
        return QString::asprintf("Sub Bottom Profiler      Power = %d, Gain = %d, Ping Period = %.0f ms",
                                 int(v.power), int(v.gain), double(v.pingPeriod));
    default:
        return {};
    }
}

void CDisplayManager::ShowSonarStatus(int index, const SonarStatusValues& v)
{
    CDisplayWindow* w = Display(index);
    const QString caption = SonarStatusCaption(index, v);
    // Slots from 3 up have no caption and keep their title.
    if (w && !caption.isEmpty())
        w->setWindowTitle(caption);
}
