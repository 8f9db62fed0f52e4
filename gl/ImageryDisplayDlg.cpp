#include "gl/ImageryDisplayDlg.h"

#include "displays/WindowPlace.h"
#include "gl/WedgeDisplay.h"
#include "platform/MoveResizeWatcher.h"

#include <QApplication>
#include <QResizeEvent>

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
    if (m_initialised)
        m_wedge->setGeometry(rect());
    CDisplayWindow::resizeEvent(event);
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
