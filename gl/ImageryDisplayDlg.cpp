/*
 * Feeds the wedge display, which fills the client area, from four kinds of sonar record. The sound
 * speed is kept here because a ping brings only travel times: a ping is passed on with the speed
 * of the last settings record before it. Beam angles are converted and narrowed to the beams in
 * use first, while water-column images go through unchanged.
 */
#include "gl/ImageryDisplayDlg.h"

#include "displays/WindowPlace.h"
#include "gl/WedgeDisplay.h"
#include "platform/MoveResizeWatcher.h"

#include <QApplication>
#include <QResizeEvent>
#include <algorithm>

CImageryDisplayDlg::CImageryDisplayDlg(TSettingsSection<ImagerySettings>& settings, QWidget* parent)
    : CDisplayWindow(9, parent), m_settings(settings)
{
    setWindowTitle(QStringLiteral("Imagery Display"));
    setWindowIcon(QApplication::windowIcon());
    setSizeGripEnabled(false);
    setMinimumSize(MinimumWidth, MinimumHeight);
    resize(460, 400);

    // The place is taken whether or not the file could be read: the record in memory then holds it.
    windowplace::Restore(*this, m_settings.Get().rect);

    m_wedge = new CWedgeDisplay(this);
    m_wedge->setObjectName(QString::number(WedgeControlId));
    m_wedge->setGeometry(rect());
    CWedgeModel& model = m_wedge->Model();
    model.SetBottomPointsOn(true);
    model.SetBeamOrderReversed(true);
    model.SetGridOn(true);
    m_wedge->SetPalette(0, 0, 0);
    m_watcher = new CMoveResizeWatcher(this, [this] { OnMoveResizeEnd(); });
    m_initialised = true;
}

CImageryDisplayDlg::~CImageryDisplayDlg() = default;

void CImageryDisplayDlg::resizeEvent(QResizeEvent* event)
{
    // m_wedge is null until the constructor has made it, so a resize that comes earlier must not
    // reach it.
    if (m_initialised)
        m_wedge->setGeometry(rect());
    CDisplayWindow::resizeEvent(event);
}

void CImageryDisplayDlg::OnMultibeamSettings(const QvSonarSettings& settings)
{
    // Kept for OnBathymetry; pings already passed on are not worked out again.
    m_soundSpeed = double(settings.soundSpeed);
    SetDisplayRange(double(settings.displayRange));
}

// For eight angles 0, 0, a, b, c, d, e, 0 the result is first 2, last 6 and count 5. The outputs
// are indices into the whole array, both ends included. With no angles at all it returns false and
// leaves the outputs untouched.
bool CImageryDisplayDlg::BeamsInUse(const float* angles, unsigned n, unsigned& first, unsigned& last,
                                    unsigned& count)
{
    if (!angles || n == 0)
        return false;
    first = 0;
    last = n - 1;
    count = 0; // all beams
    if (angles[0] != 0.0f)
        return true;
    // From the first angle that is not 0 to the one before a 0 past the middle.
    while (first < n && angles[first] == 0.0f)
        ++first;
    // Every angle is 0, so no beam is in use and OnBeamGeometry keeps the angles it passed on
    // before.
    if (first == n)
        return false;
    for (unsigned i = first + 1; i < n; ++i)
    {
        // With n = 8 only index 7 lies beyond 8 / 2 + 2 = 6, so a 0 at index 6 or lower does not
        // end the range. If no 0 is found there, last stays at n - 1.
        if (angles[i] == 0.0f && i > n / 2 + 2)
        {
            last = i - 1;
            break;
        }
    }
    count = last - first + 1;
    return true;
}

void CImageryDisplayDlg::OnBeamGeometry(const BeamGeometry& geometry)
{
    if (!geometry.across || geometry.count == 0)
        return;
    // m_angles holds MaxBeams values, so a longer record is cut to fit.
    const unsigned n = std::min<unsigned>(geometry.count, CWedgeModel::MaxBeams);
    float* angles = m_angles.data();
    // An across angle of 0 becomes 4.712, straight down when counted anticlockwise from the x
    // axis.
    for (unsigned i = 0; i < n; ++i)
        angles[i] = float(4.71238898038469 - double(geometry.across[i]));
    unsigned first = 0, last = 0, count = 0;
    // The array goes over from index 0 with its full length n; only the two end angles and the
    // count describe the part in use.
    if (BeamsInUse(angles, n, first, last, count))
        SetBeamAngles(n, angles[first], angles[last], angles, count);
}

void CImageryDisplayDlg::OnBathymetry(const MultibeamPing& ping)
{
    if (ping.times || ping.count == 0)
        OnBeamTimes(ping.times, ping.count, m_soundSpeed);
}

void CImageryDisplayDlg::OnWaterColumn(const WaterColumn& image)
{
    if (image.data)
        OnImageData(image.data, image.beams, image.samples);
}

void CImageryDisplayDlg::SetDisplayRange(double metres)
{
    m_wedge->SetDisplayRange(metres);
}

void CImageryDisplayDlg::SetBeamAngles(unsigned n, double first, double last, const float* angles,
                                       unsigned count)
{
    m_wedge->SetBeamAngles(n, first, last, angles, count);
}

void CImageryDisplayDlg::OnBeamTimes(const float* times, unsigned count, double soundSpeed)
{
    m_wedge->SetBeamTimes(times, count, soundSpeed);
}

void CImageryDisplayDlg::OnImageData(const unsigned char* data, unsigned beams, unsigned samples)
{
    m_wedge->OnImageData(data, beams, samples);
}

void CImageryDisplayDlg::OnMoveResizeEnd()
{
    m_settings.Set({windowplace::Stored(*this)});
}
