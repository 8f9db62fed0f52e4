/*
 * Turns a PLC message text into an AlarmRecord by its code, and renders records as cell texts.
 * Parse cuts the text at a NUL, CFields splits it at up to three commas, and the code decides
 * which field is the sensor, a number or free text. Sensor and numbers matter beyond display,
 * because with the code they form the key by which the list finds the entries to clear. The
 * remaining functions map types, states, causes and columns to texts and widths.
 */
#include "monitor/AlarmRecord.h"

#include "monitor/ReportParsers.h"

#include <QByteArray>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace alarms
{
namespace
{
using Field = std::optional<std::string_view>;

// The fields around the first three commas of a text; the rest of the commas belong to the last field.
class CFields
{
public:
    // The search stops at the first miss and leaves the later positions at npos: "3,120,125" gives
    // 1, 5 and npos.
    explicit CFields(std::string_view text) : m_text(text)
    {
        std::size_t from = 0;
        for (std::size_t& c : m_comma)
        {
            c = from < text.size() ? text.find(',', from) : std::string_view::npos;
            if (c == std::string_view::npos)
                break;
            from = c + 1;
        }
        // A text without any comma reads as if it began with one.
        if (m_comma[0] == std::string_view::npos)
            m_comma[0] = 0;
    }

    std::string_view Whole() const { return m_text; }
    std::string_view BeforeFirst() const { return m_text.substr(0, m_comma[0]); }
    // From comma i up to comma i + 1, or to the end when that one is missing; absent without comma i.
    Field Between(int i) const
    {
        if (m_comma[i] == std::string_view::npos)
            return Field();
        const std::size_t next = i + 1 < 3 ? m_comma[i + 1] : std::string_view::npos;
        return Piece(m_comma[i] + 1, next == std::string_view::npos ? m_text.size() : next);
    }
    // Everything after comma i; absent without it.
    Field After(int i) const
    {
        if (m_comma[i] == std::string_view::npos)
            return Field();
        return Piece(m_comma[i] + 1, m_text.size());
    }

private:
    // In an empty text comma 0 counts as position 0, so a field would start at 1, past the end,
    // where substr throws; the check returns an empty field instead.
    std::string_view Piece(std::size_t from, std::size_t to) const
    {
        return from < to && from < m_text.size() ? m_text.substr(from, to - from) : std::string_view();
    }

    std::string_view m_text;
    std::size_t m_comma[3] = {std::string_view::npos, std::string_view::npos, std::string_view::npos};
};

// The leading decimal integer; 0 for an empty field, None for one the text lacks.
int Integer(const Field& f)
{
    return f ? report::LeadingInt(*f) : AlarmRecord::None;
}

// The leading floating-point number, truncated toward zero and held within the int range.
int Decimal(const Field& f)
{
    if (!f)
        return AlarmRecord::None;
    // Converting a double outside the int range is undefined, so the limits are tested before the
    // cast. 12.9 becomes 12 and -3.7 becomes -3.
    const double v = std::trunc(report::LeadingNumber(*f));
    if (v >= double(INT_MAX))
        return INT_MAX;
    if (v <= double(INT_MIN))
        return INT_MIN;
    return int(v);
}

std::string Text(const Field& f)
{
    return f ? std::string(*f) : std::string();
}

QString Info(const std::string& s)
{
    // Latin-1 has one byte per character, so the byte limit is also the character limit. Callers
    // join their suffixes first, so these count toward it.
    return QString::fromLatin1(s.data(), qsizetype(std::min<std::size_t>(s.size(), AlarmRecord::InfoLength)));
}
} // namespace

AlarmParse Parse(const QString& text, int code, const tagQVTIME& stamp)
{
    AlarmParse out;
    AlarmRecord& e = out.entry;
    e.code = code;
    e.stamp = stamp;

    // The PLC's texts are 8-bit, and a NUL ends one.
    const QByteArray bytes = text.toLatin1();
    const char* nul = static_cast<const char*>(std::memchr(bytes.constData(), 0, std::size_t(bytes.size())));
    // The fields are views into bytes, which must outlive f; what goes into the entry is copied.
    const CFields f(std::string_view(bytes.constData(),
                                     nul ? std::size_t(nul - bytes.constData()) : std::size_t(bytes.size())));
    switch (code)
    {
    case 0:
        e.type = AlarmRecord::TypeStatus;
        // Stored as Cleared, so AddMessage neither puts it in m_open nor counts it as active.
        e.state = AlarmRecord::Cleared;
        e.info = QStringLiteral("System Health Check Passed");
        out.healthPassed = true;
        break;
    case 1:
        // Sensor and numbers stay None, so all entries of this code share one key and are cleared
        // together.
        e.info = Info(std::string(f.Whole()));
        break;
    case 15:
        e.info = Info(std::string(f.Whole()));
        out.linkClosed = true;
        break;
    case 2:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 12:
    case 13:
        e.sensorId = Integer(f.BeforeFirst());
        // Later commas stay in the text: "7,Low, very low" gives sensor 7 and "Low, very low".
        e.info = Info(Text(f.After(0)));
        break;
    case 3:
        e.sensorId = Integer(f.BeforeFirst());
        e.numberA = Decimal(f.Between(0));
        e.numberB = Decimal(f.After(1));
        // "3,120,125" reads as sensor 3, pings 120 to 125. In "3,120" the second number is absent,
        // so None (-1) fails the test and the single-ping text is used.
        e.info = e.numberB > 0
                     ? QString::asprintf("Pings Dropped - Start: %d,  End: %d", e.numberA, e.numberB)
                     : QString::asprintf("Ping Dropped - #%d", e.numberA);
        break;
    case 4:
        e.sensorId = Integer(f.BeforeFirst());
        e.numberA = Integer(f.Between(0));
        e.numberB = Integer(f.Between(1));
        // "5,2,17,Fan" gives sensor 5, cause 2 and the info "Fan, Internal Code = 17".
        e.info = Info(Text(f.After(2)) + ", Internal Code = " + std::to_string(e.numberB));
        break;
    case 10:
    case 11:
        e.sensorId = Integer(f.BeforeFirst());
        // Decimal gets all that follows the first comma but uses only the leading number:
        // "2,3,Lost" gives 3.
        e.numberA = Decimal(f.After(0));
        e.info = Info(Text(f.After(1)) + (code == 10 ? ", Client Index: " : ", Client ID: ") +
                      std::to_string(e.numberA));
        break;
    case 14:
        // The first field is the client index here, so sensorId stays None. "1,40,Bad" gives "Bad,
        // Msg ID: 40, Client Index: 1".
        e.numberA = Integer(f.BeforeFirst());
        e.numberB = Decimal(f.After(0));
        e.info = Info(Text(f.After(1)) + ", Msg ID: " + std::to_string(e.numberB) +
                      ", Client Index: " + std::to_string(e.numberA));
        break;
    default:
        // A code the system does not know: an active alarm with nothing to say.
        break;
    }
    return out;
}

QString TypeName(int type)
{
    switch (type)
    {
    case AlarmRecord::TypeStatus:
        return QStringLiteral("STATUS");
    case AlarmRecord::TypeAlarm:
        return QStringLiteral("ALARM");
    case AlarmRecord::TypeWarning:
        return QStringLiteral("WARNING");
    default:
        return QString();
    }
}

QString StateName(int state)
{
    switch (state)
    {
    case AlarmRecord::Cleared:
        return QStringLiteral("Cleared");
    case AlarmRecord::Active:
        return QStringLiteral("Active");
    case AlarmRecord::Acknowledged:
        return QStringLiteral("Acknowledged");
    case AlarmRecord::Disabled:
        return QStringLiteral("Disabled");
    default:
        return QString();
    }
}

QString CauseName(int cause)
{
    switch (cause)
    {
    case 1:
        return QStringLiteral("Internal Error Code");
    case 2:
        return QStringLiteral("Service Required");
    case 3:
        return QStringLiteral("Temp. out of Range");
    case 4:
        return QStringLiteral("Humidity out of Range");
    default:
        // Cause 0 ends here too, as does None from a message without that field.
        return QStringLiteral("Unknown");
    }
}

QString ColumnTitle(int column)
{
    // The order must follow enum Column, as must that of the widths in ColumnWidth.
    static const char* const titles[ColumnCount] = {"Type",      "Status", "Time Tag",
                                                    "Sensor ID", "Info",   "Cause"};
    return column >= 0 && column < ColumnCount ? QString::fromLatin1(titles[column]) : QString();
}

int ColumnWidth(int column)
{
    static const int widths[ColumnCount] = {70, 45, 75, 60, 180, 60};
    return column >= 0 && column < ColumnCount ? widths[column] : 0;
}

QString CellText(const AlarmRecord& entry, int column)
{
    switch (column)
    {
    case ColumnType:
        return TypeName(entry.type);
    case ColumnStatus:
        return StateName(entry.state);
    case ColumnTimeTag:
    {
        // Whole seconds, rounded down; a stamp of no number reads 0.
        const float s = entry.stamp.seconds;
        // The cap of 2.0e9 keeps the value within int, so the cast is defined. Rounding down shows
        // 59.99 as 59, not 60.
        const int seconds = std::isfinite(s) && s > 0.0f ? int(std::min(std::floor(s), 2.0e9f)) : 0;
        return QString::asprintf("%d:%02d:%02d", int(entry.stamp.hours), int(entry.stamp.minutes), seconds);
    }
    case ColumnSensor:
        return entry.sensorId == AlarmRecord::None ? QStringLiteral("None") : QString::number(entry.sensorId);
    case ColumnInfo:
        return entry.info;
    case ColumnCause:
        // Only code 4 puts a cause in numberA; for code 3 it is a ping number.
        return entry.code == 4 ? CauseName(entry.numberA) : QStringLiteral("N/A");
    default:
        return QString();
    }
}
} // namespace alarms
