#pragma once

#include "map/MapLayer.h"
#include "mosaic/MosaicPainter.h"

#include <QObject>
#include <QTimer>
#include <memory>

// One layer of the survey's mosaic on the survey map: the HF or LF mosaic beneath the track, or the depth
// grid coloured by depth with its legend. It tells the map when the worker has published new pictures,
// so the map draws again; it draws nothing while hidden, or while its frame is not the map's. GUI thread.
class CMosaicMapLayer : public QObject, public IMapLayer
{
public:
    static constexpr int PollMs = 250;

    CMosaicMapLayer(std::shared_ptr<CMosaicPictures> pictures, CMosaicPictures::Layer layer,
                    IMapLayerHost& host, QObject* parent = nullptr);
    ~CMosaicMapLayer() override;

    void SetShown(bool shown);
    bool Shown() const { return m_shown; }
    void SetOpacity(double opacity);
    double Opacity() const { return m_painter.Opacity(); }

    QString LayerName() const override;
    void PaintLayer(QPainter& painter, const MapViewport& view) override;
    QString ReadoutAt(double easting, double northing) const override;
    QSize LegendSize() const override;
    void PaintLegend(QPainter& painter, const QRect& rect) const override;
    QString StatusText() const { return m_painter.StatusText(); }

private:
    void Poll();

    std::shared_ptr<CMosaicPictures> m_pictures;
    CMosaicPainter m_painter;
    IMapLayerHost& m_host;
    QTimer m_poll;
    uint64_t m_seen = 0;
    bool m_shown = true;
};
