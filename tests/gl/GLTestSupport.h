#pragma once

#include "gl/BathyProfile.h"
#include "platform/MessageBox.h"
#include "platform/MessageBoxService.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QOpenGLWidget>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

namespace gltest
{
// Shows a GL widget (or the window holding it) and waits until Qt has made its context and the queued
// reports have run.
inline bool ShowAndSettle(QWidget& window, QOpenGLWidget& gl)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, 5000))
        return false;
    for (int i = 0; i < 20 && !gl.isValid(); ++i)
        QTest::qWait(10);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return gl.isValid();
}

// The message boxes of one test, restored after it.
class ScopedBoxes
{
public:
    CScriptedMessageBox boxes;
    ScopedBoxes() { platform::SetMessageBoxes(&boxes); }
    ~ScopedBoxes() { platform::SetMessageBoxes(nullptr); }
};

inline bool Near(QRgb pixel, int r, int g, int b, int tolerance)
{
    return std::abs(qRed(pixel) - r) <= tolerance && std::abs(qGreen(pixel) - g) <= tolerance &&
           std::abs(qBlue(pixel) - b) <= tolerance;
}

// The centre of the pixels within radius of (x, y) that pass the test; false when none does.
inline bool Centroid(const QImage& image, int x, int y, int radius, const std::function<bool(QRgb)>& wanted,
                     double& cx, double& cy)
{
    double sx = 0, sy = 0;
    int n = 0;
    for (int j = y - radius; j <= y + radius; ++j)
        for (int i = x - radius; i <= x + radius; ++i)
            if (i >= 0 && j >= 0 && i < image.width() && j < image.height() && wanted(image.pixel(i, j)))
            {
                sx += i;
                sy += j;
                ++n;
            }
    if (n == 0)
        return false;
    cx = sx / n;
    cy = sy / n;
    return true;
}

inline int CountPixels(const QImage& image, const std::function<bool(QRgb)>& wanted)
{
    int n = 0;
    for (int j = 0; j < image.height(); ++j)
        for (int i = 0; i < image.width(); ++i)
            n += wanted(image.pixel(i, j)) ? 1 : 0;
    return n;
}

// A target beside the track: soundings in the starboard outer third well above the swath's median.
inline bool TargetInSwath(const CBathyProfile& p)
{
    const unsigned n = p.SoundingCount();
    if (n < 64)
        return false;
    std::vector<double> d;
    for (unsigned i = 0; i < n; ++i)
        d.push_back(p.Depth(i));
    std::vector<double> sorted = d;
    std::nth_element(sorted.begin(), sorted.begin() + n / 2, sorted.end());
    const double median = sorted[n / 2];
    int raised = 0;
    for (unsigned i = 2 * n / 3; i < n; ++i)
        raised += d[i] > 0.0 && d[i] < median - 2.5 ? 1 : 0;
    return raised >= 4;
}

inline bool Black(QRgb p)
{
    return qRed(p) < 8 && qGreen(p) < 8 && qBlue(p) < 8;
}
} // namespace gltest
