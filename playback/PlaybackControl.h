#pragma once

#include "console/ConsoleState.h"
#include "playback/QvFilePlayer.h"
#include "playback/XtfPlayer.h"

#include <QString>

class CRecordIntake;
class CRecordSinks;
class IMessageBoxService;

// The console's two file players and the playback operations that choose and drive them: which
// reader a path goes to, the period of the chosen speed, stopping and rewinding. The console's state
// decides when; this decides how. Each player runs on its own timer.
class CPlaybackControl : public IConsolePlayback
{
public:
    // QV records go the live road through intake; XTF pings into the sinks the intake delivers into.
    CPlaybackControl(CConsoleState& state, CRecordIntake& intake, CRecordSinks& sinks,
                     IMessageBoxService& boxes);

    // Gives the QV player the intake's data callback, the XTF player the sinks, and both the state as the
    // one they tell of the end of a file.
    void Init();

    // Chooses the reader by the path, opens the file and keeps the period.
    void OpenPlaybackFile(bool multiFile, const QString& path, int periodMs);
    void SetPlaybackPeriod(int periodMs);
    void ClosePlaybackFiles();
    void Release();

    // What "Play" and "Stop" drive.
    FileKind ChosenKind() const override { return m_kind; }
    int Period() const override { return m_period; }
    void Start(int periodMs) override;
    void MarkEnd() override;
    void Stop() override;
    void CloseFiles() override { ClosePlaybackFiles(); }

    CQvFilePlayer& Player() { return m_player; }
    CXtfPlayer& XtfPlayer() { return m_xtf; }
    CConsoleState& State() { return m_state; }

private:
    CConsoleState& m_state;
    CRecordIntake& m_intake;
    CRecordSinks& m_sinks;
    IMessageBoxService& m_boxes;
    CQvFilePlayer m_player;
    CXtfPlayer m_xtf;
    FileKind m_kind = None;
    int m_period = 40;
    // An end of a file has been reached since the program started: from then on a stop rewinds.
    bool m_endSeen = false;
};
