/*
 * Turns comma-separated report texts into records. The parsers look for a marker such as ": " or
 * "=", get cut positions from Commas or Segments, slice with Piece and convert with LeadingInt or
 * LeadingNumber. Malformed input is not reported as an error: a bad number becomes 0, and a text
 * or segment without its markers is refused or left out. Nothing is kept between calls. The slices
 * point into the caller's text, but the results hold copies, so the text need only live as long as
 * the call.
 */
#include "monitor/ReportParsers.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>

namespace report
{
namespace
{
bool IsBlank(char c)
{
    // Spelt out so that neither the locale nor a negative char value matters, as they would with
    // isspace.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Piece(std::string_view text, std::size_t from, std::size_t to)
{
    // Callers may pass a start one past the last comma, or ends in the wrong order; both give an
    // empty piece, where substr could throw.
    if (from >= text.size() || to <= from)
        return {};
    return text.substr(from, std::min(to, text.size()) - from);
}

// Positions of up to limit commas at or after from.
std::vector<std::size_t> Commas(std::string_view text, std::size_t from, std::size_t limit)
{
    // For "=1,f,2" from position 1 this gives 2 and 4. The result may be shorter than limit, so
    // callers check its size before they index it.
    std::vector<std::size_t> at;
    for (std::size_t p = text.find(',', from); p != std::string_view::npos && at.size() < limit;
         p = text.find(',', p + 1))
        at.push_back(p);
    return at;
}

// The integer between the first ": " and the first occurrence of separator; 0 when either is missing.
int CountBefore(std::string_view text, std::string_view separator)
{
    const std::size_t colon = text.find(": ");
    const std::size_t sep = text.find(separator);
    if (colon == std::string_view::npos || sep == std::string_view::npos)
        return 0;
    // In "Report: 3, Module =" the colon is at 6 and the separator at 9, so the piece is "3". A
    // separator ahead of the colon gives an empty piece and so 0.
    return LeadingInt(Piece(text, colon + 2, sep));
}

// Cuts the text after each ", X =" separator: segment i starts after the comma of the i-th separator and
// ends where the next separator starts, whether or not that one is counted, so a segment never takes in
// what the next module says; the last one runs to the end. Segments the text does not hold are left out.
std::vector<std::string_view> Segments(std::string_view text, std::string_view separator, int count)
{
    std::vector<std::size_t> at;
    // Collects one position more than count, to serve as the end of the last counted segment. With
    // count 2 and three separators, three positions give two segments.
    for (std::size_t p = text.find(separator); p != std::string_view::npos && int(at.size()) <= count;
         p = text.find(separator, p + 1))
        at.push_back(p);
    std::vector<std::string_view> segments;
    // Adding 1 skips only the separator's comma. The segment still holds its "=", which the
    // callers search for.
    for (std::size_t i = 0; i < at.size() && int(i) < count; ++i)
        segments.push_back(Piece(text, at[i] + 1, i + 1 < at.size() ? at[i + 1] : text.size()));
    return segments;
}

// Skips leading blanks and one sign; true when the sign was a minus.
bool SkipBlanksAndSign(std::string_view piece, std::size_t& i)
{
    while (i < piece.size() && IsBlank(piece[i]))
        ++i;
    // Only one sign is taken: "--5" leaves a minus at i, and both number readers then give 0.
    if (i < piece.size() && (piece[i] == '+' || piece[i] == '-'))
        return piece[i++] == '-';
    return false;
}

std::string Limited(std::string_view s, std::size_t limit)
{
    return std::string(s.substr(0, std::min(s.size(), limit)));
}
} // namespace

int LeadingInt(std::string_view piece)
{
    std::size_t i = 0;
    const bool negative = SkipBlanksAndSign(piece, i);
    long long v = 0;
    for (; i < piece.size() && piece[i] >= '0' && piece[i] <= '9'; ++i)
    {
        v = v * 10 + (piece[i] - '0');
        // The limit is one above INT_MAX so that "-2147483648" comes out exactly; without a minus
        // the same digits are cut to 2147483647 below. Holding v here also keeps the next
        // multiplication well within long long.
        if (v > static_cast<long long>(INT_MAX) + 1)
            v = static_cast<long long>(INT_MAX) + 1; // saturate rather than overflow
    }
    if (negative)
        v = -v;
    if (v > INT_MAX)
        v = INT_MAX;
    return static_cast<int>(v);
}

double LeadingNumber(std::string_view piece)
{
    std::size_t i = 0;
    // from_chars takes neither leading blanks nor a plus sign, so both have to be gone before it
    // is called.
    const bool negative = SkipBlanksAndSign(piece, i);
    // Only plain decimal forms: no "inf", "nan" or hexadecimal from a report text.
    if (i >= piece.size() || !((piece[i] >= '0' && piece[i] <= '9') || piece[i] == '.'))
        return 0.0;
    double v = 0.0;
    // Reads the longest number and ignores what follows, with a point as decimal sign in every
    // locale: "2.29 beta" gives 2.29 and "1e3" gives 1000. A lone point or a value out of range
    // ends in 0.
    const auto r =
        std::from_chars(piece.data() + i, piece.data() + piece.size(), v, std::chars_format::general);
    if (r.ec != std::errc() || !std::isfinite(v))
        return 0.0;
    return negative ? -v : v;
}

std::string FormatVersion(double v)
{
    // Counted in ten-thousandths so that 2.29 reads 2.29.00, not 2.28.99 from the binary fraction.
    const double scaled = std::fabs(v) * 10000.0;
    // Catches NaN and infinity too, and keeps the value small enough for the conversion to long
    // long.
    if (!std::isfinite(scaled) || scaled > 2.0e13)
        return "--.--.--";
    // The small addition lifts a product such as 22899.999999999996 to 22900 before the fraction
    // is cut off. For 2.2931, t is 22931, which splits into 2, 29 and 31.
    const long long t = static_cast<long long>(scaled + 1e-6);
    const long long major = t / 10000, minor = (t / 100) % 100, patch = t % 100;
    char out[48];
    // The minus needs t above 0, so -0.00001 prints as zero without a sign.
    std::snprintf(out, sizeof out, v < 0 && t > 0 ? "-%lld.%02lld.%02lld" : "%2lld.%02lld.%02lld", major,
                  minor, patch);
    return out;
}

std::string ParseVersion(std::string_view text)
{
    return FormatVersion(LeadingNumber(text));
}

bool ParseLogging(std::string_view text, LoggingState& state)
{
    if (text.find("Logging") == std::string_view::npos)
        return false;
    const std::size_t e = text.find('=');
    if (e == std::string_view::npos)
        return false;
    // The third comma is optional; if present it ends the file size. State is written only after
    // this check, so a refused text leaves it as it was.
    const auto c = Commas(text, e + 1, 3);
    if (c.size() < 2)
        return false;
    state.logging = LeadingInt(Piece(text, e + 1, c[0]));
    // Unlike the numbers, the name keeps any blanks around it.
    state.fileName = Limited(Piece(text, c[0] + 1, c[1]), MaxFileName);
    state.fileSize =
        static_cast<float>(LeadingNumber(Piece(text, c[1] + 1, c.size() > 2 ? c[2] : text.size())));
    return true;
}

std::string FolderOf(std::string_view path)
{
    std::size_t start = path.size() >= 2 && path[1] == ':' ? 2 : 0;
    const std::size_t last = path.find_last_of("/\\");
    // The second test is for a slash ahead of the colon, as in "/:x", where the length below would
    // wrap around.
    if (last == std::string_view::npos || last < start)
        return {};
    return std::string(path.substr(start, last + 1 - start));
}

std::vector<ModuleEntry> ParseModules(std::string_view text)
{
    std::vector<ModuleEntry> modules;
    // The stated count is an upper limit: if the text holds fewer modules, fewer come back.
    const int count = CountBefore(text, ", Module =");
    if (count <= 0)
        return modules;
    for (std::string_view seg : Segments(text, ", Module =", count))
    {
        const std::size_t e = seg.find('=');
        if (e == std::string_view::npos)
            continue;
        const auto c = Commas(seg, e + 1, 3);
        // Only this module is dropped; those after it are still read.
        if (c.size() < 2)
            continue; // too short for id, name and version
        ModuleEntry m;
        m.id = LeadingInt(Piece(seg, e + 1, c[0]));
        m.name = std::string(Piece(seg, c[0] + 1, c[1]));
        // "7,Nav,2.29,x" after the equals sign gives id 7, name "Nav" and version 2.29; the rest
        // is ignored.
        m.version = LeadingNumber(Piece(seg, c[1] + 1, c.size() > 2 ? c[2] : seg.size()));
        modules.push_back(std::move(m));
    }
    return modules;
}

int KindOfName(std::string_view name)
{
    int kind = KindNone;
    auto has = [&](std::string_view s) { return name.find(s) != std::string_view::npos; };
    // The first match wins and case counts. The multibeam numbers may stand anywhere in the name,
    // but "SBP 71" is still KindSbp because that test comes first.
    if (has("SBP"))
        kind = KindSbp;
    else if (has("SSSLF"))
        kind = KindSssLf;
    else if (has("SSSHF"))
        kind = KindSssHf;
    else if (has("Kestro") || has(MultibeamPrefixes[0]) || has(MultibeamPrefixes[1]))
        kind = KindMultibeam;
    // Tested last and outside the chain so that it overrides the others: "SBP Blue" is a vehicle.
    if (has(" Blue"))
        kind = KindVehicle;
    return kind;
}

std::vector<RunListEntry> ParseRunList(std::string_view text)
{
    std::vector<RunListEntry> entries;
    const int count = std::min(CountBefore(text, ", Sensor ="), MaxRunListModules);
    if (count <= 0)
        return entries;
    for (std::string_view seg : Segments(text, ", Sensor =", count))
    {
        const std::size_t e = seg.find('=');
        if (e == std::string_view::npos)
            continue;
        // Stopping at six commas leaves any later ones inside the name.
        auto p = Commas(seg, e + 1, 6);
        if (p.size() < 5)
            continue; // the six numbers are not all there
        // Six numbers and no name: the next module's separator took the comma before the name.
        if (p.size() == 5)
            p.push_back(seg.size());
        int f[6];
        f[0] = LeadingInt(Piece(seg, e + 1, p[0]));
        for (int k = 1; k < 6; ++k)
            f[k] = LeadingInt(Piece(seg, p[k - 1] + 1, p[k]));
        const std::string_view name = Piece(seg, p[5] + 1, seg.size());
        // The text's order is not the order of the struct's fields, so each is set by name.
        // "2,0,1,5001,0,20,SBP" gives index 2, port 5001 and subsystemId 20. Health stays -1 until
        // a health report fills it.
        RunListEntry r;
        r.index = f[0];
        r.second = f[1];
        r.third = f[2];
        r.port = f[3];
        r.fifth = f[4];
        r.subsystemId = f[5];
        r.name = std::string(name);
        r.kind = KindOfName(name);
        entries.push_back(std::move(r));
    }
    return entries;
}

std::vector<HealthPair> ParseHealth(std::string_view text)
{
    std::vector<HealthPair> pairs;
    const std::size_t colon = text.find(": ");
    const std::size_t comma = text.find(',');
    if (colon == std::string_view::npos || comma == std::string_view::npos ||
        LeadingInt(Piece(text, colon + 2, comma)) == 0)
        return pairs;
    const auto c = Commas(text, 0, MaxListCommas);
    // The number before the first comma only has to be nonzero; the commas decide how many pairs
    // there are. "H: 2,10,1,11,0" has four and gives (10,1) and (11,0). An id without a status is
    // dropped, and 15 commas allow at most seven pairs.
    const std::size_t n = c.size() / 2;
    for (std::size_t k = 0; k < n; ++k)
    {
        const std::size_t end = 2 * k + 2 < c.size() ? c[2 * k + 2] : text.size();
        pairs.push_back({LeadingInt(Piece(text, c[2 * k] + 1, c[2 * k + 1])),
                         LeadingInt(Piece(text, c[2 * k + 1] + 1, end))});
    }
    return pairs;
}

std::vector<std::string> ParsePulseFiles(std::string_view text)
{
    std::vector<std::string> files;
    const std::size_t colon = text.find(':');
    const std::size_t comma = text.find(',');
    if (colon == std::string_view::npos || comma == std::string_view::npos)
        return files;
    // As in ParseHealth, the number is only tested for zero and does not limit the list.
    if (LeadingInt(Piece(text, colon + 1, comma)) == 0)
        return files;
    const auto c = Commas(text, 0, MaxListCommas);
    for (std::size_t j = 0; j < c.size(); ++j)
    {
        const std::size_t end = j + 1 < c.size() ? c[j + 1] : text.size();
        std::string_view item = Piece(text, c[j] + 1, end);
        // Other items are passed over: "P: 2,a.spf,note,b.spf" gives a.spf and b.spf. The match is
        // case-sensitive.
        if (item.find(".spf") != std::string_view::npos)
            files.emplace_back(item);
    }
    return files;
}
} // namespace report
