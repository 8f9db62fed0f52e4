/*
 * Feeds literal report texts to the parsing functions and compares the numbers, names and lists
 * that come back. The tests move from the number readers, through version and logging texts, to
 * the lists of modules, run-list sensors, health pairs and pulse files. Each test builds its own
 * input and shares no state with the others, so they can run in any order. Much of the checking is
 * about limits: which comma ends a field, how many entries are read, and what is left when the
 * text is short or its count disagrees with its content.
 */
#include "monitor/ReportParsers.h"

#include <gtest/gtest.h>
#include <string>

using namespace report;

TEST(ReportNumbers, LeadingIntAndNumberReadLikeTheCLibraryAndNeverPastThePiece)
{
    // The two readers may disagree on one text. 99999999999 does not fit an int, so LeadingInt
    // stops at 2147483647 while LeadingNumber keeps the value. For 1e999 the int reader stops at
    // the 'e' and gives 1, but the double would overflow and gives 0.0. The words inf and nan,
    // which strtod would accept, must count as no number.
    struct Case
    {
        const char* text;
        int i;
        double d;
    } cases[] = {
        {"", 0, 0.0},
        {"  42abc", 42, 42.0},
        {"-7", -7, -7.0},
        {"+3.25x", 3, 3.25},
        {"abc", 0, 0.0},
        {" .5", 0, 0.5},
        {"99999999999", 2147483647, 99999999999.0},
        {"inf", 0, 0.0},
        {"nan", 0, 0.0},
        {"1e999", 1, 0.0},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(LeadingInt(c.text), c.i) << c.text;
        EXPECT_DOUBLE_EQ(LeadingNumber(c.text), c.d) << c.text;
    }
    // A view that stops before the digits that follow it in memory.
    const std::string s = "12345";
    // The buffer goes on with "345", so a reader that looked for a terminating null instead of the
    // view's length would return 12345 here.
    EXPECT_EQ(LeadingInt(std::string_view(s).substr(0, 2)), 12);
    EXPECT_DOUBLE_EQ(LeadingNumber(std::string_view(s).substr(0, 3)), 123.0);
}

