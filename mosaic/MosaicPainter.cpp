/*
 * Draws the published pictures of one layer: side-scan values as greys, depths through a colour
 * ramp. Paint takes the status once and keeps it in m_status; ImageOf colours the depths by its
 * range and the legend is drawn from the same copy, so map and legend agree. Converted images are
 * cached by tile and kind and made again when their picture or the depth range changes. ReadoutAt
 * and StatusText ask the pictures directly and need no Paint before them.
 */
#include "mosaic/MosaicPainter.h"

#include "gl/BathyProfile.h"

#include <QPainter>
#include <QRect>
#include <algorithm>
#include <cmath>

namespace
{
const std::array<RampColour, 256>& Palette()
{
    // Built at the first call and kept, as a colour is looked up for every depth cell drawn.
    static const std::array<RampColour, 256> p = BathyDepthPalette();
    return p;
}

// The picture's cell under a point, or false.
bool CellOf(const CMosaicPictures::Picture& p, double e, double n, size_t& index)
{
    const double tile = p.cellSize * p.side;
    // Uses the picture's own cell size and side, so full pictures and overviews both fit. With 128
    // cells of 1 m, tile 2 begins at 256 m, and easting 300.7 falls in column 44.
    const double x = (e - double(p.key.x) * tile) / p.cellSize, y = (n - double(p.key.y) * tile) / p.cellSize;
    // Written as a negated test so that a NaN coordinate is refused too. Rows count from the
    // south.
    if (!(x >= 0.0 && y >= 0.0 && x < p.side && y < p.side))
        return false;
    index = size_t(int(y)) * size_t(p.side) + size_t(int(x));
    return true;
}
} // namespace

CMosaicPainter::CMosaicPainter(std::shared_ptr<CMosaicPictures> pictures, CMosaicPictures::Layer layer)
    : m_pictures(std::move(pictures)), m_layer(layer)
{
}

void CMosaicPainter::SetOpacity(double opacity)
{
    // A value that is not a number counts as opaque; others are held to 0 to 1.
    m_opacity = std::isfinite(opacity) ? std::clamp(opacity, 0.0, 1.0) : 1.0;
}

QRgb CMosaicPainter::DepthColour(float depth, float shallowest, float deepest)
{
    // Slot 255 the shallowest (red), slot 1 the deepest (dark blue); 0 is the palette's black, unused.
    const float span = deepest - shallowest;
    // Between 10 and 50 m, a depth of 30 m gives t = 0.5 and slot 128. Depths outside the range
    // take the end colours, and a range without width gives the shallowest colour instead of a
    // division by zero.
    const float t = span > 0.0f ? std::clamp((deepest - depth) / span, 0.0f, 1.0f) : 1.0f;
    const RampColour c = Palette()[size_t(1 + std::lround(t * 254.0f))];
    return qRgb(c.r, c.g, c.b);
}

