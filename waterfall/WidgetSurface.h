#pragma once

#include "waterfall/WaterfallImage.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <functional>

class QPainter;

// Where a waterfall window puts its picture on screen: the drawing area is the widget's rectangle (or an
// area control's rectangle in the widget's coordinates). A new picture only asks for a paint of the area,
// at most once a display frame (a request within a frame of the last one is kept for the frame's end);
// the widget's paint event then draws the picture with Paint.
class CWidgetSurface
{
public:
    explicit CWidgetSurface(QWidget* window, QWidget* areaControl = nullptr);
    CWidgetSurface(const CWidgetSurface&) = delete;
    CWidgetSurface& operator=(const CWidgetSurface&) = delete;

    // The area to draw into; false when the window is gone.
    bool Area(ImageRect& area) const;
    ImageRect Area() const;
    // Asks for a paint of the area; nothing for a hidden window, which has nothing on screen.
    void RequestPaint();

    // The time between two paint requests, ms: one frame of the window's screen.
    int FrameInterval() const;

    // Puts a picture into a rectangle as the orientation says: 0 stretched with row 0 at the top, 1 with
    // row 0 at the bottom, 2 turned with row 0 at the left edge and 3 with row 0 at the right edge.
    void Paint(QPainter& painter, const CDibBuffer& picture, int orientation, const QRect& area);

private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_areaControl;
    QList<QRgb> m_colours;
    QImage m_inOrder; // the picture's rows in order, for a ring that has turned
    QTimer m_frame;   // runs for a frame after each paint request
    QRect m_waiting;  // asked for within that frame, requested at its end
    const CDibBuffer* m_coloursOf = nullptr;
    uint32_t m_coloursVersion = ~0u;
};

// The plain client area a waterfall window draws into; its paint requests go to the owner.
class CWaterfallCanvas : public QWidget
{
    Q_OBJECT
public:
    explicit CWaterfallCanvas(QWidget* parent = nullptr);
    std::function<void(QPainter&)> onPaint;
    int PaintCount() const { return m_paints; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_paints = 0;
};