TEST(ReportVersion, FormatsWholePartAndTwoPairsOfDecimals)
{
    // Decimals are split into pairs and filled up with zeros, so 3.5 shows 50 and 00. Digits after
    // the fourth are dropped, not rounded: 1.999999 stays 1.99.99 instead of becoming 2.00.00. A
    // one-digit whole part gets a leading blank, and a number too large for the format gives
    // dashes.
    struct Case
    {
        const char* text;
        const char* shown;
    } cases[] = {
        {"3.5", " 3.50.00"},      {"12.0304", "12.03.04"}, {"2.29", " 2.29.00"},  {"", " 0.00.00"},
        {"1.999999", " 1.99.99"}, {"garbage", " 0.00.00"}, {"1e300", "--.--.--"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseVersion(c.text), c.shown) << c.text;
}

TEST(ReportLogging, ReadsStateNameAndSize)
{
    LoggingState s;
    // The state is the number after the '=', the name lies between the first and second comma, and
    // the size follows the second.
    ASSERT_TRUE(ParseLogging("Logging =1,D:\\Data\\Run7\\file001.sqv,12.5", s));
    EXPECT_EQ(s.logging, 1);
    EXPECT_EQ(s.fileName, "D:\\Data\\Run7\\file001.sqv");
    EXPECT_FLOAT_EQ(s.fileSize, 12.5f);
    // The drive "D:" is dropped, but the separators at both ends of the folder stay.
    EXPECT_EQ(FolderOf(s.fileName), "\\Data\\Run7\\");

    // Only the first three commas count: the size stops at the third.
    ASSERT_TRUE(ParseLogging("Logging =0,/data/a.sqv,3.25,7,8", s));
    EXPECT_EQ(s.logging, 0);
    EXPECT_FLOAT_EQ(s.fileSize, 3.25f);
}

TEST(ReportLogging, TextsThatAreNoLoggingReportLeaveTheStateAlone)
{
    // Each text fails for its own reason: nothing at all, another keyword, no '=' and no commas,
    // too few commas, or the keyword placed after the commas.
    for (const char* text :
         {"", "Version =1,a,2", "Logging 1 a 2", "Logging =1", "Logging =1,name-only", ",,Logging"})
    {
        LoggingState s;
        // No text in the list carries a 5, so finding it afterwards shows that the refused parse
        // did not write the field. The name checked below is the "-" that a fresh LoggingState
        // starts with.
        s.logging = 5;
        EXPECT_FALSE(ParseLogging(text, s)) << text;
        EXPECT_EQ(s.logging, 5) << text;
        EXPECT_EQ(s.fileName, "-") << text;
    }
}

TEST(ReportLogging, FileNameIsCutTo259Characters)
{
    LoggingState s;
    // An overlong name is shortened, not refused: the parse still succeeds, and 259 of the 400
    // characters remain.
    ASSERT_TRUE(ParseLogging("Logging =1," + std::string(400, 'x') + ",1", s));
    EXPECT_EQ(s.fileName.size(), 259u);
}

TEST(ReportLogging, FolderIsThePathBetweenDriveAndFileName)
{
    // The folder runs up to and including the last separator. A path without one has no folder, so
    // "C:file.sqv" and "C:" give an empty text and not the drive.
    struct Case
    {
        const char* path;
        const char* folder;
    } cases[] = {
        {"D:\\Data\\Run7\\file001.sqv", "\\Data\\Run7\\"},
        {"/srv/plc/records/run1/f.sqv", "/srv/plc/records/run1/"},
        {"file.sqv", ""},
        {"C:file.sqv", ""},
        {"", ""},
        {"C:", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
}

TEST(ReportModules, ReadsEverySegment)
{
    const auto m =
        ParseModules("Modules: 3, Module =1, Codec, 1.02, Module =2,Client,3.1, Module =17, Logger, 10.0405");
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].id, 1);
    // Names are kept exactly as they stand between the commas. The blank after "=1," belongs to
    // this name, while "=2,Client" has none, so trimming in the parser would break this line.
    EXPECT_EQ(m[0].name, " Codec");
    EXPECT_DOUBLE_EQ(m[0].version, 1.02);
    EXPECT_EQ(m[1].name, "Client");
    EXPECT_EQ(m[2].id, 17);
    EXPECT_EQ(FormatVersion(m[2].version), "10.04.05");
}

TEST(ReportModules, CountLimitsAndMissingPiecesAreSkipped)
{
    // Count 0 or unreadable: nothing.
    EXPECT_TRUE(ParseModules("Modules: 0, Module =1, A, 1.0").empty());
    EXPECT_TRUE(ParseModules("Modules 2, Module =1, A, 1.0").empty());
    EXPECT_TRUE(ParseModules("").empty());
    // Count above the segments present: the missing ones are skipped.
    EXPECT_EQ(ParseModules("Modules: 9, Module =1, A, 1.0").size(), 1u);
    // A segment too short for its name and version is skipped; the others stay.
    const auto m = ParseModules("Modules: 3, Module =1, Module =2, B, 2.0, Module =3");
    ASSERT_EQ(m.size(), 1u);
    // Segments 1 and 3 have no name or version, so the only entry left is the second one. An
    // entry's position in the result therefore says nothing about its position in the text; use
    // the id.
    EXPECT_EQ(m[0].id, 2);
}

TEST(ReportRunList, FieldsInTheirOrderAndNamesWithCommas)
{
    // Six numbers come first, each ended by a comma, and the name is whatever remains up to the
    // next ", Sensor =". That is why the comma inside the first name survives.
    const auto r = ParseRunList(
        "RunList: 2, Sensor =11002,5,6,4001,7,3,Edgetech SSSHF, port 2, Sensor =20,0,0,4002,0,9,BF Blue Nav");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].index, 11002);
    EXPECT_EQ(r[0].second, 5);
    EXPECT_EQ(r[0].third, 6);
    EXPECT_EQ(r[0].port, 4001);
    EXPECT_EQ(r[0].fifth, 7);
    EXPECT_EQ(r[0].subsystemId, 3);
    // The run list carries no health, so the field keeps -1, which is neither of the statuses 0
    // and 1 that a health text brings.
    EXPECT_EQ(r[0].health, -1);
    EXPECT_EQ(r[0].name, "Edgetech SSSHF, port 2"); // the separator's comma is not part of the name
    EXPECT_EQ(r[0].kind, KindSssHf);
    EXPECT_EQ(r[1].name, "BF Blue Nav");
    EXPECT_EQ(r[1].kind, KindVehicle);
}

TEST(ReportRunList, KindsFromNames)
{
    // The order of the checks matters when a name holds two markers: "SSSLF SSSHF" must come out
    // as KindSssLf.
    struct Case
    {
        const char* name;
        int kind;
    } cases[] = {
        {"Edgetech SBP", KindSbp},    {"Edgetech SSSLF", KindSssLf}, {"Edgetech SSSHF", KindSssHf},
        {"Kestro QV", KindMultibeam}, {"Sonar 7125", KindMultibeam}, {"Sonar 8125", KindMultibeam},
        {"SBP on Blue", KindVehicle}, // " Blue" wins whatever was found before
        {"BlueFin", KindNone},        // without the leading blank
        {"Logger", KindNone},         {"SSSLF SSSHF", KindSssLf},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KindOfName(c.name), c.kind) << c.name;
}

TEST(ReportRunList, ReadsAtMostFiftyModulesAndTheLastListedEndsAtTheNextSeparator)
{
    // The 51st module's name carries a kind marker; none of it may reach the 50th.
    std::string text = "RunList: 60";
    // Indices run from 0 to 59, so index 49 is the fiftieth and last to be read. If its name ran
    // on past the next separator it would take in "Edgetech SSSHF" and get KindSssHf instead of
    // KindNone.
    for (int i = 0; i < 60; ++i)
        text += ", Sensor =" + std::to_string(i) + ",0,0,0,0,0," +
                (i == 50 ? "Edgetech SSSHF" : "Module" + std::to_string(i));
    const auto r = ParseRunList(text);
    ASSERT_EQ(r.size(), 50u);
    EXPECT_EQ(r[49].index, 49);
    EXPECT_EQ(r[49].name, "Module49");
    EXPECT_EQ(r[49].kind, KindNone);
}

