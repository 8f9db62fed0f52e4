#include "waterfall/WidgetSurface.h"

#include "waterfall/DibBuffer.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTransform>

CWidgetSurface::CWidgetSurface(QWidget* window, QWidget* areaControl)
    : m_window(window), m_areaControl(areaControl)
{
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

bool CWidgetSurface::Present(const CDibBuffer& picture, int orientation, const ImageRect& area)
{
    if (!m_window)
        return false;
    const QRect target(area.left, area.top, area.Width(), area.Height());
    if (m_painter)
    {
        Paint(*m_painter, picture, orientation, target);
        return true;
    }
    // A hidden window has nothing on screen to update. A new line only asks for a paint: the picture is
    // put on screen in the paint event, at most once a frame however fast lines come.
    if (!m_window->isVisible())
        return false;
    m_window->update(target);
    return true;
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
    // Wraps the pixel block in place: row y of the image is row y of the buffer, sample x at column x.
    QImage image(picture.Bits(), int(picture.Stride()), int(picture.Rows()), int(picture.Stride()),
                 QImage::Format_Indexed8);
    image.setColorTable(m_colours);

    const double w = area.width(), h = area.height();
    const double stride = picture.Stride(), rows = picture.Rows();
    QTransform t;
    switch (orientation)
    {
    case 1: // row 0 at the bottom
        t = QTransform(w / stride, 0, 0, -h / rows, area.left(), area.top() + h);
        break;
    case 2: // samples run down, row 0 at the left edge
        t = QTransform(0, h / stride, w / rows, 0, area.left(), area.top());
        break;
    case 3: // samples run down, row 0 at the right edge
        t = QTransform(0, h / stride, -w / rows, 0, area.left() + w, area.top());
        break;
    default: // row 0 at the top
        t = QTransform(w / stride, 0, 0, h / rows, area.left(), area.top());
        break;
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setClipRect(area);
    painter.setTransform(t, true);
    painter.drawImage(QPointF(0, 0), image);
    painter.restore();
}

CWidgetSurface::PaintScope::PaintScope(CWidgetSurface& surface, QPainter& painter)
    : m_surface(surface), m_previous(surface.m_painter)
{
    surface.m_painter = &painter;
}

CWidgetSurface::PaintScope::~PaintScope()
{
    m_surface.m_painter = m_previous;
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
