#include "playback/PlaybackControl.h"

#include "console/ConsoleDlg.h"
#include "platform/MessageBox.h"

#include <QFile>

namespace
{
std::string LocalPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}
} // namespace

CPlaybackControl::CPlaybackControl(CConsoleDlg& console) : m_console(console) {}

void CPlaybackControl::Init()
{
    m_player.Init(&m_console.Intake(), &CRecordIntake::DataCallback);
    m_player.SetNotifyWindow(&m_console);
}

void CPlaybackControl::OpenPlaybackFile(bool multiFile, const QString& path, int periodMs)
{
    m_console.SetMultiFile(multiFile);
    // A list that ran to its end is over once another file is chosen: "Play" must start this one,
    // not open the old list's first file again.
    m_console.ClearAllFilesDone();
    const QString upper = path.toUpper();
    if (upper.contains(QLatin1String("XTF")))
    {
        m_player.Close();
        if (m_reader.Open(LocalPath(path), &m_console))
        {
            m_kind = Xtf;
            m_period = periodMs;
            return;
        }
        m_kind = None;
        platform::MessageBox(&m_console, QStringLiteral("File could not be opened for reading"));
    }
    else if (upper.contains(QLatin1String("SQV")))
    {
        m_reader.Close();
        m_player.Close();
        if (m_player.Open(LocalPath(path)))
        {
            m_kind = Qv;
            m_period = periodMs;
            return;
        }
        m_kind = None;
        platform::MessageBox(&m_console, QStringLiteral("Error opening QV file"));
    }
    else
    {
        platform::MessageBox(&m_console, QStringLiteral("File Type Not Recognized"));
    }
}

void CPlaybackControl::SetPlaybackPeriod(int periodMs)
{
    m_period = periodMs;
    if (m_kind == None || !m_console.Playing())
        return;
    if (m_kind == Xtf)
        m_console.RestartPlaybackTimer(periodMs);
    else
        m_player.SetPeriod(periodMs);
}

void CPlaybackControl::ClosePlaybackFiles()
{
    // A playback must not run on into a closed file: it would end at once with a false "completed".
    if (m_console.Playing())
        m_console.StopPlayback();
    if (m_kind == Qv)
        m_player.Close();
    if (m_kind == Xtf)
        m_reader.Close();
    m_kind = None;
}

void CPlaybackControl::Release()
{
    m_player.Release();
    m_reader.Close();
    m_reader.ReleaseBuffers();
    m_kind = None;
}

void CPlaybackControl::StartQv(int periodMs)
{
    m_player.Start(periodMs);
}

void CPlaybackControl::XtfStep()
{
    if (const unsigned char* line = m_reader.ReadPing())
        m_console.DisplayManager().AddSonarLine(0, line, m_reader.SamplesPerLine());
}

void CPlaybackControl::MarkEnd()
{
    m_endSeen = true;
    // Stopped by the operator while the end was on its way: no later stop would rewind the file.
    if (!m_console.Playing())
        Stop();
}

void CPlaybackControl::Stop()
{
    if (m_kind == Xtf)
    {
        // Before any end of a file a stop only pauses: the next "Play" goes on from this ping.
        if (m_endSeen && !m_reader.Rewind())
            m_kind = None;
    }
    else if (m_kind == Qv)
    {
        m_player.Stop();
        if (!m_player.Rewind())
            m_kind = None;
    }
}
