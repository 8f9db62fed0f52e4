/*
 * Draws the survey map from two parts: a kept picture of what changes seldom (charts, layers,
 * coverage, grid lines, track) and an overlay painted afresh each time (grid labels, contacts,
 * vehicle, scale, legends). Changes only leave marks: a flag, an area in frame metres, or an
 * invalid kept picture. Tick gathers these with the map's own changes, lets the view follow the
 * vehicle and asks Qt for one paint. The paint goes through Draw, where EnsureBase must first
 * bring the kept picture up to date by shifting it, redrawing a part or redrawing it all. Mouse
 * and wheel input moves the same viewport through SetViewport.
 */
#include "map/MapView.h"

#include "map/SurveyMap.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace
{
const QColor Sea(223, 232, 238);
const QColor TrackColour(200, 20, 60);
const QColor AreaFill(238, 224, 180, 200);
const QColor AreaEdge(150, 120, 70);
const QColor LineColour(90, 90, 90);

// Coverage colours by passes (1, 2, 3 or more) for HF and LF. Where both saw the seabed HF's colour
// stands (the finer picture), so LF shows as a rim beyond it and no third colour muddles the passes.
// Greens and oranges, so that neither is taken for a chart's blues and buffs.
const QColor HfRamp[3] = {QColor(110, 200, 100, 130), QColor(50, 160, 60, 180), QColor(15, 110, 35, 225)};
const QColor LfRamp[3] = {QColor(255, 180, 70, 110), QColor(240, 130, 20, 170), QColor(190, 85, 0, 215)};

// 1, 2 or 5 times a power of ten, the smallest at least `at least`.
double Nice(double atLeast)
{
    // Written as a negated comparison so that NaN falls in here too; log10 below needs a positive,
    // finite number.
    if (!(atLeast > 0.0) || !std::isfinite(atLeast))
        return 1.0;
    // For 60 the power p is 10, and 10, 20 and 50 fall short, so the 10 in the list gives 100.
    const double p = std::pow(10.0, std::floor(std::log10(atLeast)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * p >= atLeast)
            return m * p;
    return 10.0 * p;
}

// The largest nice value not above atMost.
double NiceBelow(double atMost)
{
    // Nice rounds up, so its answer fits only when atMost is itself a nice value. For 75 it gives
    // 100, too much; p is then 10 and 5 * 10 = 50 is returned.
    const double n = Nice(atMost);
    if (n <= atMost)
        return n;
    const double p = std::pow(10.0, std::floor(std::log10(atMost)));
    for (double m : {5.0, 2.0, 1.0})
        if (m * p <= atMost)
            return m * p;
    return p;
}

QString Metres(double v)
{
    // Thousands apart with a thin gap, as on a chart's border.
    QString digits = QString::number(qint64(std::llround(v)));
    // Gaps go in from the right, so an insertion leaves the positions still to come unmoved:
    // 1234567 is split at 4, then at 1. The lower bound keeps a gap from landing before the first
    // digit or just after a minus sign.
    for (int i = digits.size() - 3; i > (digits.startsWith('-') ? 1 : 0); i -= 3)
        digits.insert(i, QChar(0x2009));
    return digits;
}

QFont Sized(QFont f, int points, bool bold = false)
{
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

// Qt's premultiplied format wants each channel already scaled by alpha: (110, 200, 100) at alpha
// 130 becomes (56, 101, 50).
QRgb Premultiplied(const QColor& c)
{
    const int a = c.alpha();
    return qRgba(c.red() * a / 255, c.green() * a / 255, c.blue() * a / 255, a);
}

// Text with a light rim, readable over any chart or coverage: the rim is the text drawn a pixel off in
// each direction, far cheaper than stroking the glyphs' outlines at every frame.
void Halo(QPainter& p, const QPointF& at, const QString& text, const QColor& colour)
{
    p.save();
    p.setPen(QColor(255, 255, 255, 200));
    for (const QPointF d : {QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1)})
        p.drawText(at + d, text);
    p.setPen(colour);
    p.drawText(at, text);
    p.restore();
}
} // namespace

CMapView::CMapView(CSurveyMap& map, QWidget* parent) : QWidget(parent), m_map(map)
{
    // Qt then leaves out clearing the background, which holds only because Draw covers the whole
    // widget with the kept picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without this, move events come only while a button is held, and PointerMoved would fall
    // silent as the pointer merely hovers.
    setMouseTracking(true);
    setMinimumSize(320, 240);
    m_view.metresPerPixel = DefaultMetresPerPixel;
    // At most once a display frame.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double rate = screen && screen->refreshRate() > 1.0 ? screen->refreshRate() : 60.0;
    // Rounded up, so that ticks don't outrun the screen: 60 Hz gives 17 ms. At 144 Hz the 7 ms
    // found is raised to 16.
    m_tick.setInterval(std::max(16, int(std::ceil(1000.0 / rate))));
    connect(&m_tick, &QTimer::timeout, this, &CMapView::Tick);
    m_tick.start();
    connect(&m_map, &CSurveyMap::FrameChosen, this, &CMapView::MarkAll);
    connect(&m_map, &CSurveyMap::ContactsChanged, this,
            [this]
            {
                // Contacts from the file before any fix: the view goes where they are.
                FrameArea contacts;
                for (const MapContact& c : m_map.Contacts())
                    contacts.Add(c.e, c.n);
                PlaceOnce(contacts);
                // Contacts are painted over the kept picture, so a paint is enough and m_baseValid
                // stays as it is.
                m_wantPaint = true;
            });
}

// While the timer is stopped, changes go on gathering in the flags and m_dirtyFrame until
// something calls Tick. SetFollow(true) still does so directly.
void CMapView::SetTicking(bool on)
{
    if (on)
        m_tick.start();
    else
        m_tick.stop();
}

CMapView::~CMapView() = default;

const CSurveyFrame& CMapView::Frame() const
{
    return m_map.Frame();
}

// One value that isn't finite rejects the whole call and leaves the view as it was; std::clamp
// would let a NaN scale through. The kept picture isn't marked here, since EnsureBase compares
// m_baseView with m_view and works out whether a shift will do.
void CMapView::SetViewport(double centreE, double centreN, double metresPerPixel)
{
    if (!std::isfinite(centreE) || !std::isfinite(centreN) || !std::isfinite(metresPerPixel))
        return;
    m_view.centreE = centreE;
    m_view.centreN = centreN;
    m_view.metresPerPixel = std::clamp(metresPerPixel, MinMetresPerPixel, MaxMetresPerPixel);
    // From here on neither PlaceOnce nor the first vehicle position moves the view by itself.
    m_placed = true;
    emit ViewChanged();
    m_wantPaint = true;
}

// Keeps the frame point under the pixel where it is. In a view 800 wide centred on easting 0 at
// 0.5 m a pixel, pixel 600 is easting 100; a factor of 0.8 gives 0.4 m, and the centre becomes 100
// - 200 * 0.4 = 20.
void CMapView::ZoomAbout(const QPointF& pixel, double factor)
{
    double e = 0, n = 0;
    m_view.ToFrame(pixel, e, n);
    // Clamped before the centre is worked out: with the unclamped scale the map would creep
    // sideways whenever a zoom runs into a limit.
    const double mpp = std::clamp(m_view.metresPerPixel * factor, MinMetresPerPixel, MaxMetresPerPixel);
    SetViewport(e - (pixel.x() - m_view.width / 2.0) * mpp, n + (pixel.y() - m_view.height / 2.0) * mpp, mpp);
}

void CMapView::ShowAll()
{
    FrameArea all = m_map.Extent();
    for (const auto& c : m_charts)
    {
        all.Add(c->minE, c->minN);
        all.Add(c->maxE, c->maxN);
    }
    if (all.empty || m_view.width <= 0 || m_view.height <= 0)
        return;
    // The larger need of the two axes wins, so both fit, and the 0.9 leaves a twentieth of the
    // view free on each side: 900 m across 1000 pixels gives 1 m a pixel. An extent of a single
    // point gives 0 and falls to the minimum scale.
    const double mpp = std::max({(all.maxE - all.minE) / (m_view.width * 0.9),
                                 (all.maxN - all.minN) / (m_view.height * 0.9), MinMetresPerPixel});
    // Following would take the view straight back to the vehicle.
    if (m_follow)
    {
        m_follow = false;
        emit FollowStopped();
    }
    SetViewport((all.minE + all.maxE) / 2.0, (all.minN + all.maxN) / 2.0, mpp);
}

void CMapView::PlaceOnce(const FrameArea& area)
{
    // A call turned away here leaves m_placed false, so a later one can still place the view. The
    // size is asked of the widget, as m_view takes its own only at a resize or a paint.
    if (m_placed || area.empty || width() <= 0 || height() <= 0)
        return;
    const double mpp = std::max({(area.maxE - area.minE) / (width() * 0.9),
                                 (area.maxN - area.minN) / (height() * 0.9), MinMetresPerPixel});
    SetViewport((area.minE + area.maxE) / 2.0, (area.minN + area.maxN) / 2.0, mpp);
}

void CMapView::SetFollow(bool on)
{
    m_follow = on;
    // Ticks at once, so a vehicle outside the middle of the view is caught up with before the next
    // timer tick.
    if (on)
        Tick();
}

void CMapView::SetCoverageShown(int sonar, bool shown)
{
    m_showCoverage[sonar == 1 ? 1 : 0] = shown;
    // The tile pictures have the choice of sonars painted into them, and their stamp follows the
    // survey data only, so without clearing they would pass as up to date.
    m_tiles.clear();
    MarkAll();
}

void CMapView::AddChart(std::shared_ptr<const Chart> chart)
{
    if (!chart)
        return;
    QImage image;
    // The QImage uses the chart's own pixels without copying them. The size check keeps it from
    // reading past the buffer; a raster that fails it gets a null image and DrawCharts goes on to
    // its shapes.
    if (chart->IsRaster() && chart->pixels.size() == size_t(chart->width) * size_t(chart->height))
        image = QImage(reinterpret_cast<const uchar*>(chart->pixels.data()), chart->width, chart->height,
                       chart->width * 4, QImage::Format_ARGB32_Premultiplied);
    // m_charts and m_chartImages grow together and share an index. The shared pointer kept here is
    // also what holds the pixels alive for the image beside it.
    m_charts.push_back(std::move(chart));
    m_chartImages.push_back(image);
    MarkAll();
}

void CMapView::RemoveCharts()
{
    // The images go first, because they point into pixels that may be freed with the charts.
    m_chartImages.clear();
    m_charts.clear();
    MarkAll();
}

// Layers are painted in the order they were added; null and repeated pointers are ignored. The
// view doesn't own them and calls them at each paint, so a layer has to be removed before it is
// destroyed.
void CMapView::AddLayer(IMapLayer* layer)
{
    if (layer && std::find(m_layers.begin(), m_layers.end(), layer) == m_layers.end())
        m_layers.push_back(layer);
    MarkAll();
}

void CMapView::RemoveLayer(IMapLayer* layer)
{
    m_layers.erase(std::remove(m_layers.begin(), m_layers.end(), layer), m_layers.end());
    MarkAll();
}

void CMapView::LayerChanged(IMapLayer* layer, const FrameArea& area)
{
    (void)layer;
    // An empty area stands for the whole view. Others are merged into one rectangle, so two small
    // changes far apart also redraw what lies between them.
    if (area.empty)
        MarkAll();
    else
        m_dirtyFrame.Add(area);
    m_wantPaint = true;
}

QString CMapView::LayerReadouts(double e, double n) const
{
    QStringList lines;
    for (const IMapLayer* l : m_layers)
    {
        const QString text = l->ReadoutAt(e, n);
        if (!text.isEmpty())
            lines << text;
    }
    return lines.join('\n');
}

// Nothing is drawn here. Several calls between two paints cost one full redraw, done by
// EnsureBase.
void CMapView::MarkAll()
{
    m_baseValid = false;
    m_wantPaint = true;
}

void CMapView::Tick()
{
    bool all = false;
    const FrameArea changed = m_map.TakeChanged(all);
    if (all)
    {
        // The tile pictures are dropped along with the kept picture, so none drawn from the former
        // data is used again.
        m_tiles.clear();
        MarkAll();
    }
    else if (!changed.empty)
        m_dirtyFrame.Add(changed);
    // Has to come before the test below, as following may move the view and so call for a paint in
    // this same tick.
    FollowVehicle();
    // Every change only asks; the one paint of this display frame is asked for here.
    if (m_wantPaint || m_map.Revision() != m_seenRevision || !m_dirtyFrame.empty || !m_baseValid ||
        !(m_baseView == m_view))
    {
        // A new revision by itself asks for a paint but leaves the kept picture alone; only the
        // marks and a moved view make EnsureBase draw into it.
        m_seenRevision = m_map.Revision();
        m_wantPaint = false;
        update();
    }
}

void CMapView::FollowVehicle()
{
    const auto& v = m_map.CurrentVehicle();
    if (!v.known || m_view.width <= 0)
        return;
    if (!m_placed)
    {
        // The first known position centres the view even when following is off, unless something
        // has placed the view already.
        SetViewport(v.e, v.n, m_view.metresPerPixel);
        return;
    }
    if (!m_follow)
        return;
    // In a view 800 pixels wide the vehicle moves freely between x = 200 and x = 600; beyond that
    // the view is centred on it again.
    const QPointF p = m_view.ToPixel(v.e, v.n);
    if (p.x() >= m_view.width * 0.25 && p.x() <= m_view.width * 0.75 && p.y() >= m_view.height * 0.25 &&
        p.y() <= m_view.height * 0.75)
        return;
    // Whole pixels, so that the kept picture moves rather than being drawn again.
    const double mpp = m_view.metresPerPixel;
    // At 0.5 m a pixel, a vehicle 130.2 m east of the centre is 260.4 pixels off. That rounds to
    // 260 and the centre moves 130 m, leaving the vehicle within half a pixel of the middle.
    const double dx = std::round((v.e - m_view.centreE) / mpp), dy = std::round((v.n - m_view.centreN) / mpp);
    m_view.centreE += dx * mpp;
    m_view.centreN += dy * mpp;
    emit ViewChanged();
    m_wantPaint = true;
}

// Gives the pixels that a frame area can touch, rounded outwards and cut to the widget; empty when
// the area is empty or out of view.
QRect CMapView::PixelsOf(const FrameArea& area) const
{
    if (area.empty)
        return {};
    const QPointF a = m_view.ToPixel(area.minE, area.maxN), b = m_view.ToPixel(area.maxE, area.minN);
    constexpr double Margin = 4.0; // the track's pen and its antialiasing
    // Limited while still a double, to just outside the view: an area far away at a close zoom
    // could give coordinates too large for an int.
    const double x0 = std::max(-1.0, std::floor(std::min(a.x(), b.x()) - Margin));
    const double y0 = std::max(-1.0, std::floor(std::min(a.y(), b.y()) - Margin));
    const double x1 = std::min(double(m_view.width) + 1.0, std::ceil(std::max(a.x(), b.x()) + Margin));
    const double y1 = std::min(double(m_view.height) + 1.0, std::ceil(std::max(a.y(), b.y()) + Margin));
    if (x1 <= x0 || y1 <= y0)
        return {};
    return QRect(QPoint(int(x0), int(y0)), QPoint(int(x1), int(y1))) & rect();
}

// Tries the cheapest way first: shift the kept picture after a pan, else redraw it whole, and
// lastly redraw the changed part. A shift counts in neither m_fullRenders nor m_partRenders.
void CMapView::EnsureBase()
{
    m_view.width = width();
    m_view.height = height();
    if (m_base.size() != size())
        m_baseValid = false;
    if (m_baseValid && !(m_baseView == m_view))
    {
        const double mpp = m_view.metresPerPixel;
        // How far the old picture must move on screen. At 0.5 m a pixel a centre going 10 m east
        // gives dx = -20: the picture moves left and a strip 20 pixels wide opens at the right
        // edge.
        const double dx = (m_baseView.centreE - m_view.centreE) / mpp,
                     dy = (m_view.centreN - m_baseView.centreN) / mpp;
        const double rx = std::round(dx), ry = std::round(dy);
        // The scale must be exactly the same, and the shift whole but for rounding error, or the
        // kept pixels would no longer lie on the new ones. A shift as large as the widget leaves
        // nothing to reuse.
        if (m_baseView.metresPerPixel == mpp && std::abs(dx - rx) < 1e-6 && std::abs(dy - ry) < 1e-6 &&
            std::abs(rx) < width() && std::abs(ry) < height())
        {
            // A pan by whole pixels: move what is kept, draw what it uncovers.
            QImage moved(size(), QImage::Format_RGB32);
            {
                QPainter p(&moved);
                p.drawImage(QPointF(rx, ry), m_base);
            }
            // Swapped in before the strips are drawn, because RenderBase paints into m_base.
            m_base.swap(moved);
            m_baseView = m_view;
            const int ix = int(rx), iy = int(ry);
            if (ix > 0)
                RenderBase(QRect(0, 0, ix, height()));
            else if (ix < 0)
                RenderBase(QRect(width() + ix, 0, -ix, height()));
            // After a slanting pan this strip overlaps the one before in a corner. That does no
            // harm, as RenderBase clears its rectangle first.
            if (iy > 0)
                RenderBase(QRect(0, 0, width(), iy));
            else if (iy < 0)
                RenderBase(QRect(0, height() + iy, width(), -iy));
        }
        else
            m_baseValid = false;
    }
    if (!m_baseValid)
    {
        m_base = QImage(size(), QImage::Format_RGB32);
        m_baseView = m_view;
        m_baseValid = true;
        // A full redraw takes in all changes gathered so far, so the marked area is dropped rather
        // than drawn twice.
        m_dirtyFrame = FrameArea{};
        ++m_fullRenders;
        RenderBase(rect());
        return;
    }
    // The changed area is held in metres, not pixels, so it still fits after the shift above and
    // is turned into pixels with the view as it now stands.
    if (!m_dirtyFrame.empty)
    {
        const QRect r = PixelsOf(m_dirtyFrame);
        m_dirtyFrame = FrameArea{};
        // A change out of view costs nothing now and may be forgotten: when a pan uncovers the
        // place, its strip is drawn from the current data.
        if (!r.isEmpty())
        {
            ++m_partRenders;
            RenderBase(r);
        }
    }
}

void CMapView::RenderBase(const QRect& pixels)
{
    if (pixels.isEmpty())
        return;
    QPainter p(&m_base);
    // The drawing below may reach beyond the rectangle (layers get the whole viewport), and the
    // clip keeps the pixels around it as they are.
    p.setClipRect(pixels);
    // Clearing first matters because coverage, areas and grid lines are translucent and would
    // darken with each redraw over themselves.
    p.fillRect(pixels, Sea);
    if (!m_map.Frame().IsSet())
        return;
    FrameArea area;
    double e = 0, n = 0;
    // The area reaches a little past the rectangle on all sides, so that things just over its edge
    // are still drawn. This corner is the south-west one, the next the north-east.
    m_view.ToFrame(QPointF(pixels.left() - 1, pixels.bottom() + 2), e, n);
    area.Add(e, n);
    m_view.ToFrame(QPointF(pixels.right() + 2, pixels.top() - 1), e, n);
    area.Add(e, n);
    DrawCharts(p, area);
    for (IMapLayer* l : m_layers)
    {
        // Saved and restored around each layer, so that a pen, transform or clip it sets doesn't
        // carry over to the next one or to the coverage.
        p.save();
        l->PaintLayer(p, m_view);
        p.restore();
    }
    DrawCoverage(p, area);
    DrawGridLines(p, area);
    DrawTrack(p, area);
}

void CMapView::DrawCharts(QPainter& p, const FrameArea& area)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (size_t k = 0; k < m_charts.size(); ++k)
    {
        const Chart& c = *m_charts[k];
        if (c.zone != m_map.Frame().Zone() || c.north != m_map.Frame().North())
            continue; // read for another frame: it is read again for this one
        if (!area.Intersects(c.minE, c.minN, c.maxE, c.maxN))
            continue;
        // A raster is stretched between its north-west and south-east corners, with no regard to
        // its shapes.
        if (!m_chartImages[k].isNull())
        {
            const QPointF a = m_view.ToPixel(c.minE, c.maxN), b = m_view.ToPixel(c.maxE, c.minN);
            p.drawImage(QRectF(a, b), m_chartImages[k]);
            continue;
        }
        // Shapes no larger than a pixel or two (a point, a distant sounding, an area seen from afar) are
        // set as a dot straight into the picture: a chart of a million of them draws in milliseconds.
        const double dot = 2.0 * m_view.metresPerPixel;
        // The dots are written past the painter, whose clip doesn't hold them, so plot has to keep
        // within this rectangle itself.
        const QRect clip = p.clipBoundingRect().toAlignedRect() & m_base.rect();
        for (const ChartShape& s : c.shapes)
        {
            // Part k runs from point starts[k] up to, but not including, starts[k + 1], so one
            // part needs two entries. The entries count points; xy holds two numbers for each.
            if (!area.Intersects(s.minE, s.minN, s.maxE, s.maxN) || s.starts.size() < 2 || s.xy.empty())
                continue;
            const auto plot = [&](double e, double n, QRgb colour)
            {
                const QPointF at = m_view.ToPixel(e, n);
                // A block of three by three pixels: a point at x = 10.4 fills columns 9 to 11.
                const int x0 = int(std::floor(at.x())) - 1, y0 = int(std::floor(at.y())) - 1;
                for (int y = std::max(y0, clip.top()); y <= std::min(y0 + 2, clip.bottom()); ++y)
                {
                    auto* line = reinterpret_cast<QRgb*>(m_base.scanLine(y));
                    for (int x = std::max(x0, clip.left()); x <= std::min(x0 + 2, clip.right()); ++x)
                        line[x] = colour;
                }
            };
            if (s.kind == ChartShape::Point)
            {
                for (size_t i = 0; i + 1 < s.xy.size(); i += 2)
                    plot(s.xy[i], s.xy[i + 1], LineColour.rgb());
                continue;
            }
            // Both sides must be under two pixels; at 0.5 m a pixel that is 1 m. A long thin shape
            // is still drawn as a path.
            if (s.maxE - s.minE < dot && s.maxN - s.minN < dot)
            {
                plot((s.minE + s.maxE) / 2.0, (s.minN + s.maxN) / 2.0,
                     (s.kind == ChartShape::Area ? AreaEdge : LineColour).rgb());
                continue;
            }
            QPainterPath path;
            // With this rule a ring inside another ring of the same area is left open as a hole.
            path.setFillRule(Qt::OddEvenFill);
            for (size_t part = 0; part + 1 < s.starts.size(); ++part)
            {
                QPolygonF poly;
                for (uint32_t i = s.starts[part]; i < s.starts[part + 1]; ++i)
                    poly << m_view.ToPixel(s.xy[2 * i], s.xy[2 * i + 1]);
                if (s.kind == ChartShape::Area)
                    path.addPolygon(poly), path.closeSubpath();
                else
                    path.addPolygon(poly);
            }
            if (s.kind == ChartShape::Area)
            {
                p.setPen(QPen(AreaEdge, 1.0));
                p.setBrush(AreaFill);
            }
            else
            {
                p.setPen(QPen(LineColour, 1.0));
                p.setBrush(Qt::NoBrush);
            }
            p.drawPath(path);
        }
    }
    p.restore();
}