TEST(ReportSegments, ACountBelowTheSegmentsPresentLendsNothingToTheLastCounted)
{
    // The count stops the reading after one sensor, but its name must still end where the
    // uncounted second one begins. Otherwise "Logger" would swallow the rest of the text and take
    // its kind from "SSSHF".
    const auto r =
        ParseRunList("RunList: 1, Sensor =7,1,0,4000,0,1,Logger, Sensor =11002,1,2,4002,0,3,Edgetech SSSHF");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].index, 7);
    EXPECT_EQ(r[0].name, "Logger");
    EXPECT_EQ(r[0].kind, KindNone);

    // A module without its version is skipped rather than filled from the next one.
    EXPECT_TRUE(ParseModules("Modules: 1, Module =1, Module =2,Logger,2.5").empty());
    const auto m = ParseModules("Modules: 1, Module =1,Core,3.0625, Module =2,Logger,2.5");
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].name, "Core");
    EXPECT_DOUBLE_EQ(m[0].version, 3.0625);
}

TEST(ReportRunList, ShortOrBrokenTextsGiveWhatIsThere)
{
    EXPECT_TRUE(ParseRunList("").empty());
    EXPECT_TRUE(ParseRunList("RunList: 0, Sensor =1,0,0,0,0,0,A").empty());
    EXPECT_TRUE(ParseRunList("RunList 1, Sensor =1,0,0,0,0,0,A").empty()); // no ": "
    EXPECT_TRUE(ParseRunList("RunList: 1, Sensor =1,2,3").empty());        // fewer than six commas
    // The sixth comma of the first sensor is also the comma that opens the next separator. It has
    // to count for both, giving an empty name instead of a dropped sensor.
    const auto r = ParseRunList("RunList: 2, Sensor =1,0,0,0,0,0, Sensor =2,0,0,0,0,0,Named");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].name, "");
    EXPECT_EQ(r[1].name, "Named");
}

TEST(ReportHealth, PairsFromTheFirstFifteenCommas)
{
    // The first comma ends the count, then ids and statuses alternate, so three pairs take six
    // commas.
    const auto p = ParseHealth("Health: 3, 11000, 1, 11002, 0, 20, 1");
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].id, 11000);
    EXPECT_EQ(p[0].status, 1);
    EXPECT_EQ(p[1].id, 11002);
    EXPECT_EQ(p[1].status, 0);
    EXPECT_EQ(p[2].id, 20);
    EXPECT_EQ(p[2].status, 1);

    std::string many = "Health: 10";
    for (int i = 1; i <= 10; ++i)
        many += ", " + std::to_string(i) + ", 1";
    const auto q = ParseHealth(many);
    // The fifteenth comma stands before id 8, whose status would need a sixteenth, so id 7 is the
    // last complete pair.
    ASSERT_EQ(q.size(), 7u); // 15 commas give 7 pairs
    EXPECT_EQ(q[6].id, 7);
    EXPECT_EQ(q[6].status, 1);

    EXPECT_TRUE(ParseHealth("Health: 0, 1, 1").empty());
    EXPECT_TRUE(ParseHealth("Health: 1").empty());
    EXPECT_TRUE(ParseHealth("").empty());
    EXPECT_TRUE(ParseHealth("Health: 1,").empty()); // one comma: no pair
}

TEST(ReportPulseFiles, OnlySpfItemsFromTheFirstFifteenCommas)
{
    // The text file uses up one of the four counted items but is left out of the result.
    const auto f = ParsePulseFiles("PulseFiles: 4,a.spf,readme.txt,b.spf,c.spf");
    EXPECT_EQ(f, (std::vector<std::string>{"a.spf", "b.spf", "c.spf"}));

    std::string many = "PulseFiles: 20";
    for (int i = 0; i < 20; ++i)
        many += ",p" + std::to_string(i) + ".spf";
    const auto g = ParsePulseFiles(many);
    ASSERT_EQ(g.size(), 15u);
    EXPECT_EQ(g[13], "p13.spf");
    // rfind with position 0 can match only at the very start, so this is a "begins with" check. No
    // sixteenth comma is looked for, so item 14 keeps everything after it.
    EXPECT_EQ(g[14].rfind("p14.spf,p15.spf", 0), 0u); // the last item runs to the end

    EXPECT_TRUE(ParsePulseFiles("PulseFiles: 0,a.spf").empty());
    EXPECT_TRUE(ParsePulseFiles("PulseFiles: 1").empty());
    EXPECT_TRUE(ParsePulseFiles("a.spf,b.spf").empty());
    EXPECT_TRUE(ParsePulseFiles("").empty());
}
