// The PLC's report and alarm texts, read by the console's own parsers.
#include "monitor/ReportParsers.h"
#include "plcsim/Alarms.h"
#include "plcsim/Reports.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace plcsim;

// Text built by the simulator goes through the console's parser, and the result is compared with
// the module table, so a change of layout on either side shows up here.
TEST(PlcTexts, RunListNamesEverySensorWithItsKind)
{
    const std::vector<RunListEntry> entries = report::ParseRunList(RunListText());
    // The size is asserted first because the loop uses the same position i in both the parsed
    // entries and RunListModules().
    ASSERT_EQ(entries.size(), 5u);
    const std::map<int, int> kindOf = {{11000, KindSbp},
                                       {11001, KindSssLf},
                                       {11002, KindSssHf},
                                       {static_cast<int>(MultibeamDevice), KindMultibeam},
                                       {static_cast<int>(VehicleDevice), KindVehicle}};
    std::set<int> kinds;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const RunListEntry& e = entries[i];
        ASSERT_TRUE(kindOf.count(e.index)) << e.index;
        EXPECT_EQ(e.kind, kindOf.at(e.index)) << e.name;
        EXPECT_EQ(e.name, RunListModules()[i].name);
        EXPECT_EQ(e.port, RunListModules()[i].port);
        EXPECT_EQ(e.subsystemId, RunListModules()[i].subsystem);
        kinds.insert(e.kind);
    }
    // Five different kinds in five entries mean that no kind is listed twice.
    EXPECT_EQ(kinds.size(), 5u);
}

TEST(PlcTexts, VersionModulesAndHealthReadBackExactly)
{
    // The leading blank belongs to the expected text; a trimmed version string would fail.
    EXPECT_EQ(report::ParseVersion(VersionText()), " 3.06.25");
    const std::vector<ModuleEntry> modules = report::ParseModules(ModuleReportText());
    ASSERT_EQ(modules.size(), 6u);
    EXPECT_EQ(modules[0].name, "PLC Core");
    EXPECT_EQ(report::FormatVersion(modules[3].version), " 1.12.50");
    // Ids count from 1 in list order and are compared as floating point: entry 0 must have id 1.0.
    for (size_t i = 0; i < modules.size(); ++i)
        EXPECT_EQ(modules[i].id, i + 1.0);

    std::vector<std::pair<uint32_t, int>> pairs;
    // One module, 11001, is given status 0 and the others 1, so a parser that mixed up the pairs
    // or returned a constant would be caught.
    for (const RunListModule& m : RunListModules())
        pairs.push_back({m.index, m.index == 11001 ? 0 : 1});
    const auto health = report::ParseHealth(HealthText(pairs));
    ASSERT_EQ(health.size(), pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i)
    {
        EXPECT_EQ(health[i].id, static_cast<int>(pairs[i].first));
        EXPECT_EQ(health[i].status, pairs[i].second);
    }
}

TEST(PlcTexts, LoggingReportAndPulseFilesReadBack)
{
    LoggingState state;
    ASSERT_TRUE(
        report::ParseLogging(LoggingText(true, "C:\\DatastoreMarl\\Run7\\marl_1.sqv", 12.3456), state));
    EXPECT_EQ(state.logging, 1);
    EXPECT_EQ(state.fileName, "C:\\DatastoreMarl\\Run7\\marl_1.sqv");
    // The size travels with three decimals: 12.3456 comes back as 12.346. The tolerance of 0.0001
    // is tighter than the rounding step of 0.0004, so the unrounded value would fail.
    EXPECT_NEAR(state.fileSize, 12.346, 1e-4);
    // The folder loses its drive letter and file name but keeps the closing backslash.
    EXPECT_EQ(report::FolderOf(state.fileName), "\\DatastoreMarl\\Run7\\");
    // The same state is parsed into again, so the second report has to overwrite the 1 left by the
    // first.
    ASSERT_TRUE(report::ParseLogging(LoggingText(false, "", 0.0), state));
    EXPECT_EQ(state.logging, 0);

    const std::vector<std::string> files = {"HF_540kHz_FM_2ms.spf", "HF_540kHz_CW_20us.spf",
                                            "HF_850kHz_CW_10us.spf"};
    EXPECT_EQ(report::ParsePulseFiles(PulseFileText(files)), files);
}

