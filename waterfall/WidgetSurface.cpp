#include "waterfall/WidgetSurface.h"

#include "waterfall/DibBuffer.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTransform>
#include <algorithm>
#include <cstring>

CWidgetSurface::CWidgetSurface(QWidget* window, QWidget* areaControl)
    : m_window(window), m_areaControl(areaControl)
{
    m_frame.setSingleShot(true);
    QObject::connect(&m_frame, &QTimer::timeout, &m_frame,
                     [this]
                     {
                         const QRect waiting = m_waiting;
                         m_waiting = QRect();
                         if (waiting.isNull() || !m_window || !m_window->isVisible())
                             return;
                         m_window->update(waiting);
                         m_frame.start(FrameInterval());
                     });
}

int CWidgetSurface::FrameInterval() const
{
    const QScreen* screen = m_window ? m_window->screen() : nullptr;
    const double rate = screen ? screen->refreshRate() : 0.0;
    // A screen that tells no sensible rate is taken as 60 Hz.
    if (!(rate >= 10.0 && rate <= 500.0))
        return 16;
    return std::max(2, int(1000.0 / rate));
}

bool CWidgetSurface::Area(ImageRect& area) const
{
    if (!m_window)
        return false;
    QRect r = m_window->rect();
    if (m_areaControl)
        r = QRect(m_areaControl->mapTo(m_window, QPoint(0, 0)), m_areaControl->size());
    area = ImageRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    return true;
}

ImageRect CWidgetSurface::Area() const
{
    ImageRect area;
    Area(area);
    return area;
}

void CWidgetSurface::RequestPaint()
{
    ImageRect area;
    if (!Area(area) || !m_window->isVisible())
        return;
    const QRect target(area.left, area.top, area.Width(), area.Height());
    // However fast lines come, the picture is put on screen at most once a frame.
    if (m_frame.isActive())
    {
        m_waiting = m_waiting.united(target);
        return;
    }
    m_window->update(target);
    m_frame.start(FrameInterval());
}

void CWidgetSurface::Paint(QPainter& painter, const CDibBuffer& picture, int orientation, const QRect& area)
{
    if (picture.Empty() || !picture.ColourTable() || area.isEmpty())
    {
        painter.fillRect(area, Qt::black);
        return;
    }
    if (m_coloursOf != &picture || m_coloursVersion != picture.PaletteVersion())
    {
        const uint8_t* table = picture.ColourTable();
        m_colours.resize(256);
        for (int i = 0; i < 256; ++i)
            m_colours[i] = qRgb(table[i * 4 + 2], table[i * 4 + 1], table[i * 4]);
        m_coloursOf = &picture;
        m_coloursVersion = picture.PaletteVersion();
    }
    // Wraps the pixel block in place: row y of the image is row y of the block, sample x at column x.
    const int stride = int(picture.Stride()), rows = int(picture.Rows()), top = int(picture.TopRow());
    QImage wrapped(picture.Bits(), stride, rows, stride, QImage::Format_Indexed8);
    QImage* image = &wrapped;
    if (top != 0)
    {
        // The block is a ring of rows turned by top. Drawn as two pieces, the seam's pixels would follow
        // the scaler's rounding at the piece edge rather than the picture's; laid in order in a copy
        // (once a paint, never per line) the picture is drawn whole, as it always was.
        if (m_inOrder.width() != stride || m_inOrder.height() != rows)
            m_inOrder = QImage(stride, rows, QImage::Format_Indexed8);
        const size_t firstBytes = size_t(rows - top) * size_t(stride);
        std::memcpy(m_inOrder.bits(), picture.Row(0), firstBytes);
        std::memcpy(m_inOrder.bits() + firstBytes, picture.Bits(), size_t(top) * size_t(stride));
        image = &m_inOrder;
    }
    image->setColorTable(m_colours);

    const double w = area.width(), h = area.height();
    const double across = stride, down = rows;
    QTransform t;
    switch (orientation)
    {
    case 1: // row 0 at the bottom
        t = QTransform(w / across, 0, 0, -h / down, area.left(), area.top() + h);
        break;
    case 2: // samples run down, row 0 at the left edge
        t = QTransform(0, h / across, w / down, 0, area.left(), area.top());
        break;
    case 3: // samples run down, row 0 at the right edge
        t = QTransform(0, h / across, -w / down, 0, area.left() + w, area.top());
        break;
    default: // row 0 at the top
        t = QTransform(w / across, 0, 0, h / down, area.left(), area.top());
        break;
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setClipRect(area);
    painter.setTransform(t, true);
    painter.drawImage(QPointF(0, 0), *image);
    painter.restore();
}

CWaterfallCanvas::CWaterfallCanvas(QWidget* parent) : QWidget(parent)
{
    // The picture covers the whole area: nothing to erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

void CWaterfallCanvas::paintEvent(QPaintEvent*)
{
    ++m_paints;
    QPainter painter(this);
    if (onPaint)
        onPaint(painter);
    else
        painter.fillRect(rect(), Qt::black);
}
