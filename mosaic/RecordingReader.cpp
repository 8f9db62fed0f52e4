/*
 * Reads a recording from disk and pushes its contents into the caller's record sinks. Stream picks
 * the reader by the path's ending: one hands raw records to an intake that feeds the sinks, the
 * other steps a player ping by ping. Both run to the end on the caller's thread and report the
 * outcome, a message and the number of records through the same Read.
 */
#include "mosaic/RecordingReader.h"

#include "intake/RecordIntake.h"
#include "intake/RecordSinks.h"
#include "netutils/QvFile.h"
#include "platform/Clock.h"
#include "platform/MessageBoxService.h"
#include "playback/XtfPlayer.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

namespace
{
// Compares backwards from the last character; the length check before it keeps the reverse walk
// from running past the start of the path.
bool EndsWith(const std::string& s, const char* tail)
{
    const std::string t(tail);
    if (s.size() < t.size())
        return false;
    return std::equal(t.rbegin(), t.rend(), s.rbegin(), [](char a, char b) { return std::tolower(a) == b; });
}

// Nobody to ask: a tool's intake has no link to lose.
class CNoMessageBox : public IMessageBoxService
{
public:
    MsgAnswer Show(QObject*, const QString&, MsgButtons, MsgIcon) override { return MsgAnswer::Ok; }
};

recording::Read StreamSqv(const std::string& path, CRecordSinks& sinks,
                          const std::function<void(uint64_t, uint64_t)>& progress)
{
    recording::Read r;
    CQvFile in;
    if (!in.Open(path.c_str(), QV_FILE_READ))
    {
        r.outcome = recording::Outcome::Unreadable;
        r.message = "cannot open " + path;
        return r;
    }
    std::error_code ec;
    const uint64_t total = std::filesystem::file_size(path, ec);
    // The intake is built on both of these, so they are declared before it and destroyed after it.
    CNoMessageBox boxes;
    CSystemClock clock;
    CRecordIntake intake(boxes, clock);
    CRecordIntake::Receivers receivers;
    receivers.sinks = &sinks;
    intake.SetReceivers(receivers);
    // Pings of the EdgeTech sonars brought to one weighting exponent, or the mosaic shows their runs as
    // bands.
    for (int i : {CRecordIntake::HfPort, CRecordIntake::HfStarboard, CRecordIntake::LfPort,
                  CRecordIntake::LfStarboard})
        intake.Scaler(i).SetEnabled(true);
    // One buffer serves all records, each overwriting the one before; size tells how much of it is
    // filled.
    std::vector<unsigned char> buffer(CRecordIntake::SlotSize);
    unsigned long size = 0;
    while (in.Read(buffer.data(), size, (unsigned long)buffer.size(), false, nullptr))
    {
        intake.DeliverRecord(buffer.data(), size);
        // The count comes first in the condition, so records are counted even without a progress
        // callback. The callback is then called at records 256, 512 and so on.
        if (++r.records % 256 == 0 && progress)
            progress(uint64_t(in.Offset()), total);
    }
    // Told even after a damaged stop, so that a caller adding up several files sees this one as
    // gone through.
    if (progress)
        progress(total, total);
    // Read returns false at the end and at damage alike; only the stop reason tells them apart.
    // Damage before the first record makes the file Unreadable, later damage makes it Damaged, and
    // a file that ends properly without records is still Done.
    if (in.StopReason() != CQvFile::Stop::End)
    {
        r.outcome = r.records == 0 ? recording::Outcome::Unreadable : recording::Outcome::Damaged;
        r.message = "the recording is damaged at byte " + std::to_string(in.StopOffset()) +
                    "; what came before it is used";
    }
    return r;
}

// The count here is of pings, and the outcome is either Done or Unreadable.
recording::Read StreamXtf(const std::string& path, CRecordSinks& sinks,
                          const std::function<void(uint64_t, uint64_t)>& progress)
{
    recording::Read r;
    CXtfPlayer player;
    player.SetSinks(&sinks);
    if (!player.Open(path))
    {
        r.outcome = recording::Outcome::Unreadable;
        r.message = "not an XTF file this can read: " + path;
        return r;
    }
    std::error_code ec;
    const uint64_t total = std::filesystem::file_size(path, ec);
    // The reader does not tell where it is in the file: the progress is told at the end.
    while (player.StepPing())
        ++r.records;
    if (progress)
        progress(total, total);
    // Unlike the other reader, this one reports a file that opens but yields no ping as
    // Unreadable.
    if (r.records == 0)
    {
        r.outcome = recording::Outcome::Unreadable;
        r.message = "no sonar ping in " + path;
    }
    return r;
}
} // namespace

namespace recording
{
Read Stream(const std::string& path, CRecordSinks& sinks,
            const std::function<void(uint64_t, uint64_t)>& progress)
{
    if (EndsWith(path, ".xtf"))
        return StreamXtf(path, sinks, progress);
    // Any other ending, or none, is tried as this format, and a file that doesn't fit shows up in
    // the outcome.
    return StreamSqv(path, sinks, progress);
}
} // namespace recording