// Returns the tile's picture, one pixel a cell, painting it again only when the tile has been
// touched since. The pointer must be to a coverage tile, as the cast checks nothing. The reference
// holds until m_tiles is cleared.
const QImage& CMapView::CoverageImage(const void* tileKey, int64_t, int64_t)
{
    const auto& t = *static_cast<const CTileGrid<CoverageCell>::Tile*>(tileKey);
    // Through uint32_t first, so that a negative y doesn't spread its sign bits over x's half: x =
    // 1, y = -1 gives 0x00000001FFFFFFFF.
    const uint64_t key = (uint64_t(uint32_t(t.key.x)) << 32) | uint32_t(t.key.y);
    TileImage& ti = m_tiles[key];
    if (!ti.image.isNull() && ti.drawn == t.touched)
        return ti.image;
    constexpr int Side = CTileGrid<CoverageCell>::Side;
    if (ti.image.isNull())
        ti.image = QImage(Side, Side, QImage::Format_ARGB32_Premultiplied);
    // Entry 0 is fully transparent, so the pass count serves directly as the index and unseen
    // cells let the chart show through.
    QRgb hf[4] = {0, Premultiplied(HfRamp[0]), Premultiplied(HfRamp[1]), Premultiplied(HfRamp[2])};
    QRgb lf[4] = {0, Premultiplied(LfRamp[0]), Premultiplied(LfRamp[1]), Premultiplied(LfRamp[2])};
    for (int row = 0; row < Side; ++row)
    {
        // The image's first line is the tile's northern row.
        auto* line = reinterpret_cast<QRgb*>(ti.image.scanLine(Side - 1 - row));
        for (int col = 0; col < Side; ++col)
        {
            const CoverageCell& c = t.At(col, row);
            // Seven passes count as 3, the last colour. A hidden sonar counts as 0, so with HF
            // hidden LF shows in all the cells it has seen.
            const int h = m_showCoverage[0] ? std::min<int>(c.count[0], 3) : 0;
            const int l = m_showCoverage[1] ? std::min<int>(c.count[1], 3) : 0;
            line[col] = h ? hf[h] : lf[l];
        }
    }
    ti.drawn = t.touched;
    return ti.image;
}

