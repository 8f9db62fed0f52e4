// The alarm texts of the PLC parsed by their code into list entries, and the cells each entry shows.
#include "monitor/AlarmRecord.h"
#include "tests/monitor/AlarmTestSupport.h"

#include <QString>
#include <QStringList>
#include <climits>
#include <cmath>
#include <gtest/gtest.h>

namespace
{
tagQVTIME Stamp(int hours, int minutes, float seconds)
{
    tagQVTIME t{};
    t.year = 2026;
    t.day = 352;
    t.hours = uint8_t(hours);
    t.minutes = uint8_t(minutes);
    t.seconds = seconds;
    return t;
}

struct Case
{
    int code;
    QString text;
    int type;
    int state;
    int sensor;
    int a;
    int b;
    QString info;
    QString cause;
};

void Expect(const Case& c)
{
    SCOPED_TRACE(QStringLiteral("code %1, \"%2\"").arg(c.code).arg(c.text).toStdString());
    const AlarmParse p = alarms::Parse(c.text, c.code, Stamp(1, 2, 3.0f));
    const AlarmRecord& e = p.entry;
    EXPECT_EQ(e.code, c.code);
    EXPECT_EQ(e.type, c.type);
    EXPECT_EQ(e.state, c.state);
    EXPECT_EQ(e.sensorId, c.sensor);
    EXPECT_EQ(e.numberA, c.a);
    EXPECT_EQ(e.numberB, c.b);
    EXPECT_EQ(e.info, c.info);
    EXPECT_EQ(alarms::CellText(e, alarms::ColumnCause), c.cause);
    EXPECT_EQ(p.healthPassed, c.code == 0);
    EXPECT_EQ(p.linkClosed, c.code == 15);
}

constexpr int S = AlarmRecord::TypeStatus;
constexpr int A = AlarmRecord::TypeAlarm;
constexpr int Cl = AlarmRecord::Cleared;
constexpr int Ac = AlarmRecord::Active;
constexpr int N = AlarmRecord::None;
const QString NA = QStringLiteral("N/A");
} // namespace

TEST(AlarmRecord, EachCodeReadsItsOwnLayout)
{
    const Case cases[] = {
        {0, "anything, at all", S, Cl, N, N, N, "System Health Check Passed", NA},
        {0, "", S, Cl, N, N, N, "System Health Check Passed", NA},
        // The whole text, its commas and "%" as they are.
        {1, "Record disk above 90% full, check it", A, Ac, N, N, N, "Record disk above 90% full, check it",
         NA},
        {2, "11002,Sensor not answering its commands", A, Ac, 11002, N, N,
         "Sensor not answering its commands", NA},
        // Commas past the first belong to the text.
        {7, "11002,Serial link, framing errors, 3%d", A, Ac, 11002, N, N, "Serial link, framing errors, 3%d",
         NA},
        {3, "5,120,0", A, Ac, 5, 120, 0, "Ping Dropped - #120", NA},
        {3, "5,120,130", A, Ac, 5, 120, 130, "Pings Dropped - Start: 120,  End: 130", NA},
        {3, "11001,20517.9,20530.99", A, Ac, 11001, 20517, 20530, "Pings Dropped - Start: 20517,  End: 20530",
         NA},
        {3, "5,-3.9,-1", A, Ac, 5, -3, -1, "Ping Dropped - #-3", NA},
        {4, "7,2,33,Pump", A, Ac, 7, 2, 33, "Pump, Internal Code = 33", "Service Required"},
        {4, "11003,0,37,Receiver array", A, Ac, 11003, 0, 37, "Receiver array, Internal Code = 37",
         "Unknown"},
        {4, "11003,1,37,a", A, Ac, 11003, 1, 37, "a, Internal Code = 37", "Internal Error Code"},
        {4, "11003,3,37,a", A, Ac, 11003, 3, 37, "a, Internal Code = 37", "Temp. out of Range"},
        {4, "11003,4,37,Housing, aft", A, Ac, 11003, 4, 37, "Housing, aft, Internal Code = 37",
         "Humidity out of Range"},
        {10, "11000,2,Client send buffer overflow", A, Ac, 11000, 2, N,
         "Client send buffer overflow, Client Index: 2", NA},
        {11, "11003,117.8,Client subscription stalled", A, Ac, 11003, 117, N,
         "Client subscription stalled, Client ID: 117", NA},
        {14, "3,12,Busy", A, Ac, N, 3, 12, "Busy, Msg ID: 12, Client Index: 3", NA},
        {15, "PLC closes the link, now", A, Ac, N, N, N, "PLC closes the link, now", NA},
        {16, "11002,1,2,text", A, Ac, N, N, N, "", NA},
        {-3, "11002,1,2,text", A, Ac, N, N, N, "", NA},
    };
    for (const Case& c : cases)
        Expect(c);
    for (int code : {5, 6, 8, 9, 12, 13})
        Expect({code, "11004,Navigation solution degraded", A, Ac, 11004, N, N,
                "Navigation solution degraded", NA});
    EXPECT_EQ(alarms::CellText(alarms::Parse("3,12,Busy", 14, {}).entry, alarms::ColumnSensor), "None");
}

