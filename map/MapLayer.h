#pragma once

#include "map/SurveyMap.h"

#include <QPointF>
#include <QSize>
#include <QString>
#include <cmath>

class CSurveyFrame;
class QPainter;
class QRect;

// How the map is shown: the frame point at the view's centre, metres a pixel, grid north up.
struct MapViewport
{
    double centreE = 0.0, centreN = 0.0;
    double metresPerPixel = 1.0;
    int width = 0, height = 0;

    QPointF ToPixel(double e, double n) const
    {
        return {width / 2.0 + (e - centreE) / metresPerPixel, height / 2.0 - (n - centreN) / metresPerPixel};
    }
    void ToFrame(const QPointF& p, double& e, double& n) const
    {
        e = centreE + (p.x() - width / 2.0) * metresPerPixel;
        n = centreN - (p.y() - height / 2.0) * metresPerPixel;
    }
    // What the view shows, in frame metres.
    FrameArea Area() const
    {
        FrameArea a;
        a.Add(centreE - width / 2.0 * metresPerPixel, centreN - height / 2.0 * metresPerPixel);
        a.Add(centreE + width / 2.0 * metresPerPixel, centreN + height / 2.0 * metresPerPixel);
        return a;
    }
    bool operator==(const MapViewport& o) const
    {
        return centreE == o.centreE && centreN == o.centreN && metresPerPixel == o.metresPerPixel &&
               width == o.width && height == o.height;
    }
};

// A layer that another part of the program draws on the map (a mosaic, a depth grid). The map draws
// its layers bottom to top: charts, the added layers in the order added, coverage, track, contacts,
// the vehicle. An added layer is drawn into the map's kept picture, not at every frame: it is asked
// again only for the part of the view that changed (the painter is clipped to it).
class IMapLayer
{
public:
    virtual ~IMapLayer() = default;
    virtual QString LayerName() const = 0;
    virtual void PaintLayer(QPainter& painter, const MapViewport& view) = 0;
    // What the layer holds at a frame point (e.g. "Depth 23.4 m"); empty for nothing there.
    virtual QString ReadoutAt(double easting, double northing) const
    {
        (void)easting;
        (void)northing;
        return {};
    }
    // A legend in the map's corner: its size (empty: none) and its drawing into rect.
    virtual QSize LegendSize() const { return {}; }
    virtual void PaintLegend(QPainter& painter, const QRect& rect) const
    {
        (void)painter;
        (void)rect;
    }
};

// What the map offers a layer's owner.
class IMapLayerHost
{
public:
    virtual ~IMapLayerHost() = default;
    // Not owned; a layer removes itself before it goes away.
    virtual void AddLayer(IMapLayer* layer) = 0;
    virtual void RemoveLayer(IMapLayer* layer) = 0;
    // The layer's picture changed within area (frame metres; empty: everywhere); the map draws it
    // again at its next frame.
    virtual void LayerChanged(IMapLayer* layer, const FrameArea& area) = 0;
    // The frame the layer draws in (unset until the first position): the map's own.
    virtual const CSurveyFrame& Frame() const = 0;
};
