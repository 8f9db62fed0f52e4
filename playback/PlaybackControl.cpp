#include "playback/PlaybackControl.h"

#include "intake/RecordIntake.h"
#include "platform/MessageBoxService.h"

#include <QFile>

namespace
{
std::string LocalPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}
} // namespace

CPlaybackControl::CPlaybackControl(CConsoleState& state, CRecordIntake& intake, CRecordSinks& sinks,
                                   IMessageBoxService& boxes)
    : m_state(state), m_intake(intake), m_sinks(sinks), m_boxes(boxes)
{
}

void CPlaybackControl::Init()
{
    m_player.Init(&m_intake, &CRecordIntake::DataCallback);
    m_player.SetNotifyWindow(&m_state);
    m_xtf.SetSinks(&m_sinks);
    m_xtf.SetNotifyWindow(&m_state);
}

void CPlaybackControl::OpenPlaybackFile(bool multiFile, const QString& path, int periodMs)
{
    m_state.SetMultiFile(multiFile);
    // A list that ran to its end is over once another file is chosen: "Play" must start this one,
    // not open the old list's first file again.
    m_state.ClearAllFilesDone();
    const QString upper = path.toUpper();
    if (upper.contains(QLatin1String("XTF")))
    {
        m_player.Close();
        if (m_xtf.Open(LocalPath(path)))
        {
            m_kind = Xtf;
            m_period = periodMs;
            return;
        }
        m_kind = None;
        m_boxes.Show(nullptr, QStringLiteral("File could not be opened for reading"));
    }
    else if (upper.contains(QLatin1String("SQV")))
    {
        m_xtf.Close();
        m_player.Close();
        if (m_player.Open(LocalPath(path)))
        {
            m_kind = Qv;
            m_period = periodMs;
            return;
        }
        m_kind = None;
        m_boxes.Show(nullptr, QStringLiteral("Error opening QV file"));
    }
    else
    {
        m_boxes.Show(nullptr, QStringLiteral("File Type Not Recognized"));
    }
}

void CPlaybackControl::SetPlaybackPeriod(int periodMs)
{
    m_period = periodMs;
    if (m_kind == None || !m_state.Playing())
        return;
    if (m_kind == Xtf)
        m_xtf.SetPeriod(periodMs);
    else
        m_player.SetPeriod(periodMs);
}

void CPlaybackControl::ClosePlaybackFiles()
{
    // A playback must not run on into a closed file: it would end at once with a false "completed".
    if (m_state.Playing())
        m_state.StopPlayback();
    if (m_kind == Qv)
        m_player.Close();
    if (m_kind == Xtf)
        m_xtf.Close();
    m_kind = None;
}

void CPlaybackControl::Release()
{
    m_player.Release();
    m_xtf.Release();
    m_kind = None;
}

void CPlaybackControl::Start(int periodMs)
{
    if (m_kind == Xtf)
        m_xtf.Start(periodMs);
    else if (m_kind == Qv)
        m_player.Start(periodMs);
}

void CPlaybackControl::MarkEnd()
{
    m_endSeen = true;
    // Stopped by the operator while the end was on its way: no later stop would rewind the file.
    if (!m_state.Playing())
        Stop();
}

void CPlaybackControl::Stop()
{
    if (m_kind == Xtf)
    {
        m_xtf.Stop();
        // Before any end of a file a stop only pauses: the next "Play" goes on from this ping.
        if (m_endSeen && !m_xtf.Rewind())
            m_kind = None;
    }
    else if (m_kind == Qv)
    {
        m_player.Stop();
        if (!m_player.Rewind())
            m_kind = None;
    }
}
