/*
 * Puts one picture layer on the survey map. It registers with the map host for its lifetime, polls
 * the pictures' version on a timer and asks for a redraw when that has changed; the drawing,
 * readout and legend are the painter's, passed on only while the layer is shown.
 */
#include "mosaic/MosaicMapLayer.h"

#include "map/SurveyFrame.h"

// m_pictures is declared before m_painter, so it takes its copy before the pointer is moved on.
CMosaicMapLayer::CMosaicMapLayer(std::shared_ptr<CMosaicPictures> pictures, CMosaicPictures::Layer layer,
                                 IMapLayerHost& host, QObject* parent)
    : QObject(parent), m_pictures(pictures), m_painter(std::move(pictures), layer), m_host(host)
{
    m_host.AddLayer(this);
    connect(&m_poll, &QTimer::timeout, this, [this] { Poll(); });
    m_poll.start(PollMs);
}

CMosaicMapLayer::~CMosaicMapLayer()
{
    m_host.RemoveLayer(this);
}

void CMosaicMapLayer::SetShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    m_host.LayerChanged(this, {});
}

void CMosaicMapLayer::SetOpacity(double opacity)
{
    m_painter.SetOpacity(opacity);
    m_host.LayerChanged(this, {});
}

QString CMosaicMapLayer::LayerName() const
{
    switch (m_painter.Layer())
    {
    case CMosaicPictures::Hf:
        return QStringLiteral("Mosaic HF");
    case CMosaicPictures::Lf:
        return QStringLiteral("Mosaic LF");
    default:
        return QStringLiteral("Depth grid");
    }
}

void CMosaicMapLayer::Poll()
{
    const uint64_t v = m_pictures->Version();
    if (v == m_seen)
        return;
    // Noted even while hidden: SetShown asks for a redraw itself, so no change is lost.
    m_seen = v;
    if (m_shown)
        m_host.LayerChanged(this, {});
}

void CMosaicMapLayer::PaintLayer(QPainter& painter, const MapViewport& view)
{
    if (!m_shown)
        return;
    const CMosaicPictures::Status s = m_pictures->GetStatus();
    const CSurveyFrame& frame = m_host.Frame();
    // A zone of 0 means the pictures have none yet and is no mismatch. Otherwise zone and
    // hemisphere must both agree, or the coordinates would mean other places.
    if (!frame.IsSet() || (s.zone && (s.zone != frame.Zone() || s.north != frame.North())))
        return;
    m_painter.Paint(painter, {view.centreE, view.centreN, view.metresPerPixel, view.width, view.height});
}

QString CMosaicMapLayer::ReadoutAt(double easting, double northing) const
{
    return m_shown ? m_painter.ReadoutAt(easting, northing) : QString();
}

QSize CMosaicMapLayer::LegendSize() const
{
    return m_shown ? m_painter.LegendSize() : QSize();
}

void CMosaicMapLayer::PaintLegend(QPainter& painter, const QRect& rect) const
{
    if (m_shown)
        m_painter.PaintLegend(painter, rect);
}
