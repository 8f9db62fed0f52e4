/*
 * Draws the depth strip into an offscreen picture and copies it to the window. A sample goes into
 * the depth window, which decides the visible depths, and only marks the area for repainting; the
 * later Paint calls Render, which redraws the picture from that state. Init must come first, since
 * without a bound window a request to paint is dropped. The setters and Resize work the same way,
 * state first and then a request.
 */
#include "vehicle/DepthProfile.h"

#include "platform/ColourRef.h"

#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace
{
QFont ProfileFont(int pixels)
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(pixels);
    f.setWeight(QFont::Thin);
    f.setStyleHint(QFont::SansSerif);
    return f;
}

// Text on the profile's ground, its top-left at (x, y).
void OpaqueText(QPainter& p, const QColor& ground, const QColor& colour, int x, int y, const QString& text)
{
    const QFontMetrics m(p.font());
    const QRect cell(x, y, m.horizontalAdvance(text), m.height());
    p.fillRect(cell, ground);
    p.setPen(colour);
    p.drawText(cell, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
}
} // namespace

CDepthProfile::CDepthProfile() = default;
CDepthProfile::~CDepthProfile() = default;

bool CDepthProfile::Init(QWidget* window, int left, int top, int right, int bottom)
{
    m_window = window;
    // The right and bottom arguments lie one past the last pixel, while QRect counts its corners
    // as inside: 0 to 400 becomes columns 0 to 399, 400 wide.
    m_area = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    // A QImage with a zero side is null, so an empty area still gets one pixel and does not count
    // as a failed allocation.
    m_memory = QImage(std::max(1, m_area.width()), std::max(1, m_area.height()), QImage::Format_RGB32);
    if (m_memory.isNull())
        return false;
    m_depths.Init(m_area.width(), m_area.height());
    MakeFonts();
    m_trail.reserve(int(CDepthWindow::HistoryLength));
    RequestPaint();
    return true;
}

void CDepthProfile::MakeFonts()
{
    m_scaleFont = ProfileFont(14);
    m_figureFont = ProfileFont(16);
    m_fontsMade = true;
}

void CDepthProfile::AddSample(double depth, double altitude)
{
    m_depths.AddSample(depth, altitude);
    RequestPaint();
}

// Leaves the picture alone; the next Render sees that its size differs from the area and makes a
// new one.
void CDepthProfile::Resize(int left, int top, int right, int bottom)
{
    m_area = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    m_depths.Resize(m_area.width(), m_area.height());
    RequestPaint();
}

void CDepthProfile::RequestPaint()
{
    if (m_window)
        m_window->update(m_area);
}

void CDepthProfile::Paint(QPainter& painter)
{
    painter.drawImage(m_area.topLeft(), Render());
}

const QImage& CDepthProfile::Render()
{
    const QSize size(std::max(1, m_area.width()), std::max(1, m_area.height()));
    if (m_memory.size() != size)
        m_memory = QImage(size, QImage::Format_RGB32);
    if (m_memory.isNull())
        return m_memory;
    if (!m_fontsMade)
        MakeFonts(); // released, or drawn before Init
    QPainter p(&m_memory);
    p.fillRect(m_memory.rect(), colour::ToQColor(m_background));
    // Order matters: the vehicle and its figures cover the cross lines and the limit colour, and
    // the trail goes over everything.
    DrawScale(p);
    DrawVehicle(p);
    DrawTrail(p);
    return m_memory;
}

void CDepthProfile::DrawScale(QPainter& p)
{
    const int h = m_depths.Height();
    const int top = m_depths.TopDepth();
    const int limitRow = m_depths.LimitRow();
    const QColor ground = colour::ToQColor(m_background);
    QPen cross(colour::ToQColor(m_crossLine), 1, Qt::DotLine);
    const QPen tick(colour::ToQColor(m_axis), 1);
    p.setFont(m_scaleFont);
    // Every 25 m down to the limit row; a mark at the limit itself goes under the limit colour.
    const int first = int(std::ceil(top / 25.0) * 25.0);
    // With the top at 310 the first mark is 325, on row 15.
    for (long long D = first; D - top < h && D - top <= limitRow; D += 25)
    {
        const int y = int(D - top);
        p.setPen(cross);
        p.drawLine(15, y, m_area.width(), y);
        p.setPen(tick);
        p.drawLine(0, y, 9, y);
        OpaqueText(p, ground, colour::ToQColor(m_text), 15, y - 5, QString::asprintf("%d", int(D)));
    }
    // The fill also covers the lower part of a mark at the limit. For limit row 100 of 300 it
    // takes rows 100 to 299; the thick axis line is drawn only while no row reaches the limit.
    if (limitRow < h)
        p.fillRect(QRect(0, limitRow, m_area.width(), h - limitRow), colour::ToQColor(LimitColour));
    else
    {
        p.setPen(QPen(colour::ToQColor(m_axis), 5));
        p.drawLine(0, 0, 0, h);
    }
}