void CMapView::DrawCoverage(QPainter& p, const FrameArea& area)
{
    if (!m_showCoverage[0] && !m_showCoverage[1])
        return;
    const auto& grid = m_map.Coverage().Grid();
    // Tiles are kept by their index alone, and with another cell size the same index means another
    // place.
    if (grid.CellSize() != m_tilesCell)
    {
        m_tiles.clear();
        m_tilesCell = grid.CellSize();
    }
    const double tile = grid.CellSize() * CTileGrid<CoverageCell>::Side;
    // Cells as blocks at every zoom: smoothing would blur the edges of gaps, and Qt's smooth scaling
    // hands each tile to a thread pool, which costs more than the drawing.
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    grid.ForTilesIn(area.minE, area.minN, area.maxE, area.maxN,
                    [&](const CTileGrid<CoverageCell>::Tile& t)
                    {
                        const QImage& img = CoverageImage(&t, t.key.x, t.key.y);
                        // Only the whole cells of the tile that the area shows: a tile blown up
                        // many times over costs Qt the whole of it otherwise.
                        const double cell = grid.CellSize(), e0 = t.key.x * tile, n0 = t.key.y * tile;
                        constexpr int Side = CTileGrid<CoverageCell>::Side;
                        // Columns and rows are rounded outwards to whole cells. With cells of 0.5
                        // m and an area from 3.2 to 10.1 m into the tile, c0 is 6 and c1 is 21, so
                        // columns 6 to 20 are drawn.
                        const int c0 = std::clamp(int(std::floor((area.minE - e0) / cell)), 0, Side);
                        const int c1 = std::clamp(int(std::ceil((area.maxE - e0) / cell)), 0, Side);
                        const int r0 = std::clamp(int(std::floor((area.minN - n0) / cell)), 0, Side);
                        const int r1 = std::clamp(int(std::ceil((area.maxN - n0) / cell)), 0, Side);
                        if (c1 <= c0 || r1 <= r0)
                            return;
                        // Screen corners of that block, north-west then south-east. Since row 0 is
                        // the southern one, the picture is read from line Side - r1 downwards.
                        const QPointF a = m_view.ToPixel(e0 + c0 * cell, n0 + r1 * cell);
                        const QPointF b = m_view.ToPixel(e0 + c1 * cell, n0 + r0 * cell);
                        // Image rows run from the tile's northern edge.
                        p.drawImage(QRectF(a, b), img, QRectF(c0, Side - r1, c1 - c0, r1 - r0));
                    });
    p.restore();
}

