/*
 * Shows one 16 x 16 cell of a bitmap as a lamp, chosen by a state column and by a row that is the
 * sum of colour and shape offsets. Changes of state go through Show() or SetLamp(), which repaint
 * at once. Two timers drive the state: timerEvent() turns Qt's timer ids into the lamp's own
 * numbers, and OnTimer() takes the next step of the blink or the flash.
 */
#include "controls/LampStatic.h"

#include <QPainter>
#include <QTimerEvent>

namespace
{
QImage LoadLampImages()
{
    QImage img(QStringLiteral(":/res/159.png"));
    if (img.isNull())
        return img;
    // Gives 32-bit pixels with an alpha channel, which the QRgb access and the clearing below rely
    // on.
    img = img.convertToFormat(QImage::Format_ARGB32);
    // Magenta is the see-through colour of the artwork.
    for (int y = 0; y < img.height(); ++y)
    {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if ((line[x] & 0x00FFFFFF) == 0x00FF00FF)
                line[x] = 0;
    }
    return img;
}
} // namespace

// m_pixmap is built from m_images, so m_images must stay declared before it in the class.
CLampStatic::CLampStatic(QWidget* parent)
    : QWidget(parent), m_images(LoadLampImages()), m_pixmap(QPixmap::fromImage(m_images))
{
    // The lamp paints over what is there; it never erases its ground.
    setAutoFillBackground(false);
}

CLampStatic::~CLampStatic()
{
    StopTimer(BlinkTimer);
    StopTimer(FlashTimer);
}

void CLampStatic::SetLamp(int colourOffset, int state, int shapeOffset)
{
    m_colourOffset = colourOffset;
    m_state = state;
    m_shapeOffset = shapeOffset;
    repaint();
}

void CLampStatic::Show(int state)
{
    m_state = state;
    repaint();
}

void CLampStatic::StartBlink(int periodMs)
{
    m_blinking = true;
    StartTimer(BlinkTimer, periodMs);
}

void CLampStatic::StopBlink()
{
    if (!m_blinking)
        return;
    StopTimer(BlinkTimer);
    Show(Dark);
    m_blinkPhase = false;
}

void CLampStatic::Flash()
{
    StartTimer(FlashTimer, FlashPeriod);
}

void CLampStatic::OnTimer(int timer)
{
    if (timer == BlinkTimer)
    {
        Show(m_blinkPhase ? Dark : Lit);
        m_blinkPhase = !m_blinkPhase;
    }
    else if (timer == FlashTimer)
    {
        Show((m_flashCount % 2 == 0) ? Lit : Dark);
        // The count runs 0 to 4, giving lit, dark, lit, dark, lit; the fifth tick ends the
        // sequence with the lamp lit.
        if (m_flashCount == 4)
        {
            m_flashCount = 0;
            StopTimer(FlashTimer);
        }
        else
            ++m_flashCount;
    }
}

void CLampStatic::StartTimer(int timer, int periodMs)
{
    // Starting a running timer again restarts it with the new period, as the platform's timers do.
    StopTimer(timer);
    // A Qt timer of 0 ms would fire on each pass of the event loop, hence at least 1;
    // TimerPeriod() still reports the period asked for.
    m_timerId[timer] = startTimer(std::max(1, periodMs));
    m_timerPeriod[timer] = periodMs;
}

void CLampStatic::StopTimer(int timer)
{
    if (m_timerId[timer])
        killTimer(m_timerId[timer]);
    m_timerId[timer] = 0;
    m_timerPeriod[timer] = 0;
}

bool CLampStatic::IsTimerRunning(int timer) const
{
    return (timer == BlinkTimer || timer == FlashTimer) && m_timerId[timer] != 0;
}

int CLampStatic::TimerPeriod(int timer) const
{
    return (timer == BlinkTimer || timer == FlashTimer) ? m_timerPeriod[timer] : 0;
}

void CLampStatic::timerEvent(QTimerEvent* e)
{
    for (int t : {int(BlinkTimer), int(FlashTimer)})
        if (m_timerId[t] && e->timerId() == m_timerId[t])
        {
            OnTimer(t);
            return;
        }
    QWidget::timerEvent(e);
}

QPixmap CLampStatic::Cell() const
{
    if (m_images.isNull())
        return QPixmap();
    // A grey, blue, square lamp is at x = 2 * 16 = 32, y = 48 + 64 = 112.
    const QRect cell(m_state * 16, m_colourOffset + m_shapeOffset, 16, 16);
    // Values beyond the artwork show nothing rather than a neighbour's cell.
    if (!m_images.rect().contains(cell))
        return QPixmap();
    return QPixmap::fromImage(m_images.copy(cell));
}

QPoint CLampStatic::LampOrigin() const
{
    // Centred when the cell fits both ways; otherwise drawn from the top left corner and cut off
    // by the widget.
    if (width() >= 16 && height() >= 16)
        return QPoint((width() - 16) / 2, (height() - 16) / 2);
    return QPoint(0, 0);
}

void CLampStatic::paintEvent(QPaintEvent*)
{
    const QRect cell(m_state * 16, m_colourOffset + m_shapeOffset, 16, 16);
    if (m_pixmap.isNull() || !m_pixmap.rect().contains(cell))
        return;
    QPainter p(this);
    p.drawPixmap(LampOrigin(), m_pixmap, cell);
}
