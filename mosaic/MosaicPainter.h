#pragma once

#include "mosaic/MosaicPictures.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <map>
#include <memory>

class QPainter;
class QRect;

// How a map shows the frame: the frame point at the view's centre, metres a pixel, grid north up.
struct MosaicView
{
    double centreE = 0.0, centreN = 0.0;
    double metresPerPixel = 1.0;
    int width = 0, height = 0;
};

// Draws one layer of a survey's published pictures (a side-scan mosaic in grey, or the depth grid
// coloured by depth as the 2D bathymetry window colours it) onto a map, with a legend and a read-out.
// Where a screen pixel spans more than two cells it draws the overviews; nearer, the whole pictures,
// and an overview meanwhile where a whole one is still to come. GUI thread.
class CMosaicPainter
{
public:
    static constexpr size_t ImageCache = 384; // tiles' images kept for drawing

    CMosaicPainter(std::shared_ptr<CMosaicPictures> pictures, CMosaicPictures::Layer layer);

    CMosaicPictures::Layer Layer() const { return m_layer; }
    void SetOpacity(double opacity); // 0 transparent .. 1
    double Opacity() const { return m_opacity; }

    void Paint(QPainter& painter, const MosaicView& view);
    // "Mosaic 143" or "Depth 23.4 m" at a point of the frame; empty where the layer has nothing.
    QString ReadoutAt(double easting, double northing) const;
    // The depth scale: the survey's shallowest to deepest (empty for a mosaic, or before a sounding).
    QSize LegendSize() const;
    void PaintLegend(QPainter& painter, const QRect& rect) const;
    // The layer's picture in one line: what it holds, or why it stopped growing.
    QString StatusText() const;

    // The colour of a depth within the survey's range, as the 2D bathymetry window's palette has it.
    static QRgb DepthColour(float depth, float shallowest, float deepest);

private:
    struct Cached
    {
        uint64_t version = 0;
        float shallowest = 0, deepest = 0;
        QImage image;
        uint64_t used = 0;
    };
    const QImage& ImageOf(const CMosaicPictures::Picture& p, bool overview);

    std::shared_ptr<CMosaicPictures> m_pictures;
    CMosaicPictures::Layer m_layer;
    double m_opacity = 1.0;
    std::map<std::tuple<int32_t, int32_t, bool>, Cached> m_images;
    uint64_t m_clock = 0;
    CMosaicPictures::Status m_status;
};
