#pragma once

#include <QWidget>
#include <cstdint>

class QPainter;

// The compass tape: degree ticks and labels about 45 degrees across that slide under a fixed blue marker
// at the centre, the heading's own tick. Tick style 0 ticks from the top edge, 1 from the bottom edge,
// 2 from both (the heading display's).
class CHeadingTape : public QWidget
{
    Q_OBJECT
public:
    explicit CHeadingTape(QWidget* parent = nullptr);

    void SetTickStyle(std::int16_t style);
    std::int16_t TickStyle() const { return m_tickStyle; }
    // Whole degrees, any number of turns; returns the previous heading, truncated.
    int SetHeading(int degrees);
    float Heading() const { return m_heading; }

    // The tape as it paints in a rectangle of the given size.
    QImage Render(const QSize& size) const;
    static void Draw(QPainter& painter, const QRect& client, float heading, int style,
                     const QPalette& palette);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    float m_heading = 0.0f;
    std::int16_t m_tickStyle = 0;
};