const QImage& CMosaicPainter::ImageOf(const CMosaicPictures::Picture& p, bool overview)
{
    // The overview flag is part of the key: a tile's full picture and its overview are different
    // images. A new entry has a null image and so counts as stale below.
    Cached& c = m_images[{p.key.x, p.key.y, overview}];
    c.used = ++m_clock;
    const bool depth = m_layer == CMosaicPictures::Depth;
    // Depth images have the range baked into their colours, so a new shallowest or deepest
    // outdates them even if the picture itself is unchanged.
    const bool stale = c.version != p.version || c.image.isNull() ||
                       (depth && (c.shallowest != m_status.shallowest || c.deepest != m_status.deepest));
    if (stale)
    {
        const int s = p.side;
        // The picture's southern row first; an image's top row first.
        if (depth)
        {
            c.image = QImage(s, s, QImage::Format_ARGB32_Premultiplied);
            for (int y = 0; y < s; ++y)
            {
                QRgb* line = reinterpret_cast<QRgb*>(c.image.scanLine(s - 1 - y));
                for (int x = 0; x < s; ++x)
                {
                    const float d = p.depths[size_t(y) * size_t(s) + size_t(x)];
                    line[x] = std::isnan(d) ? 0u : DepthColour(d, m_status.shallowest, m_status.deepest);
                }
            }
        }
        else
        {
            // The values serve as colour indexes unchanged. Entry 0 is transparent, since 0 marks
            // a cell without data.
            c.image = QImage(s, s, QImage::Format_Indexed8);
            QVector<QRgb> table(256);
            table[0] = qRgba(0, 0, 0, 0);
            for (int v = 1; v < 256; ++v)
                table[v] = qRgb(v, v, v);
            c.image.setColorTable(table);
            for (int y = 0; y < s; ++y)
                std::copy_n(p.values.data() + size_t(y) * size_t(s), s, c.image.scanLine(s - 1 - y));
        }
        c.version = p.version;
        c.shallowest = m_status.shallowest;
        c.deepest = m_status.deepest;
    }
    // Keep the cache to its size: the least recently drawn go.
    if (m_images.size() > ImageCache)
    {
        // A call adds at most one entry, so removing one is enough. The entry just used has the
        // newest clock, and the test before erase protects it because its image is about to be
        // returned.
        auto oldest = m_images.begin();
        for (auto it = m_images.begin(); it != m_images.end(); ++it)
            if (it->second.used < oldest->second.used)
                oldest = it;
        if (&oldest->second != &c)
            m_images.erase(oldest);
    }
    return c.image;
}

void CMosaicPainter::Paint(QPainter& painter, const MosaicView& view)
{
    // Must come before the images are made: ImageOf reads the depth range from here.
    m_status = m_pictures->GetStatus();
    const double cell = m_pictures->CellSize(m_layer);
    if (!(cell > 0.0) || !(view.metresPerPixel > 0.0) || m_opacity <= 0.0)
        return;
    const double halfW = view.width / 2.0 * view.metresPerPixel,
                 halfH = view.height / 2.0 * view.metresPerPixel;
    const std::vector<CMosaicPictures::Key> keys = m_pictures->TilesIn(
        m_layer, view.centreE - halfW, view.centreN - halfH, view.centreE + halfW, view.centreN + halfH);
    // With 0.5 m cells, overviews take over above 1 m per pixel. Below that a missing full picture
    // is replaced by its overview, but a missing overview is not replaced by the full one.
    const bool overviews = view.metresPerPixel > 2.0 * cell;
    const double tile = cell * CMosaicPictures::Side;
    painter.save();
    painter.setOpacity(m_opacity);
    // Cells drawn larger than a pixel stay square blocks (a cell is one value); only shrunk pictures are
    // smoothed.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !overviews && view.metresPerPixel > cell);
    for (const auto& k : keys)
    {
        CMosaicPictures::PicturePtr p;
        bool overview = overviews;
        if (!overviews)
            p = m_pictures->Full(m_layer, k);
        if (!p)
        {
            p = m_pictures->Overview(m_layer, k);
            overview = true;
        }
        if (!p)
            continue;
        // Screen y runs down while northing runs up, so the top edge is the tile's north side, k.y
        // + 1. In a view 800 pixels wide centred on 1000 m at 1 m per pixel, a tile starting at
        // 1024 m has its left edge at 424.
        const double left = view.width / 2.0 + (double(k.x) * tile - view.centreE) / view.metresPerPixel;
        const double top = view.height / 2.0 - (double(k.y + 1) * tile - view.centreN) / view.metresPerPixel;
        const double size = tile / view.metresPerPixel;
        painter.drawImage(QRectF(left, top, size, size), ImageOf(*p, overview));
    }
    painter.restore();
}

