// The tool the run script sets the console's PLC port with, and the script's own arguments.
#include "platform/ProgramFolder.h"
#include "settings/DryEndConfig.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace
{
// The result of one finished run. An exitCode of -1 with both texts empty also stands for a
// program that did not start or did not end in time, so it can't be mistaken for the 0 and 2 the
// tests expect.
struct Outcome
{
    int exitCode = -1;
    QString out, err;
};

// Runs a program to its end and collects what it printed. It blocks for at most 30 seconds; on a
// timeout or a failed start it returns the untouched Outcome, and the QProcess destructor ends a
// process that is still running.
Outcome Start(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    Outcome r;
    if (!p.waitForFinished(30000))
        return r;
    // exitCode() means nothing after a crash, so the exit status decides first and a crash is
    // reported as -1.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// The tool copied into a folder of its own, where it keeps the settings file beside itself.
class MarlSettingsTest : public ::testing::Test
{
protected:
    QString folder, tool;
    void SetUp() override
    {
        // The trailing slash matters, because file names are appended to this path directly.
        folder = testenv::Folder() + "tool/";
        ASSERT_TRUE(QDir().mkpath(folder));
        tool = folder + "marlsettings";
        // QFile::copy refuses to overwrite, so the copy left by an earlier test has to go first.
        QFile::remove(tool);
        QFile::remove(folder + "DryEndConfig.cfg");
        ASSERT_TRUE(QFile::copy(QStringLiteral(MARL_BINARY_DIR "/marlsettings"), tool));
        // Points this process at the tool's folder too, so that a CDryEndConfig made in a test
        // reads and writes the same file as the tool.
        platform::SetProgramFolder(folder.toStdString());
    }
    // The program folder is shared by the whole process, so it is put back for the tests that run
    // afterwards.
    void TearDown() override { platform::SetProgramFolder(testenv::Folder().toStdString()); }
    // Loads the file into a new object on each call, so the result shows what the tool left on
    // disk and not values a test still holds in memory.
    ConfigRecord File()
    {
        CDryEndConfig probe;
        probe.Load();
        return probe.Record();
    }
};
} // namespace

TEST_F(MarlSettingsTest, SetsThePortOfTheConsolesFileAndKeepsTheRest)
{
    // No file yet: the console's first start would make one of defaults, and so does the tool.
    Outcome r = Start(tool, {"--plc-port"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), "6510");
    EXPECT_EQ(QFile(folder + "DryEndConfig.cfg").size(), CDryEndConfig::FileSize);

    // Two fields that have nothing to do with the port get values of their own. A tool that wrote
    // a whole record of defaults would lose 321 and 0x0A000001 below.
    CDryEndConfig config;
    config.Load();
    config.Record().consoleLeft = 321;
    config.Record().plcAddress = 0x0A000001;
    config.Save();
    r = Start(tool, {"--plc-port", "6615"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const ConfigRecord after = File();
    EXPECT_EQ(testenv::Copy(after.plcPort), 6615u);
    EXPECT_EQ(testenv::Copy(after.consoleLeft), 321);
    EXPECT_EQ(testenv::Copy(after.plcAddress), 0x0A000001u);
    EXPECT_EQ(Start(tool, {"--plc-port"}).out.trimmed(), "6615");
}

TEST_F(MarlSettingsTest, PortsOutsideOneTo65535AndOtherArgumentsAreRefused)
{
    // A valid port goes in first. Had any refused call below written something, the file would no
    // longer hold 7000 at the end.
    ASSERT_EQ(Start(tool, {"--plc-port", "7000"}).exitCode, 0);
    // 0 and 65536 lie just outside the range on either side; the others are a missing, empty or
    // partly numeric value, a wrong name and one argument too many.
    const QStringList bad[] = {{},
                               {"--plc-port", "0"},
                               {"--plc-port", "65536"},
                               {"--plc-port", "-1"},
                               {"--plc-port", "66a"},
                               {"--plc-port", ""},
                               {"--port", "6615"},
                               {"--plc-port", "6615", "6616"}};
    for (const QStringList& args : bad)
    {
        const Outcome r = Start(tool, args);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("usage")) << args.join(' ').toStdString();
    }
    EXPECT_EQ(testenv::Copy(File().plcPort), 7000u) << "nothing written";
}

// The run script refuses a port it cannot pass on before it installs or builds anything.
TEST(RunScript, RefusesAPortItCannotPassOn)
{
    const QString script = QStringLiteral(QT_TESTCASE_SOURCEDIR "/../scripts/run.sh");
    ASSERT_TRUE(QFile::exists(script));
    // Besides the range, the script refuses a leading zero (06615), the joined form with an equals
    // sign, a bare number and an exponent (1e3). 99999 has as many digits as a valid port, so
    // counting digits is not enough.
    const QStringList bad[] = {{"--port"},          {"--port", "0"},  {"--port", "65536"}, {"--port", "12a"},
                               {"--port", "06615"}, {"--port=-5"},    {"--bogus"},         {"6615"},
                               {"--port", "99999"}, {"--port", "1e3"}};
    for (const QStringList& args : bad)
    {
        const Outcome r = Start(script, args);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("usage: scripts/run.sh [--port N]")) << args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << "nothing installed or built: " << r.out.toStdString();
    }
}
