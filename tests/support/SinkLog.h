// A consumer of every record kind that writes each delivery down as one line of text with every value
// it carries, so that what two sources delivered can be compared line for line.
#pragma once

#include "intake/RecordSinks.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <vector>

// Turns each delivery from the record sinks into text, in the order the deliveries arrive. The
// object is subscribed from construction to destruction, and each handler formats its record
// through the shared helpers and appends one entry to the common list. Navigation fixes and
// side-scan pings are also kept as structures, for checks on the numbers themselves. Each entry
// starts with its kind and an opening bracket, which is what the filter by kind matches on.
class CSinkLog : public ISideScanSink,
                 public ISubBottomSink,
                 public INavigationSink,
                 public IMultibeamSettingsSink,
                 public IBeamGeometrySink,
                 public IBathymetrySink,
                 public IWaterColumnSink
{
public:
    explicit CSinkLog(CRecordSinks& sinks) : m_sinks(sinks) { m_sinks.SubscribeAll(this); }
    // The sinks were given this object's address, so it has to be withdrawn before the object goes
    // away.
    ~CSinkLog() override { m_sinks.UnsubscribeAll(this); }
    // A copy would never have been subscribed, yet its destructor would unsubscribe.
    CSinkLog(const CSinkLog&) = delete;
    CSinkLog& operator=(const CSinkLog&) = delete;

    QStringList lines;
    std::vector<QvNavigation> fixes;
    std::vector<SonarPing> pings;

    // Only the lines of one kind: "SideScan", "Navigation", ...
    QStringList Of(const QString& kind) const { return lines.filter(QRegularExpression("^" + kind + "\\(")); }

    static QString Time(const QvTime& t)
    {
        // Nine significant digits tell any two different floats apart. Nothing is padded: five
        // past seven reads 7:5.
        return QStringLiteral("%1-%2 %3:%4:%5")
            .arg(t.year)
            .arg(t.day)
            .arg(t.hours)
            .arg(t.minutes)
            .arg(double(t.seconds), 0, 'g', 9);
    }
    static QString Bytes(const unsigned char* b, int n)
    {
        QStringList v;
        // Each byte is written as a decimal number, not a character: 0 and 255 give "0 255". A
        // count of zero gives an empty string.
        for (int i = 0; i < n; ++i)
            v << QString::number(b[i]);
        return v.join(' ');
    }
    static QString Floats(const float* f, uint32_t n)
    {
        QStringList v;
        for (uint32_t i = 0; i < n; ++i)
            v << QString::number(double(f[i]), 'g', 9);
        return v.join(' ');
    }

    void OnSideScan(const SideScanLine& l) override
    {
        const SonarPing& p = l.ping;
        pings.push_back(p);
        // Each arg call fills the lowest placeholders still left, so the calls must follow the
        // numbering: the sonar takes %1, then the two strings together take %2 and %3.
        lines << QStringLiteral("SideScan(%1; %2; %3 #%4; %5/%6 samples, %7/%8 ns, %9 m)")
                     .arg(l.sonar)
                     .arg(Bytes(l.samples, l.count), Time(p.time))
                     .arg(p.number)
                     .arg(p.portSamples)
                     .arg(p.starboardSamples)
                     .arg(p.portIntervalNs)
                     .arg(p.starboardIntervalNs)
                     .arg(p.rangeMetres);
    }
    void OnSubBottom(const SubBottomLine& l) override
    {
        lines << QStringLiteral("SubBottom(%1; %2; %3 ns)")
                     .arg(Bytes(l.samples, l.count), Time(l.time))
                     .arg(l.intervalNs);
    }
    void OnNavigation(const QvNavigation& n) override
    {
        fixes.push_back(n);
        // Doubles need 17 significant digits to be told apart without loss, where floats need
        // nine.
        const auto g = [](double v) { return QString::number(v, 'g', 17); };
        lines << QStringLiteral(
                     "Navigation(%1; %2 %3; %4 m/s; %5 m, %6 m; %7 %8 %9; rates %10 %11 %12 %13 %14 %15)")
                     .arg(Time(n.stamp), g(n.latitude), g(n.longitude), g(n.speed), g(n.depth), g(n.altitude),
                          g(n.roll), g(n.pitch), g(n.yaw))
                     .arg(g(n.northingRate), g(n.eastingRate), g(n.depthRate), g(n.rollRate), g(n.pitchRate),
                          g(n.yawRate));
    }
    void OnMultibeamSettings(const QvSonarSettings& s) override
    {
        lines << QStringLiteral("MultibeamSettings(%1 m, %2 m/s)")
                     .arg(double(s.displayRange), 0, 'g', 9)
                     .arg(double(s.soundSpeed), 0, 'g', 9);
    }
    void OnBeamSpacing(double degrees) override
    {
        lines << QStringLiteral("BeamSpacing(%1)").arg(degrees, 0, 'g', 17);
    }
    void OnBeamGeometry(const BeamGeometry& g) override
    {
        lines << QStringLiteral("Geometry(%1; %2; %3)")
                     .arg(Time(g.time), Floats(g.along, g.count), Floats(g.across, g.count));
    }
    void OnBathymetry(const MultibeamPing& p) override
    {
        lines << QStringLiteral("Bathymetry(%1 #%2; %3)")
                     .arg(Time(p.time))
                     .arg(p.number)
                     .arg(Floats(p.times, p.count));
    }
    void OnWaterColumn(const WaterColumn& w) override
    {
        // The data is read as beams times samples bytes: 2 x 3 writes six numbers.
        lines << QStringLiteral("WaterColumn(%1; %2 x %3; %4)")
                     .arg(Time(w.time))
                     .arg(w.beams)
                     .arg(w.samples)
                     .arg(Bytes(w.data, int(w.beams * w.samples)));
    }

private:
    // Used again by the destructor, so the sinks must outlive this log.
    CRecordSinks& m_sinks;
};
