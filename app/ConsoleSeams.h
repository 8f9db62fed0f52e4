#pragma once

// What the console asks of the pieces that come to it from elsewhere: the controller link, the
// system report and the file players. Each piece implements its interface and
// the console holds a pointer to it; while a pointer is null the console behaves as without that
// piece (no link, no report, no playback file).

// The controller link as the console's own buttons use it.
class IConsoleLink
{
public:
    virtual ~IConsoleLink() = default;
    virtual bool IsConnected() const = 0;
    // The library's Logging(on); true when the controller accepted it.
    virtual bool Logging(bool on) = 0;
    virtual void Report() = 0;
    virtual void RunList() = 0;
    virtual void Modules() = 0;
    virtual void CheckHealth() = 0;
};

// The system report behind list 1006.
class IConsoleReport
{
public:
    virtual ~IConsoleReport() = default;
    virtual void ShowView(int view) = 0;
};

// The ".sqv" player and the XTF reader, as "Play" and "Stop" in mode Playback drive them.
class IConsolePlayback
{
public:
    enum FileKind
    {
        None = 0,
        Xtf = 1,
        Qv = 2
    };
    virtual ~IConsolePlayback() = default;
    virtual FileKind ChosenKind() const = 0;
    // The period of one playback step in ms.
    virtual int Period() const = 0;
    // Starts a QV file on the player's own timer; XTF steps come from the console's timer 2.
    virtual void StartQv(int periodMs) = 0;
    virtual void XtfStep() = 0;
    // The end of the file has been reached (message 0x8000); a later stop rewinds.
    virtual void MarkEnd() = 0;
    // Stops a running playback of the chosen kind; the console keeps its flags, timer and title.
    virtual void Stop() = 0;
    virtual void CloseFiles() = 0;
};

// The "Displays" page: it drops its subscriptions in mode Playback and takes them up again after.
class ISubscriptionPage
{
public:
    virtual ~ISubscriptionPage() = default;
    virtual void SuspendSubscriptions() = 0;
    virtual void ResumeSubscriptions() = 0;
};
