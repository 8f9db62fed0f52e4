#pragma once

#include <QWidget>

class CTimeSeriesPlot;

// A pane of the attitude window's split: binds its chart when it is made and has the chart paint the
// pane's client rectangle at every paint. It owns nothing and draws nothing itself.
class CChartPane : public QWidget
{
    Q_OBJECT
public:
    CChartPane(CTimeSeriesPlot& chart, QWidget* parent);
    CTimeSeriesPlot& Chart() const { return m_chart; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CTimeSeriesPlot& m_chart;
};

// The upper pane: "Series 1" (roll, pitch, roll rate, pitch rate).
class CRollView : public CChartPane
{
    Q_OBJECT
public:
    using CChartPane::CChartPane;
};

// The lower pane: "Series 2" (easting, northing and depth rate).
class CPitchView : public CChartPane
{
    Q_OBJECT
public:
    using CChartPane::CChartPane;
};