// Fields the text lacks: with no comma the text reads as if it began with one; past a missing second or
// third comma a number is None and a text empty.
TEST(AlarmRecord, MissingCommasLeaveTheFieldsBehindThemEmpty)
{
    const Case cases[] = {
        {2, "Sensor", A, Ac, 0, N, N, "ensor", NA},
        {2, "", A, Ac, 0, N, N, "", NA},
        {3, "5", A, Ac, 0, 0, N, "Ping Dropped - #0", NA},
        {3, "5,120", A, Ac, 5, 120, N, "Ping Dropped - #120", NA},
        {4, "7,2", A, Ac, 7, 2, N, ", Internal Code = -1", "Service Required"},
        {4, "7,2,33", A, Ac, 7, 2, 33, ", Internal Code = 33", "Service Required"},
        {10, "11000", A, Ac, 0, 1000, N, ", Client Index: 1000", NA},
        {10, "11000,2", A, Ac, 11000, 2, N, ", Client Index: 2", NA},
        {14, "3", A, Ac, N, 0, 0, ", Msg ID: 0, Client Index: 0", NA},
        // Only commas: every field is there and empty.
        {3, ",,,,,", A, Ac, 0, 0, 0, "Ping Dropped - #0", NA},
        {4, ",,,,,", A, Ac, 0, 0, 0, ",,, Internal Code = 0", "Unknown"},
        {2, ",", A, Ac, 0, N, N, "", NA},
    };
    for (const Case& c : cases)
        Expect(c);
}

// An integer is the field's leading decimal integer (0 when there is none), a decimal number its leading
// floating-point number truncated toward zero; both held within the int range.
TEST(AlarmRecord, IntegersAndDecimalNumbers)
{
    struct Number
    {
        const char* field;
        int integer;
        int decimal;
    } numbers[] = {
        {"42", 42, 42},
        {" 42abc", 42, 42},
        {"+7", 7, 7},
        {"-7", -7, -7},
        {"12.9", 12, 12},
        {"-12.9", -12, -12},
        {"1e3", 1, 1000},
        {".5", 0, 0},
        {"", 0, 0},
        {"abc", 0, 0},
        {"inf", 0, 0},
        {"nan", 0, 0},
        {"0x1F", 0, 0},
        {"99999999999", INT_MAX, INT_MAX},
        {"-99999999999", INT_MIN, INT_MIN},
        {"5e20", 5, INT_MAX},
        {"1e400", 1, 0},
    };
    for (const Number& n : numbers)
    {
        SCOPED_TRACE(n.field);
        // Code 4's internal code is an integer, code 3's first ping a decimal number.
        EXPECT_EQ(alarms::Parse(QStringLiteral("1,1,%1,x").arg(n.field), 4, {}).entry.numberB, n.integer);
        EXPECT_EQ(alarms::Parse(QStringLiteral("1,%1,0").arg(n.field), 3, {}).entry.numberA, n.decimal);
    }
}

