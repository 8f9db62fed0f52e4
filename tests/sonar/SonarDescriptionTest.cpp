/*
 * Pins down how a sonar's description is searched: as plain text by a few fixed rules, not as
 * checked XML. Tests load a text into a CSonarDescription and then ask for attributes or element
 * text; the answer comes through pointers, with a bool beside it. A text that is accepted replaces
 * the one before, and a refused one leaves it in use, so one object can serve several steps. The
 * last test takes the whole road, from a configuration record through the intake to the
 * description and the receivers.
 */
#include "sonar/SonarDescription.h"
#include "tests/intake/IntakeFixture.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace
{
// What the multibeam sends (trimmed), with every element the pages read.
const char* const Kestro = "<?xml version=\"1.0\"?>\n"
                           "<Sonar version=\"2.1\">\n"
                           "<Name deviceid=\"7125\" enumerator=\"3\">Kestro QV</Name>\n"
                           "<Range min=\"5\" max=\"500\" unit=\"m\"/>\n"
                           "<Gain min=\"0\" max=\"80\"/>\n"
                           "<Power min=\"170\" max=\"220\"/>\n"
                           "<TxPulseLength min=\"3e-05\" max=\"0.0003\"/>\n"
                           "<PingRate min=\"1\" max=\"50\"/>\n"
                           "<SampleRate rate=\"34482.8\"/>\n"
                           "<SonarType type=\"3\"/>\n"
                           "<RxBeamSpacing uniform=\"yes\" angles=\"0.00821\"/>\n"
                           "</Sonar>\n";

std::string Attribute(const CSonarDescription& d, const char* element, const char* attribute,
                      unsigned maxChars = CSonarDescription::ValueBufferChars)
{
    std::string value(maxChars + 1, '\x7f');
    if (!d.GetAttribute(element, attribute, value.data(), maxChars))
        return "<none>";
    return value.c_str();
}

// Holds bare pointers, so every text it names must live as long as the tests do.
struct ScanCase
{
    const char* what;
    const char* text;
    const char* element;
    const char* attribute;
    const char* expected; // "<none>" when not found
};

class ScannerRules : public ::testing::TestWithParam<ScanCase>
{
};

// The load succeeds even for broken tags; whether something is found is decided only when it is
// asked for.
TEST_P(ScannerRules, FindsWhatTheRulesFindAndNothingElse)
{
    const ScanCase& c = GetParam();
    CSonarDescription d;
    ASSERT_TRUE(d.LoadText(c.text));
    EXPECT_EQ(Attribute(d, c.element, c.attribute), c.expected) << c.what;
}

// Kept at namespace scope because the cases below store pointers into these strings; temporaries
// would be gone by the time a test reads them.
const std::string Chars63(63, 'a');
const std::string Chars64(64, 'a');
const std::string Value63 = "<Range min=\"" + Chars63 + "\">";
const std::string Value64 = "<Range min=\"" + Chars64 + "\">";

// The rows fix these rules: one blank must follow the element name, = must follow the attribute
// name directly, and attribute names ignore case while element names do not. One character after =
// is skipped whatever it is, and the value runs to the next quote, so min=x5" gives 5. A > before
// the attribute ends the tag, even inside another value. In "open min=" the name read is "open
// min", which matches nothing. Only the first matching element is searched.
INSTANTIATE_TEST_SUITE_P(
    Description, ScannerRules,
    ::testing::Values(
        ScanCase{"plain", "<Range min=\"5\" max=\"500\">", "Range", "max", "500"},
        ScanCase{"tag without attribute", "<Range>5</Range>", "Range", "min", "<none>"},
        ScanCase{"name then tab", "<Range\tmin=\"5\">", "Range", "min", "<none>"},
        ScanCase{"name then line break", "<Range\nmin=\"5\">", "Range", "min", "<none>"},
        ScanCase{"element names keep their case", "<range min=\"5\">", "Range", "min", "<none>"},
        ScanCase{"attribute in capitals", "<Range MIN=\"5\">", "Range", "min", "5"},
        ScanCase{"spaces around =", "<Range min = \"5\">", "Range", "min", "<none>"},
        ScanCase{"space before =", "<Range min =\"5\">", "Range", "min", "<none>"},
        ScanCase{"a word without = runs on over blanks", "<Range open min=\"5\">", "Range", "min", "<none>"},
        ScanCase{"longer attribute name", "<Range xmin=\"1\" min=\"2\">", "Range", "min", "2"},
        ScanCase{"longer element name first", "<RangeX min=\"1\"/><Range min=\"2\">", "Range", "min", "2"},
        ScanCase{"> inside an earlier value", "<Range unit=\"a>b\" min=\"5\">", "Range", "min", "<none>"},
        ScanCase{"> inside the value itself", "<Range min=\"5>6\">", "Range", "min", "5>6"},
        ScanCase{"tag ends before the attribute", "<Range max=\"1\"> min=\"5\"", "Range", "min", "<none>"},
        ScanCase{"any character opens the value", "<Range min=x5\" max=\"6\">", "Range", "min", "5"},
        ScanCase{"empty value", "<Range min=\"\">", "Range", "min", ""},
        ScanCase{"no closing quote", "<Range min=\"5", "Range", "min", "<none>"},
        ScanCase{"text ends after =", "<Range min=", "Range", "min", "<none>"},
        ScanCase{"two Range elements: the first wins", "<Range max=\"1\"/><Range min=\"2\">", "Range", "min",
                 "<none>"},
        ScanCase{"two Range elements, both with it", "<Range min=\"1\"/><Range min=\"2\">", "Range", "min",
                 "1"},
        ScanCase{"a < anywhere starts a tag name", "<!-- <Range min=\"9\"> -->", "Range", "min", "9"},
        ScanCase{"63 characters fit", Value63.c_str(), "Range", "min", Chars63.c_str()},
        ScanCase{"64 characters do not", Value64.c_str(), "Range", "min", "<none>"}));

TEST(SonarDescription, AnswersEveryQueryOfTheSonarsText)
{
    CSonarDescription d;
    ASSERT_TRUE(d.LoadText(Kestro));
    // The outputs start at values other than the expected ones, so a query that answers yes
    // without writing fails below.
    uint32_t id = 0, type = 0;
    uint16_t enumerator = 0;
    double v[8] = {};
    float rate = 0.0f, spacing = 0.0f;
    bool uniform = false;
    char name[128];
    EXPECT_TRUE(d.GetDeviceId(&id));
    EXPECT_TRUE(d.GetEnumerator(&enumerator));
    EXPECT_TRUE(d.GetName(name, sizeof name));
    EXPECT_TRUE(d.GetRangeMin(&v[0]) && d.GetRangeMax(&v[1]));
    EXPECT_TRUE(d.GetGainMin(&v[2]) && d.GetGainMax(&v[3]));
    EXPECT_TRUE(d.GetPowerMin(&v[4]) && d.GetPowerMax(&v[5]));
    EXPECT_TRUE(d.GetTxPulseLengthMin(&v[6]) && d.GetTxPulseLengthMax(&v[7]));
    EXPECT_TRUE(d.GetSampleRate(&rate));
    EXPECT_TRUE(d.GetSonarType(&type));
    EXPECT_TRUE(d.GetRxBeamSpacing(&spacing, &uniform));
    EXPECT_EQ(id, 7125u);
    EXPECT_EQ(enumerator, 3u);
    EXPECT_STREQ(name, "Kestro QV");
    // Even places hold the minimum, odd ones the maximum. Compared exactly, since text and literal
    // round to the same double.
    EXPECT_EQ(std::vector<double>(v, v + 8), (std::vector<double>{5, 500, 0, 80, 170, 220, 3e-05, 0.0003}));
    EXPECT_FLOAT_EQ(rate, 34482.8f);
    EXPECT_EQ(type, 3u);
    EXPECT_FLOAT_EQ(spacing, 0.00821f);
    EXPECT_TRUE(uniform);
    double min = 0, max = 0;
    EXPECT_TRUE(d.GetPingRate(&min, &max));
    EXPECT_EQ(min, 1.0);
    EXPECT_EQ(max, 50.0);
}

// One value goes through three queries: unsigned, real and 16 bits. Leading blanks and a sign are
// taken, and reading stops at the first character that does not fit, so "1e3" is 1 as an integer
// but 1000 as a real. Negative integers wrap, -1 to 4294967295, while a number too large stops at
// that same highest value. No digits give 0, and the query still answers yes.
TEST(SonarDescription, NumbersConvertAsTheUsualDecimalConversions)
{
    struct Case
    {
        const char* value;
        uint32_t asUnsigned;
        double asReal;
    } cases[] = {{"  +7125xyz", 7125, 7125.0},
                 {"-1", 4294967295u, -1.0},
                 {"abc", 0, 0.0},
                 {"1e3", 1, 1000.0},
                 {" -2.5e-1", 4294967294u, -0.25},
                 {"", 0, 0.0},
                 {"99999999999999", 4294967295u, 99999999999999.0},
                 {"12.75", 12, 12.75}};
    for (const Case& c : cases)
    {
        CSonarDescription d;
        const std::string text = std::string("<SonarType type=\"") + c.value + "\"/><Range min=\"" + c.value +
                                 "\"/><Name enumerator=\"" + c.value + "\"/>";
        ASSERT_TRUE(d.LoadText(text.c_str()));
        // 77 is expected in no case, so an output left unwritten is noticed.
        uint32_t u = 77;
        double r = 77;
        uint16_t e = 77;
        EXPECT_TRUE(d.GetSonarType(&u)) << c.value;
        EXPECT_TRUE(d.GetRangeMin(&r)) << c.value;
        EXPECT_TRUE(d.GetEnumerator(&e)) << c.value;
        EXPECT_EQ(u, c.asUnsigned) << c.value;
        EXPECT_DOUBLE_EQ(r, c.asReal) << c.value;
        // The enumerator keeps the low 16 bits: "-1" becomes 65535.
        EXPECT_EQ(e, uint16_t(c.asUnsigned)) << c.value;
    }
}

// Both limits are needed. With min="2" alone the 2 is dropped and both become 1, over the caller's
// 7, while the answer is no. A caller that ignores the answer still has usable limits.
TEST(SonarDescription, PingRateFallsBackToOneForBothLimits)
{
    for (const char* text :
         {"<PingRate min=\"2\" unit=\"p/s\"/>", "<PingRate max=\"20\"/>", "", "<PingRate>"})
    {
        CSonarDescription d;
        ASSERT_TRUE(d.LoadText(text));
        double min = 7, max = 7;
        EXPECT_FALSE(d.GetPingRate(&min, &max)) << text;
        EXPECT_EQ(min, 1.0) << text;
        EXPECT_EQ(max, 1.0) << text;
    }
}

// The value is compared with "yes" over its own length and without regard to case. So "" agrees
// over no characters and counts as yes, while "yess" is longer than the word and does not.
TEST(SonarDescription, UniformIsYesForEveryBeginningOfYes)
{
    struct Case
    {
        const char* value;
        bool yes;
    } cases[] = {{"yes", true}, {"YES", true},   {"Y", true},     {"ye", true}, {"", true},
                 {"no", false}, {"true", false}, {"yess", false}, {"1", false}, {"yEs", true}};
    for (const Case& c : cases)
    {
        CSonarDescription d;
        const std::string text = std::string("<RxBeamSpacing uniform=\"") + c.value + "\" angles=\"0.5\"/>";
        ASSERT_TRUE(d.LoadText(text.c_str()));
        float spacing = 0;
        // Starts as the opposite of what is expected, so a flag that is not written fails.
        bool uniform = !c.yes;
        EXPECT_TRUE(d.GetRxBeamSpacing(&spacing, &uniform)) << c.value;
        EXPECT_EQ(uniform, c.yes) << c.value;
        EXPECT_EQ(spacing, 0.5f);
    }
}

// The flag is read first, and without it the angles are not looked at: the 0.5 in the first text
// is not handed out. Unlike the ping rate, a failed query leaves the caller's spacing as it was.
TEST(SonarDescription, BeamSpacingNeedsTheFlagFirstThenTheAngles)
{
    CSonarDescription d;
    float spacing = 9.0f;
    bool uniform = false;
    ASSERT_TRUE(d.LoadText("<RxBeamSpacing angles=\"0.5\"/>"));
    EXPECT_FALSE(d.GetRxBeamSpacing(&spacing, &uniform));
    EXPECT_EQ(spacing, 9.0f);
    EXPECT_FALSE(uniform);

    ASSERT_TRUE(d.LoadText("<RxBeamSpacing uniform=\"Y\"/>"));
    EXPECT_FALSE(d.GetRxBeamSpacing(&spacing, &uniform));
    EXPECT_TRUE(uniform); // the flag is set, the spacing is not
    EXPECT_EQ(spacing, 9.0f);
    double radians = 3.0;
    // The form that takes a reference also leaves its argument alone when there are no angles.
    EXPECT_FALSE(d.RxBeamSpacing(radians));
    EXPECT_EQ(radians, 3.0);
}

TEST(SonarDescription, ElementText)
{
    CSonarDescription d;
    char out[16];
    // The x marks show whether a query wrote to the buffer at all.
    std::memset(out, 'x', sizeof out);
    EXPECT_FALSE(d.GetElementText("Name", out, sizeof out)) << "no text yet";

    // A tag without attributes is never found: the buffer stays, the answer is yes.
    ASSERT_TRUE(d.LoadText("<Name>Kestro</Name>"));
    EXPECT_TRUE(d.GetName(out, sizeof out));
    EXPECT_EQ(out[0], 'x');

    ASSERT_TRUE(d.LoadText("<Name deviceid=\"1\">Kestro QV</Name>"));
    // The size counts the terminator: nine characters need ten places, and a text that does not
    // fit is refused, not cut.
    EXPECT_FALSE(d.GetName(out, 9)) << "9 characters do not fit 9";
    EXPECT_TRUE(d.GetName(out, 10));
    EXPECT_STREQ(out, "Kestro QV");

    ASSERT_TRUE(d.LoadText("<Name deviceid=\"1\">Kestro"));
    EXPECT_TRUE(d.GetName(out, sizeof out));
    EXPECT_STREQ(out, "Kestro") << "the text ends the element text";
    // A tag that never closes has no element text, which gives an empty string and the answer yes.
    ASSERT_TRUE(d.LoadText("<Name deviceid=\"1\""));
    EXPECT_TRUE(d.GetName(out, sizeof out));
    EXPECT_STREQ(out, "");
}

// Null and texts over the limit are refused; everything else is taken, whatever it holds.
TEST(SonarDescription, LoadKeepsThePreviousDescriptionWhenRefused)
{
    CSonarDescription d;
    uint32_t type = 0;
    EXPECT_FALSE(d.GetSonarType(&type)) << "empty until loaded";
    EXPECT_FALSE(d.LoadText(nullptr));
    EXPECT_FALSE(d.HasText());

    ASSERT_TRUE(d.LoadText("<SonarType type=\"3\"/>"));
    // The limit itself is still accepted, one character more is not.
    std::string longest(CSonarDescription::MaxTextLength, '<');
    std::string tooLong(CSonarDescription::MaxTextLength + 1, '<');
    EXPECT_FALSE(d.LoadText(tooLong.c_str()));
    EXPECT_TRUE(d.GetSonarType(&type));
    EXPECT_EQ(type, 3u);

    EXPECT_TRUE(d.LoadText(longest.c_str())) << "1 MiB of '<' is a text like any other";
    EXPECT_EQ(d.TextLength(), CSonarDescription::MaxTextLength);
    // The accepted text has replaced the old one, so the type 3 from before must not be found any
    // more.
    EXPECT_FALSE(d.GetSonarType(&type));

    EXPECT_TRUE(d.LoadText(""));
    // An empty text counts as loaded, unlike null, though it answers no query.
    EXPECT_TRUE(d.HasText());
    EXPECT_FALSE(d.GetSonarType(&type));
}

TEST(SonarDescription, RecordTextStopsAtItsLengthOrItsNul)
{
    CSonarDescription d;
    const char text[] = "<SonarType type=\"42\"/>";
    // Takes off 2"/> and leaves a text ending in type="4. Without a closing quote nothing is
    // found, rather than the wrong number 4.
    d.LoadText(text, std::strlen(text) - 4); // cut inside the value: no closing quote left
    uint32_t type = 0;
    EXPECT_FALSE(d.GetSonarType(&type));
    const char withNul[] = "<SonarType type=\"4\0\"/>";
    // The length covers the zero and what follows it, but the text ends at the zero: 18
    // characters, up to and including the 4.
    d.LoadText(withNul, sizeof withNul - 1);
    EXPECT_EQ(d.TextLength(), 18u);
    d.LoadText(text, std::strlen(text));
    EXPECT_TRUE(d.GetSonarType(&type));
    EXPECT_EQ(type, 42u);
    std::string huge(CSonarDescription::MaxTextLength + 1, ' ');
    d.LoadText(huge.data(), huge.size());
    EXPECT_TRUE(d.GetSonarType(&type)) << "a refused record leaves the description in use";
}

// The configuration record's road: the description loads, the bathymetry display gets its beam spacing
// in degrees, the sonar page hears of it.
TEST(SonarDescription, ConfigurationRecordLoadsTheDescriptionAndGivesTheSpacingInDegrees)
{
    CRecordingTargets targets;
    CScriptedMessageBox boxes;
    CFakeClock clock;
    CRecordIntake intake(boxes, clock);
    CSonarDescription description;
    // All receivers are recording ones except the description, which is a real one, so the spacing
    // is truly read from the record's text.
    CRecordIntake::Receivers road = targets.All();
    road.description = &description;
    intake.SetReceivers(road);
    // Feeds a record in two steps that belong together: the callback hands in the bytes, and
    // OnDataReady then processes them. The copy is there because the callback takes a pointer to
    // bytes it may change.
    auto feed = [&](const std::vector<unsigned char>& record)
    {
        std::vector<unsigned char> copy = record;
        CRecordIntake::DataCallback(&intake, copy.data(), (unsigned long)copy.size());
        intake.OnDataReady();
    };
    feed(QvBuildSonarConfig(11003, {}, Kestro));
    // 0.00821 radians times 180 / pi is 0.4704 degrees, recorded as 0.470. The display gets the
    // spacing before the page is told.
    EXPECT_EQ(targets.calls, (QStringList{"BeamSpacing(0.470)", "PostToPage(5,0x800e)"}));
    uint32_t id = 0;
    EXPECT_TRUE(description.GetDeviceId(&id));
    EXPECT_EQ(id, 7125u);

    targets.calls.clear();
    // The flag is there but the angles are not, so no spacing is passed on; the page hears of the
    // new description all the same.
    feed(QvBuildSonarConfig(11003, {}, "<RxBeamSpacing uniform=\"no\"/>"));
    EXPECT_EQ(targets.calls, (QStringList{"PostToPage(5,0x800e)"}))
        << "no spacing: the display keeps its own";
}
} // namespace
