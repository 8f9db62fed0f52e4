/*
 * Plays a record file from a timer: each tick reads one record into a reused buffer and hands it
 * to the callback. Init must come before Start, because Step counts a missing buffer as a failed
 * read, and the second failure stops the timer and posts PlaybackFileDone.
 */
#include "playback/QvFilePlayer.h"

#include "platform/AppMessage.h"

#include <algorithm>

CQvFilePlayer::CQvFilePlayer()
{
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Step(); });
}

CQvFilePlayer::~CQvFilePlayer()
{
    Release();
}

void CQvFilePlayer::Init(void* context, Callback callback)
{
    m_context = context;
    m_callback = callback;
    if (!m_buffer)
        m_buffer = std::make_unique<unsigned char[]>(BufferSize);
}

bool CQvFilePlayer::Open(const std::string& path)
{
    Close();
    m_path = path;
    m_open = m_file.Open(path.c_str(), OpenMode);
    return m_open;
}

void CQvFilePlayer::Close()
{
    if (m_open)
        m_file.Close();
    m_open = false;
}

bool CQvFilePlayer::Rewind()
{
    Close();
    return Open(m_path);
}

void CQvFilePlayer::Release()
{
    Stop();
    Close();
    m_buffer.reset();
}

void CQvFilePlayer::Start(int periodMs)
{
    m_failedReads = 0;
    // A zero interval would fire as fast as the event loop allows, so 1 ms is the floor.
    m_timer.start(std::max(1, periodMs));
}

void CQvFilePlayer::Stop()
{
    m_timer.stop();
    m_failedReads = 0;
}

void CQvFilePlayer::SetPeriod(int periodMs)
{
    // Restarting only an active timer keeps a speed change from starting a stopped playback.
    if (m_timer.isActive())
        m_timer.start(std::max(1, periodMs));
}

void CQvFilePlayer::Step()
{
    const bool flag = false;
    if (m_buffer && m_file.Read(m_buffer.get(), m_recordSize, m_maxSize, flag, nullptr))
    {
        if (m_callback)
            m_callback(m_context, m_buffer.get(), m_recordSize);
        return;
    }
    // A good read does not clear the count, so the two failures need not be consecutive.
    if (++m_failedReads >= 2)
    {
        m_timer.stop();
        m_failedReads = 0;
        PostAppMessage(m_notify, AppMsg::PlaybackFileDone);
    }
}
