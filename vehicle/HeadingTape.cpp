#include "vehicle/HeadingTape.h"

#include "vehicle/HeadingTapeMath.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

namespace
{
// Multiplying first keeps the integer division exact: 12 points give 16 pixels, 9 give 12.
QFont TapeFont(int points)
{
    QFont f(QStringLiteral("Liberation Sans"));
    // Points at the 96 dots per inch the tape was laid out for.
    f.setPixelSize(points * 4 / 3);
    return f;
}

// A label centred on x with its top at y, on white; only when it lies whole between the tape's edges:
// a label cut at an edge reads as another number ("13" of 130).
void Label(QPainter& p, const QFont& font, const QColor& colour, int x, int y, int degree, int left,
           int right)
{
    const QString text = QString::asprintf("%d", degree);
    const QFontMetrics m(font);
    const int w = m.horizontalAdvance(text);
    const QRect cell(x - w / 2, y, w, m.height());
    if (cell.left() < left || cell.right() > right)
        return;
    p.setFont(font);
    p.fillRect(cell, Qt::white);
    p.setPen(colour);
    p.drawText(cell, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
}
} // namespace

CHeadingTape::CHeadingTape(QWidget* parent) : QWidget(parent)
{
    // The tape covers every pixel; there is no background to erase.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CHeadingTape::SetTickStyle(std::int16_t style)
{
    m_tickStyle = style;
    update();
}

int CHeadingTape::SetHeading(int degrees)
{
    const int previous = int(m_heading);
    m_heading = float(degrees);
    update();
    return previous;
}

void CHeadingTape::Draw(QPainter& p, const QRect& client, float heading, int style, const QPalette& palette)
{
    const int left = client.left();
    const int top = client.top();
    const int h = client.height();
    const int bottom = top + h;
    p.save();
    p.fillRect(client, Qt::white);
    // Sunken frame: shadow at the top and left, highlight at the bottom and right.
    p.setPen(palette.color(QPalette::Dark));
    p.drawLine(left, top, client.right(), top);
    p.drawLine(left, top, left, client.bottom());
    p.setPen(palette.color(QPalette::Light));
    p.drawLine(left, client.bottom(), client.right(), client.bottom());
    p.drawLine(client.right(), top, client.right(), client.bottom());
    p.setClipRect(client.adjusted(1, 0, -1, 0));
    // Labels keep a pixel off the frame.
    const int labelLeft = left + 2, labelRight = client.right() - 2;

    // The heading is a whole number of degrees; whole turns do not change the tape.
    const double wrapped = std::fmod(double(heading), 360.0);
    const tape::Layout l = tape::Compute(left, client.width(), std::isfinite(wrapped) ? int(wrapped) : 0);
    const QFont large = TapeFont(12);
    const QFont small = TapeFont(9);
    const int t = QFontMetrics(large).height();
    const int labelY = top + (style == 1 ? h / 2 - t : h / 2 - t / 2);
    const int labelY0 = top + h / 2;

    int d = l.firstDegree;
    for (int x = 0; x < l.w; x += l.p)
    {
        const int X = left - tape::Overhang + x;
        const int len = tape::TickLength(d, h, t);
        p.setPen(QPen(Qt::black, 1));
        if (len > 0 && style != 1)
            p.drawLine(X, top, X, top + len - 1);
        if (len > 1 && style != 0)
            p.drawLine(X, bottom - 1, X, bottom - len + 1);
        const int y = style == 0 ? labelY0 : labelY;
        // The large label of a multiple of 15 covers its small one, and is drawn alone.
        if (d % 15 == 0)
            Label(p, large, tape::IsRedLabel(d) ? QColor(Qt::red) : QColor(Qt::black), X, y, d, labelLeft,
                  labelRight);
        else if (d % 5 == 0)
            Label(p, small, Qt::black, X, y, d, labelLeft, labelRight);
        d = d == 359 ? 0 : d + 1;
    }
    p.setPen(QPen(Qt::blue, 2));
    p.drawLine(l.markerX, top, l.markerX, client.bottom());
    p.restore();
}

QImage CHeadingTape::Render(const QSize& size) const
{
    QImage picture(size, QImage::Format_RGB32);
    if (picture.isNull())
        return picture;
    QPainter p(&picture);
    Draw(p, picture.rect(), m_heading, m_tickStyle, palette());
    return picture;
}

void CHeadingTape::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    Draw(p, rect(), m_heading, m_tickStyle, palette());
}