void CMapView::DrawTrack(QPainter& p, const FrameArea& area)
{
    const CSurveyTrack& track = m_map.Track();
    if (track.Empty())
        return;
    const int level = track.LevelFor(m_view.metresPerPixel);
    // The pen is 2 pixels wide, so a line running just outside the area can still mark pixels
    // inside it. Four pixels match the margin in PixelsOf.
    const double margin = 4.0 * m_view.metresPerPixel;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(TrackColour, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Track points are offsets from this origin, which is added back before the change to pixels.
    const double oe = track.OriginE(), on = track.OriginN();
    QPolygonF poly;
    track.ForChunksIn(level, area.minE - margin, area.minN - margin, area.maxE + margin, area.maxN + margin,
                      [&](const CSurveyTrack::DrawPoint* pts, size_t count)
                      {
                          poly.clear();
                          for (size_t k = 0; k < count; ++k)
                          {
                              // A new segment number ends the line, so that no stroke joins two
                              // separate stretches of track.
                              if (k > 0 && pts[k].segment != pts[k - 1].segment)
                              {
                                  p.drawPolyline(poly);
                                  poly.clear();
                              }
                              poly << m_view.ToPixel(oe + pts[k].x, on + pts[k].y);
                          }
                          // A polyline of one point draws nothing, so a lone point at the end of a
                          // chunk is set as a dot.
                          if (poly.size() == 1)
                              p.drawPoint(poly[0]);
                          else
                              p.drawPolyline(poly);
                      });
    p.restore();
}

void CMapView::DrawContacts(QPainter& p)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(Sized(font(), 9, true));
    for (const MapContact& c : m_map.Contacts())
    {
        const QPointF at = m_view.ToPixel(c.e, c.n);
        // The limit is wider on the left because the name stands to the right of the symbol and
        // may still show when the symbol itself has left the view.
        if (at.x() < -200 || at.y() < -20 || at.x() > width() + 20 || at.y() > height() + 20)
            continue;
        p.setPen(QPen(Qt::black, 1.5));
        p.setBrush(QColor(255, 220, 0));
        p.drawEllipse(at, 5.0, 5.0);
        p.drawLine(at + QPointF(-8, 0), at + QPointF(-5, 0));
        p.drawLine(at + QPointF(5, 0), at + QPointF(8, 0));
        p.drawLine(at + QPointF(0, -8), at + QPointF(0, -5));
        p.drawLine(at + QPointF(0, 5), at + QPointF(0, 8));
        Halo(p, at + QPointF(10, 4), c.name, Qt::black);
    }
    p.restore();
}