void CDepthProfile::DrawVehicle(QPainter& p)
{
    int r = 0;
    const int x0 = m_depths.VehicleX();
    if (m_depths.VehicleRow(r))
    {
        // Nose to the right.
        const QPoint hull[] = {{x0, r},          {x0, r + 9},  {x0 + 3, r + 9},  {x0 + 6, r + 3},
                               {x0 + 30, r + 6}, {x0 + 36, r}, {x0 + 30, r - 6}, {x0 + 6, r - 3},
                               {x0 + 3, r - 9},  {x0, r - 9}};
        p.setPen(QPen(colour::ToQColor(VehicleOutlineColour), 1));
        p.setBrush(colour::ToQColor(m_vehicle));
        p.drawPolygon(hull, int(std::size(hull)));
        p.setBrush(Qt::NoBrush);
    }
    else
        r = m_depths.Height() / 2; // a depth that is not a number still shows its figures
    p.setFont(m_figureFont);
    const QColor ground = colour::ToQColor(m_background);
    const QColor text = colour::ToQColor(m_text);
    OpaqueText(p, ground, text, x0, r - 26,
               QString::asprintf("Depth = %.1f m", double(m_depths.LastDepth())));
    OpaqueText(p, ground, text, x0, r + 9, QString::asprintf("Alt.    = %.1f m", m_depths.LastAltitude()));
}

void CDepthProfile::DrawTrail(QPainter& p)
{
    const auto& history = m_depths.History();
    if (history.size() < 2)
        return;
    p.setPen(QPen(colour::ToQColor(m_historyColour), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    m_trail.clear();
    auto flush = [&]
    {
        if (m_trail.size() > 1)
            p.drawPolyline(m_trail.constData(), int(m_trail.size()));
        m_trail.clear();
    };
    // As many as fit left of the vehicle; a depth that is not a number leaves a gap.
    const int x0 = m_depths.VehicleX();
    // The newest depth sits at the vehicle, each older one 2 pixels further left. Stopping at -2
    // lets the line run past the picture's edge: from x0 = 280, i ends at 141. An area narrower
    // than 118 pixels gets no trail, because x0 is its width less 120.
    for (size_t i = 0; i < history.size() && x0 - 2 * int(i) >= -2; ++i)
    {
        int y = 0;
        if (!m_depths.TrailRow(history[i], y))
        {
            flush();
            continue;
        }
        m_trail.push_back(QPoint(x0 - 2 * int(i), y));
    }
    flush();
}

void CDepthProfile::SetBackgroundColour(std::uint32_t c)
{
    m_background = c & 0xFFFFFF;
    RequestPaint();
}

void CDepthProfile::SetAxisColour(std::uint32_t c)
{
    m_axis = c & 0xFFFFFF;
    RequestPaint();
}

void CDepthProfile::SetHistoryColour(std::uint32_t c)
{
    m_historyColour = c & 0xFFFFFF;
    RequestPaint();
}

void CDepthProfile::SetTextColour(std::uint32_t c)
{
    m_text = c & 0xFFFFFF;
    RequestPaint();
}

void CDepthProfile::SetCrossLineColour(std::uint32_t c)
{
    m_crossLine = c & 0xFFFFFF;
    RequestPaint();
}

void CDepthProfile::SetVehicleColour(std::uint32_t c)
{
    // The test comes before the mask, so only a value that is zero in all 32 bits keeps the
    // current colour.
    if (c != 0)
        m_vehicle = c & 0xFFFFFF;
    RequestPaint();
}

// Gives up the picture, fonts and trail storage and forgets the window, but keeps the depths, the
// area and the colours, so Render still works afterwards and rebuilds what it needs; only requests
// to paint stop.
void CDepthProfile::ReleaseResources()
{
    m_memory = QImage();
    m_trail = QVector<QPoint>();
    m_scaleFont = m_figureFont = QFont();
    m_fontsMade = false;
    m_window = nullptr;
}
