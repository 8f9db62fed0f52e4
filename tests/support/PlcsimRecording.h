// A survey recorded by the PLC simulator and played through the record road, record by record, as the
// file player would: for tests that check the displays against plcsim's own scene.
#pragma once

#include "intake/RecordIntake.h"
#include "netutils/QvFile.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace testenv
{
// seconds of plcsim's survey (seed 1, no random alarms) into file.
inline ::testing::AssertionResult RecordPlcsim(const QString& file, int seconds)
{
    QProcess plc;
    plc.start(QStringLiteral(MARL_BINARY_DIR "/plcsim/plcsim"),
              {"--record", file, "--seconds", QString::number(seconds), "--no-alarms", "--seed", "1"});
    if (!plc.waitForFinished(60000))
        return ::testing::AssertionFailure() << "plcsim did not finish";
    if (plc.exitCode() != 0)
        return ::testing::AssertionFailure() << plc.readAllStandardError().toStdString();
    return ::testing::AssertionSuccess();
}

// Each record of file into the intake and handled; after each, after(record, size) says whether to go on.
// Returns why the file stopped (Stop::None when after stopped it).
inline CQvFile::Stop PlayRecording(const QString& file, CRecordIntake& intake,
                                   const std::function<bool(const unsigned char*, unsigned long)>& after)
{
    CQvFile in;
    if (!in.Open(file.toLocal8Bit().constData(), QV_FILE_READ))
        return CQvFile::Stop::Damaged;
    std::vector<unsigned char> buffer(CRecordIntake::SlotSize);
    unsigned long size = 0;
    while (in.Read(buffer.data(), size, (unsigned long)buffer.size(), false, nullptr))
    {
        CRecordIntake::DataCallback(&intake, buffer.data(), size);
        intake.OnDataReady();
        if (!after(buffer.data(), size))
            return CQvFile::Stop::None;
    }
    return in.StopReason();
}
} // namespace testenv