uint32_t CMapView::ContactAt(const QPointF& pixel) const
{
    uint32_t best = 0;
    // The limit shrinks to each nearer contact found, so the nearest wins, and of two equally near
    // the first in the list. It starts at 8.5 pixels, and a contact exactly that far is not hit.
    double bestD = ContactHitRadius + 0.5;
    for (const MapContact& c : m_map.Contacts())
    {
        const QPointF at = m_view.ToPixel(c.e, c.n);
        const double d = std::hypot(at.x() - pixel.x(), at.y() - pixel.y());
        if (d < bestD)
        {
            bestD = d;
            best = c.id;
        }
    }
    return best;
}

void CMapView::DrawVehicle(QPainter& p)
{
    const auto& v = m_map.CurrentVehicle();
    if (!v.known)
        return;
    const QPointF at = m_view.ToPixel(v.e, v.n);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(at);
    // The screen's y runs down, so a positive angle turns clockwise and the shape, drawn pointing
    // up, heads right at a bearing of 90.
    p.rotate(v.bearing);
    // Half of 18 is 9, in pixels at every zoom: the bow lies 10.8 ahead of the position, the stern
    // 9 behind, and the heading line ends 28.8 ahead.
    const double s = VehicleSize / 2.0;
    // A hull with a heading line ahead of it, as chart plotters draw a vessel (an arrowhead would pass
    // for the pointer).
    p.setPen(QPen(Qt::black, 1.2, Qt::DashLine));
    p.drawLine(QPointF(0, -s * 1.2), QPointF(0, -s * 3.2));
    const QPointF shape[5] = {
        {0, -s * 1.2}, {s * 0.55, -s * 0.2}, {s * 0.45, s}, {-s * 0.45, s}, {-s * 0.55, -s * 0.2}};
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(QColor(255, 90, 0));
    p.drawPolygon(shape, 5);
    p.restore();
}

