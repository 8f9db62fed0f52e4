/*
 * Converts a sonar recording to an XTF file by reading it twice. The first pass gathers the
 * navigation fixes, each channel's lowest exponent and first sample count, and the ping totals;
 * the second interpolates a fix for each ping and writes it. Both passes go through one reader,
 * which stops at the first record the file cannot deliver and fingerprints what it met, so the
 * passes can be compared. The output grows under a temporary name and takes its real name only
 * once closed without error. Damage, or a change between the passes, is reported in the result,
 * but the pings found are still kept.
 */
#include "plcsim/SqvToXtf.h"

#include "netutils/QvFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace sqv2xtf
{
namespace
{
constexpr double Pi = 3.14159265358979323846;
constexpr double Degrees = 180.0 / Pi;
// Metres per second to knots: a knot is 1852 metres in 3600 seconds, so 1 m/s gives about 1.944.
constexpr double Knots = 3600.0 / 1852.0;

bool Leap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Days from 1970-01-01 in the Gregorian calendar. Years are counted from March, so a leap day
// comes last in its year and shifts no other month. For 1970-01-01, y becomes 1969, era 4, yoe
// 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 = 0.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    // Integer division truncates towards zero; taking 399 off a negative year first makes it round
    // down, which keeps yoe within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

// Into [-pi, pi).
double Wrap(double a)
{
    // fmod keeps the sign of its first argument, hence the correction below. For 3/2 pi it leaves
    // 1/2 pi, and the result is -1/2 pi.
    a = std::fmod(a + Pi, 2.0 * Pi);
    if (a < 0.0)
        a += 2.0 * Pi;
    return a - Pi;
}

double Lerp(double a, double b, double f)
{
    return a + (b - a) * f;
}

// Goes the short way round the circle. Halfway from 179 to -179 degrees, the difference of -358
// wraps to 2 and the result is 180, not 0. The result itself may lie outside [-pi, pi), so ToXtf
// normalises it.
double LerpAngle(double a, double b, double f)
{
    return a + Wrap(b - a) * f;
}

// A single NaN or infinity in a fix would spread through the interpolation into the pings around
// it, so Survey turns such a fix away.
bool Finite(const QvNavigation& n)
{
    for (double v : {n.latitude, n.longitude, double(n.speed), n.depth, n.altitude, double(n.roll),
                     double(n.pitch), double(n.yaw)})
        if (!std::isfinite(v))
            return false;
    return true;
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Errno()
{
    return std::strerror(errno);
}

// Where and why a pass over the recording ended, and what it went through: its records and a fingerprint
// of them (each one's place and CRC), so that a second pass can tell whether it met the same recording.
struct ReadEnd
{
    // These defaults are also the answer for a recording that could not be opened: ReadAll then
    // returns them unchanged, and Run takes an I/O error with no records for an unreadable input.
    CQvFile::Stop stop = CQvFile::Stop::IoError;
    QvCheck check = QvCheck::Ok;
    int64_t offset = -1;
    uint64_t records = 0;
    uint64_t fingerprint = 0;
};

// One pass over the sound records of the recording, each with the bytes gone through; at most limit of
// them.
template <typename Each>
ReadEnd ReadAll(const std::string& path, std::vector<unsigned char>& buffer, uint64_t limit, Each each)
{
    // Returns why the reading ended as well as what it saw. The buffer is lent by the caller and
    // overwritten by each record, so the callback must use its payload before returning.
    ReadEnd end;
    CQvFile file;
    if (!file.Open(path.c_str(), QV_FILE_READ))
        return end;
    const unsigned long max = static_cast<unsigned long>(buffer.size());
    const bool flag = false;
    CQvProtocol decoder;
    // The limit is tested before reading, so the second pass never touches a record beyond those
    // the first one counted.
    while (end.records < limit)
    {
        unsigned long size = 0;
        if (!file.Read(buffer.data(), size, max, flag, nullptr))
            break;
        tagRECORDHEADERQVVERSION4* header = nullptr;
        unsigned char* payload = nullptr;
        unsigned long length = 0;
        // A record that does not decode as sound data is passed over: it counts neither towards
        // the limit nor in the fingerprint, in both passes alike.
        if (!decoder.DecodeRecord(buffer.data(), size, flag, header, payload, length) || !header || !payload)
            continue;
        const uint64_t offset = uint64_t(file.Offset());
        ++end.records;
        // The shift binds tighter than the xor, so the low 32 bits of the offset fill the upper
        // half and the CRC, which follows the payload, the lower half. Multiplying after each
        // record makes the order of the records matter too.
        end.fingerprint = (end.fingerprint ^ (offset << 32 ^ QvGetU32(payload + length))) * 0x100000001B3ull;
        each(*header, payload, size_t(length), offset);
    }
    end.stop = file.StopReason();
    end.check = file.StopCheck();
    end.offset = file.StopOffset();
    return end;
}

// The samples of one sonar's pings as the XTF takes them, kept between pings.
struct SonarState
{
    // Negative means no ping yet; real times are never negative, as UnixSeconds refuses years
    // before 1970.
    double lastPing = -1.0;
    // Serves both as the XTF ping number, which starts at 1, and as the count of pings that Run
    // reports.
    uint32_t pings = 0;

    // The time since the sonar's previous ping, or the fallback for the first ping and when time
    // has not moved on. Pings at 100.0, 100.2 and 100.2 give the fallback, 0.2 and the fallback.
    // It remembers now, so it must be called just once for each ping.
    double SecondsPerPing(double now, double fallback)
    {
        const double period = lastPing >= 0.0 && now > lastPing ? now - lastPing : fallback;
        lastPing = now;
        return period;
    }
};

// One conversion, for a single call of Run: the counts, exponents, fixes and ping numbers build up
// in the members and are not reset.
class CConversion
{
public:
    CConversion(const std::string& input, const std::string& output, const Options& options)
        : m_input(input), m_output(output), m_options(options), m_buffer(QV_MAX_RECORD)
    {
    }

    Result Run();

private:
    // Keeps the counts gathered so far, so a failed result still tells how far the conversion got.
    Result Fail(Outcome outcome, std::string message)
    {
        m_result.outcome = outcome;
        m_result.message = std::move(message);
        return m_result;
    }
    // The recording is read twice, so the whole is twice its size: the first pass reports up to
    // m_size, the second from there to 2 * m_size.
    void Progress(uint64_t done)
    {
        if (m_options.progress)
            m_options.progress(done, 2 * m_size);
    }
    // Fills time even when it returns false; only a true result makes time and seconds fit for
    // use.
    bool TimeOf(const tagRECORDHEADERQVVERSION4& header, QvTime& time, double& seconds)
    {
        time = QvTime{header.time.year, header.time.day, header.time.seconds, header.time.hours,
                      header.time.minutes};
        return UnixSeconds(time, seconds);
    }
    void Survey(const tagRECORDHEADERQVVERSION4& header, const unsigned char* p, size_t n);
    void Write(const tagRECORDHEADERQVVERSION4& header, const unsigned char* p, size_t n);
    void SideScan(const QvTime& time, double seconds, uint32_t device, const QvSideScanView& ping);
    void SubBottomPing(const QvTime& time, double seconds, const QvSubBottomView& ping);
    // The minimum is final only after the first pass, which is why Factor and Weight belong to the
    // second.
    void NoteExponent(Channel channel, int16_t exponent)
    {
        m_lowestExponent[channel] = std::min<int>(m_lowestExponent[channel], exponent);
    }
    // With scaling asked for, every ping of a channel is brought to the channel's lowest exponent, as the
    // console's EdgeTech scaling shows it; otherwise the samples stay as recorded.
    double Factor(Channel channel, int16_t exponent) const
    {
        // The lowest exponent is not above the ping's own, so the factor is at most 1 and scaling
        // cannot enlarge a sample. With a lowest exponent of 2 and a ping at 5 it is 2^-3, and a
        // sample of 800 becomes 100.
        return m_options.scale ? std::ldexp(1.0, m_lowestExponent[channel] - exponent) : 1.0;
    }
    int16_t Weight(Channel channel, int16_t exponent) const
    {
        // Must go with Factor: samples brought to the lowest exponent have to be labelled with
        // that exponent, untouched ones with their own.
        return m_options.scale ? int16_t(m_lowestExponent[channel]) : exponent;
    }
    std::string TempPath() const;
    bool Place(const std::string& temp);

    std::string m_input, m_output;
    Options m_options;
    Result m_result;
    std::vector<unsigned char> m_buffer;
    // The size when Run began; used for progress only, so a file that grows meanwhile does not
    // disturb the conversion.
    uint64_t m_size = 0;
    CNavigationTrack m_track;
    CXtfWriter m_writer;
    // Once set it stays set: the second pass writes no further pings and Run removes the temporary
    // file.
    bool m_writeFailed = false;
    // Samples in the first ping of each channel. The XTF file header states them and is written
    // before any ping, so they have to come from the first pass.
    uint32_t m_firstCounts[ChannelCount]{};
    // Each channel needs its entry here: one left out would start at 0 and hold the minimum down.
    int m_lowestExponent[ChannelCount] = {INT16_MAX, INT16_MAX, INT16_MAX, INT16_MAX, INT16_MAX};
    SonarState m_hf, m_lf, m_sbp;
    // Reused from ping to ping to save allocations. The channel descriptions given to the writer
    // point into them, so they must not be resized before WritePing returns.
    std::vector<uint16_t> m_port, m_starboard, m_envelope;
};

// The first pass: counts and collects, writes nothing. Pings with a bad time or layout count as
// unreadable, by the same tests that make Write leave them out.
void CConversion::Survey(const tagRECORDHEADERQVVERSION4& header, const unsigned char* p, size_t n)
{
    QvTime time;
    double seconds = 0.0;
    const bool timed = TimeOf(header, time, seconds);
    switch (header.recordType)
    {
    case QvType::SideScan:
    {
        QvSideScanView ping;
        // Side-scan records of other devices are not converted, so they are dropped before they
        // could count as unreadable.
        if (header.device != QvDevice::SssHf && header.device != QvDevice::SssLf)
            return;
        if (!timed || !QvSideScanView::Parse(p, n, ping))
        {
            ++m_result.unreadable;
            return;
        }
        const bool hf = header.device == QvDevice::SssHf;
        ++(hf ? m_result.hfPings : m_result.lfPings);
        NoteExponent(hf ? HfPort : LfPort, ping.portExponent);
        NoteExponent(hf ? HfStarboard : LfStarboard, ping.starboardExponent);
        uint32_t& first = m_firstCounts[hf ? HfPort : LfPort];
        // Zero stands for not yet known. Both sides are taken from the same ping, and a ping
        // without port samples leaves the choice to the next one.
        if (!first)
        {
            first = ping.portCount;
            m_firstCounts[hf ? HfStarboard : LfStarboard] = ping.starboardCount;
        }
        break;
    }
    case QvType::SubBottom:
    {
        QvSubBottomView ping;
        if (!timed || !QvSubBottomView::Parse(p, n, ping))
        {
            ++m_result.unreadable;
            return;
        }
        ++m_result.subBottomPings;
        NoteExponent(SubBottom, ping.exponent);
        if (!m_firstCounts[SubBottom])
            m_firstCounts[SubBottom] = ping.count;
        break;
    }
    case QvType::Navigation:
    {
        QvNavigation nav;
        double at = 0.0;
        // A fix is placed by the stamp in its own payload rather than by the record header's time,
        // so an unusable header time does not cost the fix.
        if (!QvNavigation::Parse(p, n, nav) || !UnixSeconds(nav.stamp, at) || !Finite(nav))
        {
            ++m_result.unreadable;
            return;
        }
        // Other subtypes are left out without counting as unreadable.
        if (nav.subtype != 0)
            return;
        m_track.Add({at, nav.latitude, nav.longitude, nav.speed, nav.depth, nav.altitude, nav.roll, nav.pitch,
                     nav.yaw});
        ++m_result.fixes;
        break;
    }
    default:
        break;
    }
}

// The second pass: writes the pings and ignores navigation, which the track already holds. What
// fails here is skipped silently, since Survey has counted it.
void CConversion::Write(const tagRECORDHEADERQVVERSION4& header, const unsigned char* p, size_t n)
{
    QvTime time;
    double seconds = 0.0;
    if (!TimeOf(header, time, seconds))
        return;
    if (header.recordType == QvType::SideScan)
    {
        QvSideScanView ping;
        if (QvSideScanView::Parse(p, n, ping))
            SideScan(time, seconds, header.device, ping);
    }
    else if (header.recordType == QvType::SubBottom)
    {
        QvSubBottomView ping;
        if (QvSubBottomView::Parse(p, n, ping))
            SubBottomPing(time, seconds, ping);
    }
}

void CConversion::SideScan(const QvTime& time, double seconds, uint32_t device, const QvSideScanView& ping)
{
    const bool hf = device == QvDevice::SssHf;
    if (!hf && device != QvDevice::SssLf)
        return;
    SonarState& sonar = hf ? m_hf : m_lf;
    const Channel port = hf ? HfPort : LfPort;
    const Channel starboard = hf ? HfStarboard : LfStarboard;
    // Port is stored far range first, as side-scan programs draw it from the left edge to the nadir.
    const double portFactor = Factor(port, ping.portExponent);
    m_port.resize(ping.portCount);
    // The index runs backwards: of 4 samples, place 0 takes sample 3 and place 3 takes sample 0.
    // Starboard below keeps its order.
    for (uint32_t i = 0; i < ping.portCount; ++i)
        m_port[i] = uint16_t(std::trunc(ping.Port(ping.portCount - 1 - i) * portFactor));
    const double starboardFactor = Factor(starboard, ping.starboardExponent);
    m_starboard.resize(ping.starboardCount);
    for (uint32_t i = 0; i < ping.starboardCount; ++i)
        m_starboard[i] = uint16_t(std::trunc(ping.Starboard(i) * starboardFactor));

    const double portInterval = ping.portIntervalNs * 1e-9;
    const double starboardInterval = ping.starboardIntervalNs * 1e-9;
    // Called once for both sides, since it moves the sonar's last ping on. The fallback is the
    // longer side's recording time: 4000 samples 50000 ns apart make 0.2 s.
    const double period = sonar.SecondsPerPing(
        seconds, std::max(portInterval * ping.portCount, starboardInterval * ping.starboardCount));
    const float frequency = hf ? HfFrequency : LfFrequency;
    const XtfChannelSamples channels[2] = {
        {port, m_port.data(), ping.portCount, portInterval, period, Weight(port, ping.portExponent),
         frequency},
        {starboard, m_starboard.data(), ping.starboardCount, starboardInterval, period,
         Weight(starboard, ping.starboardExponent), frequency},
    };
    // Without a single fix in the recording the ping is still written, with default navigation.
    NavFix fix;
    const XtfPingNavigation nav = m_track.At(seconds, fix) ? ToXtf(fix) : XtfPingNavigation{};
    if (!m_writer.WritePing(PingTime(time), nav, ++sonar.pings, channels, 2))
        m_writeFailed = true;
}

void CConversion::SubBottomPing(const QvTime& time, double seconds, const QvSubBottomView& ping)
{
    // The envelope of the complex samples: what a sub-bottom program draws.
    const double factor = Factor(SubBottom, ping.exponent);
    m_envelope.resize(ping.count);
    for (uint32_t k = 0; k < ping.count; ++k)
    {
        const double re = std::trunc(ping.Re(k) * factor);
        const double im = std::trunc(ping.Im(k) * factor);
        // The magnitude of the complex sample, so 300 and -400 give 500. The cap comes before the
        // cast because converting a double beyond the range of uint16_t is undefined.
        m_envelope[k] = uint16_t(std::min(65535.0, std::floor(std::sqrt(re * re + im * im))));
    }
    const double interval = ping.intervalNs * 1e-9;
    const XtfChannelSamples channel{SubBottom,
                                    m_envelope.data(),
                                    ping.count,
                                    interval,
                                    m_sbp.SecondsPerPing(seconds, interval * ping.count),
                                    Weight(SubBottom, ping.exponent),
                                    SubBottomFrequency};
    NavFix fix;
    const XtfPingNavigation nav = m_track.At(seconds, fix) ? ToXtf(fix) : XtfPingNavigation{};
    if (!m_writer.WritePing(PingTime(time), nav, ++m_sbp.pings, &channel, 1))
        m_writeFailed = true;
}

// Picks a free name beside the output, in the same folder, so that Place can link or rename it
// without copying: first .partial, then .partial1 up to .partial99. lstat does not follow links,
// so a dangling link counts as taken.
std::string CConversion::TempPath() const
{
    for (int i = 0; i < 100; ++i)
    {
        std::string path = m_output + ".partial" + (i ? std::to_string(i) : std::string());
        struct stat st
        {
        };
        if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT)
            return path;
    }
    return m_output + ".partial";
}

// Gives the finished file its real name. On failure it sets outcome and message itself and leaves
// the temporary file for Run to remove.
bool CConversion::Place(const std::string& temp)
{
    if (m_options.overwrite)
    {
        // rename replaces an existing output in one step, so the old file stays whole until the
        // new one takes its name.
        if (std::rename(temp.c_str(), m_output.c_str()) == 0)
            return true;
        m_result.outcome = Outcome::OutputError;
        m_result.message = "cannot write " + m_output + ": " + Errno();
        return false;
    }
    // A link fails where a file has appeared meanwhile, which a rename would replace.
    if (::link(temp.c_str(), m_output.c_str()) == 0)
    {
        ::unlink(temp.c_str());
        return true;
    }
    if (errno == EEXIST)
    {
        m_result.outcome = Outcome::OutputExists;
        m_result.message = m_output + " exists (--force overwrites it)";
        return false;
    }
    struct stat st
    {
    };
    // Reached when linking failed for another reason, as on a file system without hard links.
    // rename would replace an existing file, so it is tried only if lstat finds nothing under the
    // name.
    if (::lstat(m_output.c_str(), &st) != 0 && std::rename(temp.c_str(), m_output.c_str()) == 0)
        return true;
    m_result.outcome = Outcome::OutputError;
    m_result.message = "cannot write " + m_output + ": " + Errno();
    return false;
}

// The checks come first, then the survey, the writing to a temporary file and the placing, and
// last the comparison of the two passes. Failures up to the placing leave no output from this run;
// those after it report damage but keep the file.
Result CConversion::Run()
{
    struct stat in
    {
    };
    if (::stat(m_input.c_str(), &in) != 0)
        return Fail(Outcome::InputError, "cannot read " + m_input + ": " + Errno());
    // The recording is opened and read twice from its start, which a pipe or a device does not
    // allow.
    if (!S_ISREG(in.st_mode))
        return Fail(Outcome::InputError, "cannot read " + m_input + ": not a file");
    m_size = uint64_t(in.st_size);
    struct stat out
    {
    };
    if (::stat(m_output.c_str(), &out) == 0)
    {
        // Same device and inode means the same file, even through a link or another spelling of
        // the path. This comes before the overwrite test so that overwriting cannot destroy the
        // recording.
        if (out.st_dev == in.st_dev && out.st_ino == in.st_ino)
            return Fail(Outcome::OutputError, m_output + " is the recording itself");
        if (!m_options.overwrite)
            return Fail(Outcome::OutputExists, m_output + " exists (--force overwrites it)");
        if (S_ISDIR(out.st_mode))
            return Fail(Outcome::OutputError, "cannot write " + m_output + ": it is a folder");
    }

    // First the navigation, so that every ping finds the fixes on both sides of its moment.
    const ReadEnd end =
        ReadAll(m_input, m_buffer, UINT64_MAX,
                [&](const tagRECORDHEADERQVVERSION4& h, const unsigned char* p, size_t n, uint64_t offset)
                {
                    Survey(h, p, n);
                    Progress(offset);
                });
    const uint64_t goodRecords = end.records;
    m_result.records = goodRecords;
    // A read error after some good records is treated as damage instead, and what came before it
    // is converted.
    if (end.stop == CQvFile::Stop::IoError && goodRecords == 0)
        return Fail(Outcome::InputError, "cannot read " + m_input + ": " + Errno());
    std::string damage;
    if (end.stop != CQvFile::Stop::End)
    {
        m_result.stopOffset = end.offset;
        const std::string why = end.stop == CQvFile::Stop::Truncated  ? "a truncated record"
                                : end.stop == CQvFile::Stop::TooLarge ? "a record too large"
                                : end.stop == CQvFile::Stop::IoError
                                    ? "a read error"
                                    : std::string("a damaged record (") + QvCheckText(end.check) + ")";
        damage = "the recording stops at byte " + std::to_string(end.offset) + ", " + why + ", after " +
                 std::to_string(goodRecords) + " good records";
    }
    // A recording with only sub-bottom pings ends here too. No temporary file exists yet, so there
    // is nothing to remove.
    if (m_result.hfPings + m_result.lfPings == 0)
        return Fail(Outcome::NoSideScan, "no side-scan pings in " + m_input +
                                             (damage.empty() ? "" : ": " + damage) + "; nothing written");

    const std::string temp = TempPath();
    if (!m_writer.Open(temp, false))
        return Fail(Outcome::OutputError, "cannot write " + m_output + ": " + Errno());
    // All five channels are declared, even those without pings, whose sample count is then 0.
    std::vector<XtfChannelInfo> channels = {
        {1, "HF PORT", m_firstCounts[HfPort], HfFrequency},
        {2, "HF STARBOARD", m_firstCounts[HfStarboard], HfFrequency},
        {1, "LF PORT", m_firstCounts[LfPort], LfFrequency},
        {2, "LF STARBOARD", m_firstCounts[LfStarboard], LfFrequency},
        {0, "SUB-BOTTOM", m_firstCounts[SubBottom], SubBottomFrequency},
    };
    if (!m_writer.WriteFileHeader(channels, BaseName(m_output), "from " + BaseName(m_input)))
        m_writeFailed = true;
    // To the same record as the first time, should the file have grown meanwhile.
    const ReadEnd again =
        ReadAll(m_input, m_buffer, goodRecords,
                [&](const tagRECORDHEADERQVVERSION4& h, const unsigned char* p, size_t n, uint64_t offset)
                {
                    if (m_writeFailed)
                        return;
                    Write(h, p, n);
                    Progress(m_size + offset);
                });
    // Closed before the failure test, whatever happened earlier, because a write error may show
    // only on closing and the file must not be placed then.
    const bool closed = m_writer.Close();
    if (m_writeFailed || !closed)
    {
        ::unlink(temp.c_str());
        return Fail(Outcome::OutputError, "cannot write " + m_output + ": " + m_writer.Error());
    }
    if (!Place(temp))
    {
        ::unlink(temp.c_str());
        return m_result;
    }
    Progress(2 * m_size);

    // What the output holds is what the second reading found; a recording that was cut, still being
    // copied or replaced between the readings gives other pings than the first reading counted.
    const uint64_t surveyed = m_result.hfPings + m_result.lfPings + m_result.subBottomPings;
    m_result.hfPings = m_hf.pings;
    m_result.lfPings = m_lf.pings;
    m_result.subBottomPings = m_sbp.pings;
    const uint64_t written = m_result.hfPings + m_result.lfPings + m_result.subBottomPings;
    // The fingerprint catches other records in equal number, and the ping totals catch a
    // difference in what was parsed from them.
    if (again.records != goodRecords || again.fingerprint != end.fingerprint || written != surveyed)
    {
        // An offset is given only if the second reading ended early; otherwise -1 replaces even
        // the one noted by the first reading.
        m_result.stopOffset = again.records < goodRecords ? again.offset : -1;
        return Fail(Outcome::DamagedInput,
                    (damage.empty() ? "" : damage + "; ") +
                        "the recording changed while it was read (cut, or still being written?): the second "
                        "reading found " +
                        std::to_string(again.records) + " of the first reading's " +
                        std::to_string(goodRecords) + " records and " + std::to_string(written) + " of its " +
                        std::to_string(surveyed) + " pings; the pings it found are written");
    }
    // Only one outcome is returned, so a change between the readings goes first, then damage, then
    // unreadable records.
    if (!damage.empty())
        return Fail(Outcome::DamagedInput, damage + "; the pings before it are written");
    if (m_result.unreadable)
        return Fail(Outcome::DamagedInput,
                    std::to_string(m_result.unreadable) +
                        " records whose contents do not hold their layout were left out");
    return m_result;
}
} // namespace

// Seconds since 1970 from a year, a day of the year and a time of day; day 2 of 1970 at 01:00
// gives 90000. Seconds up to just under 61 allow for a leap second, and the negated range test
// also refuses NaN. On false the output is left as it was.
bool UnixSeconds(const QvTime& t, double& seconds)
{
    if (t.year < 1970 || t.year > 9999 || t.day < 1 || t.day > (Leap(t.year) ? 366 : 365) || t.hours > 23 ||
        t.minutes > 59 || !(t.seconds >= 0.0f && t.seconds < 61.0f))
        return false;
    const int64_t days = DaysFromCivil(t.year, 1, 1) + t.day - 1;
    seconds = double(days) * 86400.0 + t.hours * 3600.0 + t.minutes * 60.0 + double(t.seconds);
    return true;
}

// Expects a time that UnixSeconds has accepted, as Write ensures; the day of the year is not
// checked again here.
XtfPingTime PingTime(const QvTime& t)
{
    static constexpr uint8_t Lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    XtfPingTime x;
    x.year = t.year;
    x.dayOfYear = t.day;
    unsigned day = t.day;
    unsigned month = 0;
    // Takes off whole months until the day fits. Day 60 leaves 29 after January: 29 February in a
    // leap year, otherwise 1 March. The loop stops at December, which takes whatever is left.
    for (; month < 11; ++month)
    {
        const unsigned length = Lengths[month] + (month == 1 && Leap(t.year) ? 1 : 0);
        if (day <= length)
            break;
        day -= length;
    }
    x.month = uint8_t(month + 1);
    x.day = uint8_t(day);
    x.hour = t.hours;
    x.minute = t.minutes;
    // A leap second such as 60.5 is held at 59.999 and so written as 59 seconds and 99 hundredths,
    // which keeps the second field below 60.
    const double s = std::clamp(double(t.seconds), 0.0, 59.999);
    x.second = uint8_t(std::floor(s));
    x.hundredths = uint8_t(std::min(99.0, std::floor((s - std::floor(s)) * 100.0)));
    return x;
}

// Keeps the fixes sorted by time, which the binary search in At relies on. Of fixes with equal
// times, the later arrival goes behind.
void CNavigationTrack::Add(const NavFix& fix)
{
    // Records come nearly in time order; one out of place goes where it belongs.
    if (m_fixes.empty() || fix.time >= m_fixes.back().time)
        m_fixes.push_back(fix);
    else
        m_fixes.insert(std::upper_bound(m_fixes.begin(), m_fixes.end(), fix,
                                        [](const NavFix& a, const NavFix& b) { return a.time < b.time; }),
                       fix);
}

// The position at a moment, interpolated between the fixes around it. Before the first or after
// the last fix that fix is held, however far off the moment is; false only when there are no
// fixes.
bool CNavigationTrack::At(double time, NavFix& fix) const
{
    if (m_fixes.empty())
        return false;
    const auto after = std::lower_bound(m_fixes.begin(), m_fixes.end(), time,
                                        [](const NavFix& a, double t) { return a.time < t; });
    if (after == m_fixes.begin())
        fix = m_fixes.front();
    else if (after == m_fixes.end())
        fix = m_fixes.back();
    else
    {
        const NavFix& a = *(after - 1);
        const NavFix& b = *after;
        // Here a.time < time <= b.time, so f lies above 0 and reaches 1 on b itself: with fixes at
        // 10 and 12, time 10.5 gives 0.25.
        const double f = b.time > a.time ? (time - a.time) / (b.time - a.time) : 0.0;
        fix.latitude = Lerp(a.latitude, b.latitude, f);
        fix.longitude = LerpAngle(a.longitude, b.longitude, f);
        fix.speed = Lerp(a.speed, b.speed, f);
        fix.depth = Lerp(a.depth, b.depth, f);
        fix.altitude = Lerp(a.altitude, b.altitude, f);
        fix.roll = LerpAngle(a.roll, b.roll, f);
        fix.pitch = LerpAngle(a.pitch, b.pitch, f);
        fix.yaw = LerpAngle(a.yaw, b.yaw, f);
    }
    // A held fix also gets the moment asked for, not its own time.
    fix.time = time;
    return true;
}

// Turns radians into degrees and metres per second into knots; depth and altitude pass unchanged.
XtfPingNavigation ToXtf(const NavFix& fix)
{
    XtfPingNavigation x;
    x.valid = true;
    x.latitude = fix.latitude * Degrees;
    x.longitude = Wrap(fix.longitude) * Degrees;
    x.speed = float(fix.speed * Knots);
    // Brings the yaw into 0 to 360 degrees: -pi/2 gives -90, then 270.
    double heading = std::fmod(fix.yaw * Degrees, 360.0);
    if (heading < 0.0)
        heading += 360.0;
    // A heading just below 360 must not round up to it.
    x.heading = std::min(float(heading), std::nextafter(360.0f, 0.0f));
    x.pitch = float(Wrap(fix.pitch) * Degrees);
    x.roll = float(Wrap(fix.roll) * Degrees);
    x.depth = float(fix.depth);
    x.altitude = float(fix.altitude);
    return x;
}

// Builds a new CConversion for each call, so nothing carries over from one recording to the next.
Result Convert(const std::string& input, const std::string& output, const Options& options)
{
    return CConversion(input, output, options).Run();
}
} // namespace sqv2xtf
