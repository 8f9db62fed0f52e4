/*
 * Feeds depth and altitude from navigation records into a depth profile and shows it on a canvas
 * that fills the window below a colour menu. Samples go to the profile, which asks the canvas for
 * a paint, and the canvas then has the profile draw itself. A chosen colour goes to both the
 * profile and the settings. A resize moves the canvas at once, but the profile takes the new size
 * only when the move or resize has ended, and the window's corner is stored then too.
 */
#include "vehicle/DepthTimeSeries.h"

#include "displays/WindowPlace.h"
#include "platform/Dialogs.h"
#include "platform/MoveResizeWatcher.h"
#include "vehicle/WindowPlace.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>

namespace
{
// The client area the profile draws on.
class CProfileCanvas : public QWidget
{
public:
    CProfileCanvas(CDepthProfile& profile, QWidget* parent) : QWidget(parent), m_profile(profile)
    {
        // Qt no longer erases the widget before a paint, so paintEvent has to cover every pixel
        // itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // Beyond the profile's area (while a resize has not ended) the ground shows.
        p.fillRect(rect(), palette().window());
        m_profile.Paint(p);
    }

private:
    CDepthProfile& m_profile;
};
} // namespace

CDepthTimeSeries::CDepthTimeSeries(TSettingsSection<DepthSettings>& settings, QWidget* parent)
    : CDisplayWindow(4, parent), m_settings(settings)
{
    setWindowIcon(QApplication::windowIcon());
    setFont(place::DialogFont());
    setWindowTitle(QStringLiteral("Depth Timeseries"));
    BuildMenu();
    m_canvas = new CProfileCanvas(m_profile, this);
    // The template's size, 267 x 199 dialog units, below the menu bar.
    const QSize client = place::FromDialogUnits(267, 199);
    resize(client.width(), client.height() + m_menuBar->sizeHint().height());
    // Qt holds back the resize event of a hidden window until it is shown, so the canvas gets its
    // size here, before Init is given it.
    LayOutChildren();
    const QRect area = m_canvas->rect();
    // QRect::right() is left + width - 1, so the added 1 gives the outer edge: a canvas 400 pixels
    // wide passes 0 and 400.
    m_profile.Init(m_canvas, area.left(), area.top(), area.right() + 1, area.bottom() + 1);

    // Without a readable file the window keeps its place and the profile its own colours.
    if (m_settings.Loaded())
    {
        const DepthSettings r = m_settings.Get();
        windowplace::MoveTo(*this, r.left, r.top);
        m_profile.SetAxisColour(r.axis);
        m_profile.SetCrossLineColour(r.crossLines);
        m_profile.SetTextColour(r.text);
        m_profile.SetHistoryColour(r.historyLine);
        m_profile.SetBackgroundColour(r.background);
        m_profile.SetVehicleColour(r.vessel);
    }
    m_watcher = new CMoveResizeWatcher(this, [this] { OnMoveResizeEnd(); });
}

CDepthTimeSeries::~CDepthTimeSeries()
{
    m_profile.ReleaseResources();
}

void CDepthTimeSeries::BuildMenu()
{
    m_menuBar = new QMenuBar(this);
    m_menuBar->setNativeMenuBar(false);
    QMenu* menu = m_menuBar->addMenu(QStringLiteral("Color Settings"));
    const std::pair<int, const char*> items[] = {
        {IdBackground, "Background"},  {IdHistoryLine, "History Line"},
        {IdDepthAxis, "Depth Axis"},   {IdText, "Text"},
        {IdCrossLines, "Cross Lines"}, {IdVessel, "Vessel"}};
    for (auto [id, text] : items)
    {
        QAction* a = menu->addAction(QString::fromUtf8(text));
        a->setObjectName(QString::number(id));
        m_actions.insert(id, a);
        // The init-capture copies id, since a C++17 lambda cannot capture a structured binding by
        // its plain name.
        connect(a, &QAction::triggered, this, [this, id = id] { OnColour(id); });
    }
}

void CDepthTimeSeries::LayOutChildren()
{
    const int top = m_menuBar->sizeHint().height();
    m_menuBar->setGeometry(0, 0, width(), top);
    m_canvas->setGeometry(0, top, width(), std::max(0, height() - top));
}

void CDepthTimeSeries::resizeEvent(QResizeEvent* event)
{
    CDisplayWindow::resizeEvent(event);
    if (m_canvas)
        LayOutChildren();
}

void CDepthTimeSeries::OnNavigation(const QvNavigation& nav)
{
    m_profile.AddSample(nav.depth, nav.altitude);
}

void CDepthTimeSeries::OnColour(int id)
{
    std::uint32_t c = 0;
    if (!platform::ColourDialogs().PickColour(this, 0, c))
        return;
    c &= 0xFFFFFF;
    // The whole record is copied and written back, so the stored corner and the other colours
    // survive a change of one.
    DepthSettings r = m_settings.Get();
    switch (id)
    {
    case IdBackground:
        m_profile.SetBackgroundColour(c);
        r.background = c;
        break;
    case IdHistoryLine:
        m_profile.SetHistoryColour(c);
        r.historyLine = c;
        break;
    case IdDepthAxis:
        m_profile.SetAxisColour(c);
        r.axis = c;
        break;
    case IdText:
        m_profile.SetTextColour(c);
        r.text = c;
        break;
    case IdCrossLines:
        m_profile.SetCrossLineColour(c);
        r.crossLines = c;
        break;
    default:
        m_profile.SetVehicleColour(c);
        // The profile ignores 0, so picking black leaves the old colour; reading it back stores
        // the colour in use instead of 0.
        r.vessel = m_profile.VehicleColour();
        break;
    }
    m_settings.Set(r);
}

void CDepthTimeSeries::OnMoveResizeEnd()
{
    const QRect area = m_canvas->rect();
    m_profile.Resize(area.left(), area.top(), area.right() + 1, area.bottom() + 1);
    m_canvas->update();
    m_settings.Change(
        [this](DepthSettings& d)
        {
            // Only the corner is kept; the size starts from the template each time.
            d.left = pos().x();
            d.top = pos().y();
        });
}
