#include "vehicle/TimeSeriesPlot.h"

#include "platform/ColourRef.h"
#include "vehicle/ChartMath.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace
{
// Point sizes at the 96 dots per inch the chart was laid out for.
int PixelsOfPoints(double points)
{
    // 8.8 points give 11.73, rounded to 12 pixels, whatever the screen's own resolution.
    return int(std::lround(points * 96.0 / 72.0));
}

unsigned MaximisedWidth(QWidget* window)
{
    // A null window, or one without a screen, falls back to the primary screen; with no screen at
    // all the width is 1920.
    QScreen* screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? unsigned(std::max(1, screen->availableGeometry().width())) : 1920u;
}

QPen SolidPen(std::uint32_t c, int width)
{
    return QPen(colour::ToQColor(c), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}
} // namespace

CTimeSeriesPlot::CTimeSeriesPlot() = default;
CTimeSeriesPlot::~CTimeSeriesPlot() = default;

bool CTimeSeriesPlot::Init(QWidget* window, unsigned historyLength)
{
    m_window = window;
    m_paneRect = window ? window->rect() : QRect();
    m_pane = QImage(std::max(1, m_paneRect.width()), std::max(1, m_paneRect.height()), QImage::Format_RGB32);
    if (m_pane.isNull())
        return false;
    m_historyLength = historyLength ? historyLength : MaximisedWidth(window);
    // Values added before Init may exceed the length now chosen; the oldest go.
    for (auto& h : m_history)
        while (h.size() > m_historyLength)
            h.pop_front();
    m_points.reserve(int(std::min<unsigned>(m_historyLength, 1u << 20)));
    MakeDrawingTools();
    Update();
    return true;
}

void CTimeSeriesPlot::MakeDrawingTools()
{
    m_axesPenWide = SolidPen(m_axes, 8);
    m_axesPenThin = SolidPen(m_axes, 1);
    for (int k = 0; k < LineCount; ++k)
        m_linePen[size_t(k)] = SolidPen(m_lineColour[size_t(k)], 2);
    m_labelFont = QFont(QStringLiteral("Liberation Sans"));
    m_labelFont.setPixelSize(PixelsOfPoints(8.8));
    m_toolsMade = true;
}

void CTimeSeriesPlot::AddValue(float value, int line)
{
    if (!ValidLine(line))
        return;
    std::deque<float>& h = m_history[size_t(line - 1)];
    // Before Init the chart keeps what a maximised window could show.
    if (!m_historyLength)
        m_historyLength = MaximisedWidth(nullptr);
    // Making room first keeps the size within the limit, which is at least 1 by here, so the front
    // exists.
    if (h.size() >= m_historyLength)
        h.pop_front();
    h.push_back(value);
}

void CTimeSeriesPlot::Update()
{
    // Interval 3: three calls only count up and the fourth asks for a paint; 0 lets every call
    // through.
    if (m_updateCounter < m_updateInterval)
    {
        ++m_updateCounter;
        return;
    }
    m_updateCounter = 0;
    ++m_redraws;
    if (m_window)
        m_window->update();
}

const QImage& CTimeSeriesPlot::Paint(int left, int top, int right, int bottom)
{
    // right and bottom lie just outside the pane while QRect's corner is inside, hence the - 1.
    m_paneRect = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    const QSize size(std::max(1, right - left), std::max(1, bottom - top));
    if (m_pane.size() != size)
        m_pane = QImage(size, QImage::Format_RGB32);
    Redraw();
    return m_pane;
}

void CTimeSeriesPlot::Redraw()
{
    if (m_pane.isNull())
        return;
    const int width = m_pane.width();
    const int h = m_pane.height();
    if (m_trace.width() != width)
        m_trace = QImage(width, chart::TraceRows, QImage::Format_RGB32);
    if (m_trace.isNull())
        return;
    if (!m_toolsMade)
        MakeDrawingTools(); // released, or painted before Init

    const QColor background = colour::ToQColor(m_background);
    {
        QPainter trace(&m_trace);
        trace.fillRect(m_trace.rect(), background);
        trace.setPen(m_axesPenWide);
        trace.drawLine(0, 0, 0, chart::TraceRows);
    }

    QPainter pane(&m_pane);
    // Rows of the band beyond the trace image (the scale of 180 reaches one past it) show the ground.
    pane.fillRect(m_pane.rect(), background);
    const chart::Band band = chart::ScaleBand(m_scale);
    pane.drawImage(QRectF(0, 0, width, h), m_trace, QRectF(0, band.top, width, band.height));
    // The lines go onto the pane itself, at the trace rows' places: stretched from the trace image, a
    // value would move in steps of half a unit and a line be as thick as the stretch.
    for (int k = 0; k < LineCount; ++k)
        if (m_lineEnabled[size_t(k)])
            DrawLine(pane, k, band);

    pane.setPen(m_axesPenThin);
    pane.drawLine(0, h / 2, width, h / 2);

    pane.setFont(m_labelFont);
    const QFontMetrics metrics(m_labelFont);
    const double half = m_scale * 0.5;
    const std::pair<int, QString> labels[] = {{chart::UpperTickRow(h), QString::asprintf("%.1f", half)},
                                              {chart::LowerTickRow(h), QString::asprintf("-%.1f", half)}};
    for (const auto& [row, text] : labels)
    {
        pane.setPen(m_axesPenThin);
        pane.drawLine(0, row, 7, row);
        // Opaque text: the label sits on the chart's ground, not on the lines.
        const QRect cell(13, row - 7, metrics.horizontalAdvance(text), metrics.height());
        pane.fillRect(cell, background);
        pane.setPen(colour::ToQColor(m_text));
        pane.drawText(cell, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
    }
}

void CTimeSeriesPlot::DrawLine(QPainter& painter, int k, const chart::Band& band)
{
    const std::deque<float>& h = m_history[size_t(k)];
    const size_t c = h.size();
    if (c == 0)
        return;
    painter.setPen(m_linePen[size_t(k)]);
    const int width = m_pane.width();
    const int height = m_pane.height();
    // Only the values whose segments reach the pane are drawn; a value that is not a number leaves a gap.
    m_points.clear();
    auto flush = [&]
    {
        // A polyline needs two points: a lone value between gaps draws nothing.
        if (m_points.size() > 1)
            painter.drawPolyline(m_points.constData(), int(m_points.size()));
        m_points.clear();
    };
    for (size_t i = chart::FirstVisible(width, XStep, c); i < c; ++i)
    {
        const float v = h[i];
        if (std::isnan(v))
        {
            flush();
            continue;
        }
        // To the pane's nearest pixel: whole pixels keep the painter on its fast path for lines.
        const double y = chart::PaneY(chart::Row(v), band.top, band.height, height);
        m_points.push_back(
            QPoint(chart::PointX(width, XStep, c, i), int(std::lround(std::clamp(y, -1e6, 1e6)))));
    }
    flush();
}

void CTimeSeriesPlot::SetLineEnabled(int line, bool enabled)
{
    // No Update here, unlike the colour setters: the change shows at the next redraw.
    if (ValidLine(line))
        m_lineEnabled[size_t(line - 1)] = enabled;
}

void CTimeSeriesPlot::SetBackgroundColour(std::uint32_t c)
{
    // The top byte is dropped, leaving 0x00BBGGRR. Update counts this call like any other, so with
    // an interval set the paint may come later.
    m_background = c & 0xFFFFFF;
    Update();
}

void CTimeSeriesPlot::SetAxesColour(std::uint32_t c)
{
    m_axes = c & 0xFFFFFF;
    // The pens hold their own colour and Redraw builds them only when none have been made, so they
    // are replaced here.
    m_axesPenWide = SolidPen(m_axes, 8);
    m_axesPenThin = SolidPen(m_axes, 1);
    Update();
}

void CTimeSeriesPlot::SetLineColour(std::uint32_t c, int line)
{
    if (ValidLine(line))
    {
        m_lineColour[size_t(line - 1)] = c & 0xFFFFFF;
        m_linePen[size_t(line - 1)] = SolidPen(c & 0xFFFFFF, 2);
    }
    Update();
}

void CTimeSeriesPlot::SetTextColour(std::uint32_t c)
{
    m_text = c & 0xFFFFFF;
    Update();
}

void CTimeSeriesPlot::SetScale(int scale)
{
    m_scale = std::clamp(scale, 0, chart::MaxScale);
    Update();
}

void CTimeSeriesPlot::SetUpdateInterval(unsigned interval)
{
    m_updateCounter = 0;
    m_updateInterval = interval;
}

void CTimeSeriesPlot::ReleaseResources()
{
    m_trace = QImage();
    m_pane = QImage();
    m_points = QVector<QPoint>();
    m_axesPenWide = m_axesPenThin = QPen();
    m_linePen.fill(QPen());
    m_labelFont = QFont();
    // Colours, scale and history stay; clearing this flag makes the next redraw build pens and
    // font again.
    m_toolsMade = false;
    // The pane goes with the window; a later Init binds the chart again.
    m_window = nullptr;
}

const std::deque<float>& CTimeSeriesPlot::History(int line) const
{
    // One shared empty deque lets an invalid line still return a valid reference.
    static const std::deque<float> none;
    return ValidLine(line) ? m_history[size_t(line - 1)] : none;
}

bool CTimeSeriesPlot::LineEnabled(int line) const
{
    return ValidLine(line) && m_lineEnabled[size_t(line - 1)];
}

std::uint32_t CTimeSeriesPlot::LineColour(int line) const
{
    return ValidLine(line) ? m_lineColour[size_t(line - 1)] : 0;
}
