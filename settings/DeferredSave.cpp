#include "settings/DeferredSave.h"

CDeferredSave::CDeferredSave(std::function<bool()> save, int delayMs) : m_save(std::move(save))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(delayMs);
    connect(&m_timer, &QTimer::timeout, this, &CDeferredSave::Flush);
}

CDeferredSave::~CDeferredSave()
{
    Flush();
}

void CDeferredSave::MarkChanged()
{
    m_pending = true;
    // A running timer already covers this change: a steady stream of changes still saves each period.
    if (!m_timer.isActive())
        m_timer.start();
}

void CDeferredSave::Flush()
{
    if (m_pending)
        SaveNow();
}

void CDeferredSave::SaveNow()
{
    m_timer.stop();
    const bool ok = m_save && m_save();
    m_pending = !ok && m_pending;
    emit Saved(ok);
}