// Mirrors the simulator's standing alarms in a map while its clock is stepped: mode 1 adds an
// entry and any other mode removes one. A clear is matched to its raise by the identical text, so
// both messages must carry the same fields.
TEST(PlcTexts, AlarmsRaiseAndClearWithTheSameFieldsAcrossTheCodes)
{
    CAlarms alarms(4, true);
    std::map<std::string, int> open; // text of a raised alarm -> code
    std::set<int> codes;
    // 8000 steps of half a unit; the time is passed in, so nothing really waits.
    for (double t = 0; t < 4000.0; t += 0.5)
        for (const AlarmMessage& m : alarms.Advance(t))
        {
            EXPECT_GE(m.code, 1);
            EXPECT_LE(m.code, 14) << "code 15 drops the console's link; it is never raised at random";
            if (m.mode == 1)
            {
                // The console clears every entry alike with one message, so none may be raised twice.
                EXPECT_FALSE(open.count(m.text)) << "raised while standing: " << m.text;
                open[m.text] = m.code;
                codes.insert(m.code);
                // Layouts by code: sensor first where the code has one.
                if (m.code != 1 && m.code != 14)
                {
                    EXPECT_TRUE(IsSensorDevice(static_cast<uint32_t>(report::LeadingInt(m.text)))) << m.text;
                }
                // Commas separate the fields, so n fields give n - 1 commas: code 4 wants 3 and
                // has four fields, code 1 wants 0 and has one.
                const size_t commas = std::count(m.text.begin(), m.text.end(), ',');
                const size_t want = m.code == 1                                                   ? 0
                                    : m.code == 3 || m.code == 10 || m.code == 11 || m.code == 14 ? 2
                                    : m.code == 4                                                 ? 3
                                                                                                  : 1;
                EXPECT_EQ(commas, want) << m.code << " " << m.text;
            }
            else
            {
                // Asserted before the lookup below, because operator[] would quietly insert a
                // missing text with code 0.
                ASSERT_TRUE(open.count(m.text)) << "clears what was never raised: " << m.text;
                EXPECT_EQ(open[m.text], m.code);
                open.erase(m.text);
            }
        }
    // Codes 1 to 14 may appear, so asking for 12 tolerates two that chance never picked.
    EXPECT_GE(codes.size(), 12u) << "alarms should range over the codes";
    EXPECT_EQ(alarms.Active().size(), open.size());
}

TEST(PlcTexts, DisabledCodeIsNotRaisedAndHealthFollowsFaultAlarms)
{
    CAlarms alarms(4, true);
    for (int code = 1; code <= 15; ++code)
        if (code != 4)
            alarms.SetCodeEnabled(code, false);
    std::set<int> raised;
    for (double t = 0; t < 2000.0; t += 0.5)
        for (const AlarmMessage& m : alarms.Advance(t))
            if (m.mode == 1)
                raised.insert(m.code);
    // Equality checks both sides: no disabled code came through, and code 4 was really raised.
    EXPECT_EQ(raised, std::set<int>{4});

    CAlarms quiet(4, false);
    // Raise works although random alarms are switched off. The device is read from the returned
    // text, as the caller does not choose it.
    const AlarmMessage fault = quiet.Raise(4, 0.0);
    const auto device = static_cast<uint32_t>(report::LeadingInt(fault.text));
    EXPECT_EQ(quiet.Health(device), 0);
    // One message in a step is allowed because the fault's own clear has to come through; the
    // health check after the loop shows that it came before t reached 200.
    for (double t = 0; t < 200.0; t += 1.0)
        EXPECT_TRUE(quiet.Advance(t).size() <= 1) << "an alarm simulator switched off raised something";
    EXPECT_EQ(quiet.Health(device), 1) << "the fault cleared but health stayed failed";
}
