#pragma once

#include "app/ConsoleSeams.h"
#include "playback/QvFilePlayer.h"
#include "playback/XtfReader.h"

#include <QString>

class CConsoleDlg;

// The console's two file players and the playback operations that choose and drive them: which
// reader a path goes to, the period of the chosen speed, stopping and rewinding.
class CPlaybackControl : public IConsolePlayback
{
public:
    explicit CPlaybackControl(CConsoleDlg& console);

    // Gives the QV player the data callback of the console's intake and the console as the window
    // it tells of the end of a file.
    void Init();

    // Chooses the reader by the path, opens the file and keeps the period.
    void OpenPlaybackFile(bool multiFile, const QString& path, int periodMs);
    void SetPlaybackPeriod(int periodMs);
    void ClosePlaybackFiles();
    void Release();

    // What "Play" and "Stop" drive.
    FileKind ChosenKind() const override { return m_kind; }
    int Period() const override { return m_period; }
    void StartQv(int periodMs) override;
    void XtfStep() override;
    void MarkEnd() override;
    void Stop() override;
    void CloseFiles() override { ClosePlaybackFiles(); }

    CQvFilePlayer& Player() { return m_player; }

private:
    CConsoleDlg& m_console;
    CQvFilePlayer m_player;
    CXtfReader m_reader;
    FileKind m_kind = None;
    int m_period = 40;
    // An end of a file has been reached since the program started: from then on a stop rewinds.
    bool m_endSeen = false;
};