// At 0.5 m a pixel this is Nice(60) = 100 m, or 200 pixels between lines; the gap is at least 120
// pixels. The lines and their labels both take the step from here and so agree.
double CMapView::GridStep() const
{
    return Nice(120.0 * m_view.metresPerPixel);
}

void CMapView::DrawGridLines(QPainter& p, const FrameArea& area)
{
    // In the kept picture, under the track: the lines stay where they are in the frame as it moves.
    const double step = GridStep();
    p.save();
    p.setPen(QPen(QColor(40, 60, 80, 60), 1.0));
    // Starts at the first multiple of the step within the area: from 1230 with a step of 100 that
    // is 1300. Counted from the frame's zero, the lines of a strip drawn later meet those already
    // there.
    for (double e = std::ceil(area.minE / step) * step; e <= area.maxE; e += step)
    {
        const double x = std::round(m_view.ToPixel(e, 0).x()) + 0.5;
        p.drawLine(QPointF(x, 0), QPointF(x, height()));
    }
    for (double n = std::ceil(area.minN / step) * step; n <= area.maxN; n += step)
    {
        const double y = std::round(m_view.ToPixel(0, n).y()) + 0.5;
        p.drawLine(QPointF(0, y), QPointF(width(), y));
    }
    p.restore();
}