TEST(AlarmRecord, TextsOfAnyShapeAreReadOnlyAsFarAsTheyGo)
{
    const QString longText = QString(10000, QLatin1Char('x'));
    const QString longNumber = QString(10000, QLatin1Char('9'));
    // A 10 000 character text is cut to 255 characters, also after its fields are put together.
    for (int code : {1, 2, 4, 10, 14, 15})
    {
        SCOPED_TRACE(code);
        const AlarmRecord e = alarms::Parse(QStringLiteral("1,2,3,") + longText, code, {}).entry;
        EXPECT_EQ(e.info.size(), AlarmRecord::InfoLength);
        EXPECT_EQ(e.info.count(QLatin1Char(',')), code == 1 || code == 15 ? 3
                                                  : code == 2             ? 2
                                                  : code == 4             ? 0
                                                                          : 1);
    }
    // Beyond the range of a floating-point number a decimal number reads 0.
    EXPECT_EQ(alarms::Parse(longNumber + "," + longNumber + ",1", 3, {}).entry.numberA, 0);
    EXPECT_EQ(alarms::Parse(longNumber + ",x", 2, {}).entry.sensorId, INT_MAX);

    // A NUL ends the text, as it ends the PLC's texts on the link.
    const QString withNul = QStringLiteral("11002,Pump") + QChar(0) + QStringLiteral(",rest");
    EXPECT_EQ(alarms::Parse(withNul, 2, {}).entry.info, "Pump");
    EXPECT_EQ(alarms::Parse(withNul, 1, {}).entry.info, "11002,Pump");

    // A cause index outside 0 to 4 has no name of its own.
    for (const char* cause : {"5", "-1", "99999999999"})
        EXPECT_EQ(alarms::CellText(alarms::Parse(QStringLiteral("1,%1,3,x").arg(cause), 4, {}).entry,
                                   alarms::ColumnCause),
                  "Unknown");
    // The 8-bit degree sign arrives as Unicode and stays.
    EXPECT_EQ(alarms::Parse(QStringLiteral("11004,12\u00B0 off"), 6, {}).entry.info,
              QStringLiteral("12\u00B0 off"));
}

TEST(AlarmRecord, CellsOfAnEntry)
{
    AlarmRecord e = alarms::Parse("11002,Bottom lock lost", 13, Stamp(7, 5, 9.99f)).entry;
    const QStringList cells{"ALARM", "Active", "7:05:09", "11002", "Bottom lock lost", "N/A"};
    for (int c = 0; c < alarms::ColumnCount; ++c)
        EXPECT_EQ(alarms::CellText(e, c), cells[c]) << c;

    struct Tag
    {
        int hours, minutes;
        float seconds;
        const char* text;
    } tags[] = {{0, 0, 0.0f, "0:00:00"},   {23, 59, 59.999f, "23:59:59"},
                {13, 7, 0.5f, "13:07:00"}, {1, 2, std::nanf(""), "1:02:00"},
                {1, 2, -5.0f, "1:02:00"},  {1, 2, 1e30f, "1:02:2000000000"}};
    for (const Tag& t : tags)
    {
        e.stamp = Stamp(t.hours, t.minutes, t.seconds);
        EXPECT_EQ(alarms::CellText(e, alarms::ColumnTimeTag), t.text);
    }

    const QStringList states{"Cleared", "Active", "Acknowledged", "Disabled"};
    for (int s = 0; s < 4; ++s)
    {
        e.state = s;
        EXPECT_EQ(alarms::CellText(e, alarms::ColumnStatus), states[s]);
    }
    const QStringList types{"STATUS", "ALARM", "WARNING"};
    for (int t = 0; t < 3; ++t)
    {
        e.type = t;
        EXPECT_EQ(alarms::CellText(e, alarms::ColumnType), types[t]);
    }
    e.sensorId = AlarmRecord::None;
    EXPECT_EQ(alarms::CellText(e, alarms::ColumnSensor), "None");
    e.sensorId = 0;
    EXPECT_EQ(alarms::CellText(e, alarms::ColumnSensor), "0");
}
