/*
 * Binds a chart to its pane and copies the picture that chart paints to the screen at each paint
 * event.
 */
#include "vehicle/ChartPanes.h"

#include "vehicle/TimeSeriesPlot.h"

#include <QPainter>

CChartPane::CChartPane(CTimeSeriesPlot& chart, QWidget* parent) : QWidget(parent), m_chart(chart)
{
    // The chart covers every pixel of the pane.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_chart.Init(this, 0);
}

void CChartPane::paintEvent(QPaintEvent*)
{
    const QRect r = rect();
    // QRect's right and bottom are inclusive, hence the + 1.
    const QImage& picture = m_chart.Paint(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
    QPainter painter(this);
    painter.drawImage(r.topLeft(), picture);
}