// The labels stay at the widget's edges while the map moves under them. In the kept picture they
// would be carried along by a pan.
void CMapView::DrawGrid(QPainter& p)
{
    if (!m_map.Frame().IsSet())
        return;
    const double step = GridStep();
    const FrameArea a = m_view.Area();
    p.save();
    p.setFont(Sized(font(), 8));
    // Eastings along the top, northings down the left, clear of each other's corner.
    for (double e = std::ceil(a.minE / step) * step; e <= a.maxE; e += step)
        if (const double x = m_view.ToPixel(e, 0).x(); x > 80.0)
            Halo(p, QPointF(x + 3, 12), Metres(e) + " E", QColor(30, 45, 60));
    for (double n = std::ceil(a.minN / step) * step; n <= a.maxN; n += step)
        if (const double y = m_view.ToPixel(0, n).y(); y > 30.0)
            Halo(p, QPointF(3, y - 3), Metres(n) + " N", QColor(30, 45, 60));
    p.restore();
}

void CMapView::DrawScaleAndNorth(QPainter& p)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(Sized(font(), 8));
    // Scale bar, bottom left: a nice length of at most 150 pixels.
    const double length = NiceBelow(150.0 * m_view.metresPerPixel);
    // At 0.5 m a pixel the limit is 75 m, so the bar stands for 50 m and is 100 pixels long.
    const double px = length / m_view.metresPerPixel;
    const QPointF origin(14, height() - 16);
    p.setPen(QPen(Qt::black, 2.0));
    p.drawLine(origin, origin + QPointF(px, 0));
    p.drawLine(origin, origin + QPointF(0, -6));
    p.drawLine(origin + QPointF(px, 0), origin + QPointF(px, -6));
    const QString label =
        length >= 1000.0 ? QString::number(length / 1000.0) + " km" : QString::number(length) + " m";
    Halo(p, origin + QPointF(px / 2 - p.fontMetrics().horizontalAdvance(label) / 2.0, -8), label, Qt::black);

    // North arrow, top right: true north, turned from grid north by the convergence at the centre.
    double convergence = 0.0, lat = 0, lon = 0;
    // When the frame isn't set or the centre can't be turned into latitude and longitude, the
    // convergence stays 0 and the arrow points straight up.
    if (m_map.Frame().IsSet() && m_map.Frame().Inverse(m_view.centreE, m_view.centreN, lat, lon))
        m_map.Frame().Convergence(lat, lon, convergence);
    // The painter is moved and turned only now, as the scale bar above is placed in plain widget
    // coordinates.
    p.translate(width() - 30, 44);
    p.rotate(convergence);
    const QPointF arrow[3] = {{0, -22}, {8, 10}, {-8, 10}};
    p.setPen(QPen(Qt::black, 1.2));
    p.setBrush(Qt::white);
    p.drawPolygon(arrow, 3);
    const QPointF half[3] = {{0, -22}, {0, 10}, {-8, 10}};
    p.setBrush(Qt::black);
    p.drawPolygon(half, 3);
    p.setFont(Sized(font(), 8, true));
    Halo(p, QPointF(-4, 24), QStringLiteral("N"), Qt::black);
    p.restore();
}

