/*
 * Passes the sonar's settings and pings on to the profile window, which works them out and draws
 * them. Sound speed and beam spacing are only stored by the profile, so they count from the next
 * ping on and do not move the swath already shown. The point colour and the window's place go the
 * other way, from the user into the settings section.
 */
#include "gl/BathyDisplayDlg.h"

#include "displays/WindowPlace.h"
#include "gl/BathyDisplay.h"
#include "platform/Dialogs.h"
#include "platform/MoveResizeWatcher.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>
#include <algorithm>

CBathyDisplayDlg::CBathyDisplayDlg(TSettingsSection<BathySettings>& settings, QWidget* parent)
    : CDisplayWindow(8, parent), m_settings(settings)
{
    setWindowTitle(QStringLiteral("2D Bathymetry"));
    setWindowIcon(QApplication::windowIcon());
    setSizeGripEnabled(false);
    setMinimumSize(MinimumWidth, MinimumHeight);
    // The template's size until a stored place says otherwise.
    resize(480, 360);

    m_menuBar = new QMenuBar(this);
    // A native menu bar may leave the window on some platforms, while LayOutChildren still sets
    // aside a strip for it.
    m_menuBar->setNativeMenuBar(false);
    QMenu* menu = m_menuBar->addMenu(QStringLiteral("Settings"));
    m_pointColor = menu->addAction(QStringLiteral("Point Color"));
    m_pointColor->setObjectName(QString::number(IdPointColor));
    connect(m_pointColor, &QAction::triggered, this, [this] { OnPointColor(); });

    // Without a loaded section the 480 x 360 set above stands.
    if (m_settings.Loaded())
        windowplace::Restore(*this, m_settings.Get().rect);

    m_profile = new CBathyDisplay(this);
    m_profile->SetDepthPalette();
    // Needs both the menu bar and the profile window, so it follows their making.
    LayOutChildren();
    m_watcher = new CMoveResizeWatcher(this, [this] { OnMoveResizeEnd(); });
}

CBathyDisplayDlg::~CBathyDisplayDlg() = default;

void CBathyDisplayDlg::LayOutChildren()
{
    // With a menu 22 pixels high, a window of 360 gives the profile 338, starting at 22. A window
    // lower than its menu gives it 0, not a negative height.
    const int menuHeight = m_menuBar->sizeHint().height();
    m_menuBar->setGeometry(0, 0, width(), menuHeight);
    m_profile->setGeometry(0, menuHeight, width(), std::max(0, height() - menuHeight));
}

void CBathyDisplayDlg::resizeEvent(QResizeEvent* event)
{
    LayOutChildren();
    CDisplayWindow::resizeEvent(event);
}

void CBathyDisplayDlg::OnMultibeamSettings(const QvSonarSettings& settings)
{
    SetSoundSpeed(double(settings.soundSpeed));
}

void CBathyDisplayDlg::OnBeamSpacing(double degrees)
{
    SetBeamSpacing(degrees);
}

void CBathyDisplayDlg::OnBathymetry(const MultibeamPing& ping)
{
    // A null array with a count above 0 is dropped here. An empty ping goes on, and
    // CBathyProfile::ProcessPing refuses it.
    if (ping.times || ping.count == 0)
        OnBeamRanges(ping.times, ping.count);
}

void CBathyDisplayDlg::SetSoundSpeed(double metresPerSecond)
{
    m_profile->Profile().SetSoundSpeed(metresPerSecond);
}

void CBathyDisplayDlg::SetBeamSpacing(double degrees)
{
    m_profile->Profile().SetBeamSpacing(degrees);
}

void CBathyDisplayDlg::OnBeamRanges(const float* times, unsigned count)
{
    m_profile->OnPing(times, count);
}

void CBathyDisplayDlg::OnPointColor()
{
    uint32_t colour = 0;
    // A cancelled choice leaves both the display and the record as they were.
    if (!platform::ColourDialogs().PickColour(this, 0, colour))
        return;
    m_profile->SetPointColour(colour);
    // Changes the colour alone; OnMoveResizeEnd likewise changes only the place, so neither
    // overwrites the other.
    m_settings.Change([colour](BathySettings& b) { b.colour = colour; });
}

void CBathyDisplayDlg::OnMoveResizeEnd()
{
    m_settings.Change([this](BathySettings& b) { b.rect = windowplace::Stored(*this); });
}
