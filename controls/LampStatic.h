#pragma once

#include <QPixmap>
#include <QWidget>

// A 16 x 16 status lamp drawn from bitmap 159: circular or square, red/green/yellow/blue, lit, dark
// or grey; it can blink at a period (timer 1) or flash a few times (timer 2).
class CLampStatic : public QWidget
{
    Q_OBJECT
public:
    // Colour offsets (rows of the bitmap, pixels).
    enum
    {
        Red = 0,
        Green = 16,
        Yellow = 32,
        Blue = 48
    };
    // States (columns of the bitmap).
    enum
    {
        Lit = 0,
        Dark = 1,
        Grey = 2
    };
    // Shape offsets.
    enum
    {
        Circular = 0,
        Square = 64
    };
    // The lamp's timers.
    enum
    {
        BlinkTimer = 1,
        FlashTimer = 2
    };
    static constexpr int FlashPeriod = 555;

    explicit CLampStatic(QWidget* parent = nullptr);
    ~CLampStatic() override;

    void SetLamp(int colourOffset, int state, int shapeOffset);
    void StartBlink(int periodMs);
    void StopBlink();
    void Flash();

    // One tick of timer 1 or 2, as the timer runs it; tests call it to step the sequence.
    void OnTimer(int timer);

    int ColourOffset() const { return m_colourOffset; }
    int State() const { return m_state; }
    int ShapeOffset() const { return m_shapeOffset; }
    bool IsBlinking() const { return m_blinking; }
    bool BlinkPhase() const { return m_blinkPhase; }
    int FlashCount() const { return m_flashCount; }
    bool IsTimerRunning(int timer) const;
    int TimerPeriod(int timer) const;

    // The 16 x 16 cell of the bitmap for the stored values; magenta already transparent.
    QPixmap Cell() const;
    // Where the lamp goes in the client area.
    QPoint LampOrigin() const;
    // Bitmap 159 with magenta made transparent (null when the resource is missing).
    const QImage& Images() const { return m_images; }

    QSize sizeHint() const override { return QSize(16, 16); }

protected:
    void paintEvent(QPaintEvent* e) override;
    void timerEvent(QTimerEvent* e) override;

private:
    void Show(int state);
    void StartTimer(int timer, int periodMs);
    void StopTimer(int timer);

    int m_colourOffset = Red;
    int m_state = Dark;
    int m_shapeOffset = Circular;
    bool m_blinking = false;
    QImage m_images;
    QPixmap m_pixmap; // the same, ready to paint
    bool m_blinkPhase = false;
    int m_flashCount = 0;
    int m_timerId[3] = {0, 0, 0};
    int m_timerPeriod[3] = {0, 0, 0};
};