// Stacks the legends upwards from the bottom right corner; `bottom` is the lowest line still free
// and rises past each one drawn. Layers with an empty legend size take no room.
void CMapView::DrawLegends(QPainter& p)
{
    p.save();
    p.setFont(Sized(font(), 8));
    int bottom = height() - 8;
    const int right = width() - 8;
    for (IMapLayer* l : m_layers)
    {
        const QSize s = l->LegendSize();
        if (s.isEmpty())
            continue;
        const QRect r(right - s.width(), bottom - s.height(), s.width(), s.height());
        l->PaintLegend(p, r);
        bottom = r.top() - 6;
    }
    // The coverage's own: passes of each sonar shown.
    const char* names[2] = {"HF", "LF"};
    const QColor* ramps[2] = {HfRamp, LfRamp};
    // Counted down because the stack grows upwards: LF is drawn first and HF ends above it.
    for (int s = 1; s >= 0; --s)
    {
        if (!m_showCoverage[s])
            continue;
        int x = right - 3 * 30;
        const int y = bottom - 14;
        Halo(p, QPointF(x - 22, y + 11), QString::fromLatin1(names[s]), Qt::black);
        for (int k = 0; k < 3; ++k, x += 30)
        {
            // The ramp colours are translucent, so a white ground keeps the chart beneath from
            // tinting the samples.
            p.fillRect(QRect(x, y, 12, 12), Qt::white);
            p.fillRect(QRect(x, y, 12, 12), ramps[s][k]);
            p.setPen(QColor(60, 60, 60));
            p.drawRect(QRect(x, y, 12, 12));
            Halo(p, QPointF(x + 14, y + 11), k == 2 ? QStringLiteral("3+") : QString::number(k + 1),
                 Qt::black);
        }
        bottom = y - 4;
    }
    p.restore();
}

// The order is the stacking: each item drawn later covers those before it, with the legends on
// top.
void CMapView::Draw(QPainter& painter)
{
    EnsureBase();
    painter.drawImage(0, 0, m_base);
    // Without a frame there are no positions to draw, and RenderBase has filled the kept picture
    // with sea only.
    if (!m_map.Frame().IsSet())
    {
        painter.setPen(QColor(60, 70, 80));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Waiting for the first position"));
        return;
    }
    DrawGrid(painter);
    DrawContacts(painter);
    DrawVehicle(painter);
    DrawScaleAndNorth(painter);
    DrawLegends(painter);
}

void CMapView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    Draw(p);
}

void CMapView::resizeEvent(QResizeEvent*)
{
    // Set here as well as in EnsureBase, so that pointer positions and zooms between the resize
    // and the next paint are reckoned with the new size.
    m_view.width = width();
    m_view.height = height();
    m_baseValid = false;
}

void CMapView::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // m_dragging says that the left button is held, m_dragged that the pointer has since moved far
    // enough to pan. A release with the second still false is a click.
    m_dragging = true;
    m_dragged = false;
    m_dragFrom = e->position();
}

void CMapView::mouseMoveEvent(QMouseEvent* e)
{
    double fe = 0, fn = 0;
    m_view.ToFrame(e->position(), fe, fn);
    emit PointerMoved(m_map.Frame().IsSet(), fe, fn);
    if (!m_dragging)
        return;
    const QPointF d = e->position() - m_dragFrom;
    // Lets a slightly shaky click remain a click: 1 pixel across and 1 down make 2 and are
    // ignored. Once the limit has been passed, smaller moves pan too.
    if (!m_dragged && std::abs(d.x()) + std::abs(d.y()) < 3.0)
        return;
    m_dragged = true;
    const double dx = std::round(d.x()), dy = std::round(d.y());
    // Advances by the rounded step only, so the rest carries over: a move of 4.6 pixels pans 5 and
    // leaves -0.4 for the next event. The map keeps up with the pointer while the pans stay whole
    // pixels.
    m_dragFrom += QPointF(dx, dy);
    if (m_follow)
    {
        m_follow = false;
        emit FollowStopped();
    }
    // The centre goes against the drag: pulling right shows more of the west, and pulling down
    // more of the north, as northings grow upwards.
    SetViewport(m_view.centreE - dx * m_view.metresPerPixel, m_view.centreN + dy * m_view.metresPerPixel,
                m_view.metresPerPixel);
}

void CMapView::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !m_dragging)
        return;
    m_dragging = false;
    if (m_dragged)
        return;
    const uint32_t id = ContactAt(e->position());
    if (id && m_openContact)
        m_openContact(id);
}

void CMapView::wheelEvent(QWheelEvent* e)
{
    const double notches = e->angleDelta().y() / 120.0;
    if (notches == 0.0)
        return;
    // Qt reports 120 for a usual wheel notch. One notch up gives a factor of 0.8, from 0.5 to 0.4
    // m a pixel, and one back down restores it. Finer wheels and touchpads give fractions of a
    // notch and zoom in smaller steps.
    ZoomAbout(e->position(), std::pow(1.25, -notches));
    e->accept();
}

void CMapView::leaveEvent(QEvent*)
{
    emit PointerMoved(false, 0, 0);
}