QString CMosaicPainter::ReadoutAt(double easting, double northing) const
{
    const double cell = m_pictures->CellSize(m_layer);
    if (!(cell > 0.0))
        return {};
    const double tile = cell * CMosaicPictures::Side;
    // floor, not a plain cast: a point just west or south of the origin belongs to tile -1, where
    // a cast would give 0.
    const CMosaicPictures::Key k{int32_t(std::floor(easting / tile)), int32_t(std::floor(northing / tile))};
    CMosaicPictures::PicturePtr p = m_pictures->Full(m_layer, k);
    if (!p)
        p = m_pictures->Overview(m_layer, k);
    size_t i = 0;
    if (!p || !CellOf(*p, easting, northing, i))
        return {};
    if (m_layer == CMosaicPictures::Depth)
    {
        const float d = p->depths[i];
        return std::isnan(d) ? QString() : QStringLiteral("Depth %1 m").arg(double(d), 0, 'f', 1);
    }
    const uint8_t v = p->values[i];
    return v ? QStringLiteral("Mosaic %1").arg(v) : QString();
}

QSize CMosaicPainter::LegendSize() const
{
    // Known from the last Paint, so there is no legend before the layer has first been drawn with
    // a depth range.
    if (m_layer != CMosaicPictures::Depth || !m_status.depthKnown)
        return {};
    return {90, 170};
}

void CMosaicPainter::PaintLegend(QPainter& painter, const QRect& rect) const
{
    if (m_layer != CMosaicPictures::Depth || !m_status.depthKnown || rect.height() < 40)
        return;
    painter.save();
    painter.fillRect(rect, QColor(255, 255, 255, 220));
    const QFontMetrics fm = painter.fontMetrics();
    // Below the title, with room for the first label's upper half.
    const int bar = 16, top = rect.top() + fm.height() * 3 / 2 + 6,
              bottom = rect.bottom() - fm.height() / 2 - 4;
    const int x = rect.left() + 6;
    painter.setPen(Qt::black);
    painter.drawText(QRect(rect.left(), rect.top() + 2, rect.width(), fm.height()), Qt::AlignHCenter,
                     QStringLiteral("Depth (m)"));
    // Shallowest at the top, as the water is.
    for (int y = top; y <= bottom; ++y)
    {
        // 0 at the top, 1 at the bottom; the test avoids dividing by zero when the bar is a single
        // line.
        const float t = bottom > top ? float(y - top) / float(bottom - top) : 0.0f;
        const float d = m_status.shallowest + t * (m_status.deepest - m_status.shallowest);
        painter.setPen(QColor(DepthColour(d, m_status.shallowest, m_status.deepest)));
        painter.drawLine(x, y, x + bar, y);
    }
    painter.setPen(Qt::black);
    painter.drawRect(x, top, bar, bottom - top);
    const int ticks = 4;
    for (int i = 0; i <= ticks; ++i)
    {
        // Five labels, both ends included: from 10 to 50 m they read 10, 20, 30, 40 and 50.
        // Multiplying before dividing puts the last tick exactly on the bottom.
        const int y = top + (bottom - top) * i / ticks;
        const double d = m_status.shallowest + (m_status.deepest - m_status.shallowest) * i / ticks;
        painter.drawLine(x + bar, y, x + bar + 4, y);
        // Text is placed by its baseline; half the ascent lower centres the label on its tick.
        painter.drawText(x + bar + 8, y + fm.ascent() / 2, QString::number(d, 'f', 1));
    }
    painter.restore();
}

QString CMosaicPainter::StatusText() const
{
    // Asked afresh, not taken from m_status, which stands still while the layer is hidden and not
    // painted.
    const CMosaicPictures::Status s = m_pictures->GetStatus();
    if (s.full)
        return QStringLiteral("Mosaic stopped growing: %1").arg(QString::fromStdString(s.fullReason));
    if (m_layer == CMosaicPictures::Depth)
        return QStringLiteral("Depth grid: %1 soundings").arg(s.soundings);
    // laid and refused are indexed by sonar: 0 HF, 1 LF.
    const int l = m_layer == CMosaicPictures::Hf ? 0 : 1;
    return QStringLiteral("%1 mosaic: %2 pings, %3 left out")
        .arg(l == 0 ? "HF" : "LF")
        .arg(s.laid[l])
        .arg(s.refused[l]);
}
