/*
 * Paints a label in two chosen colours, each either a fixed value or the system marker. The
 * setters store the raw value, ApplyColours resolves it and writes it into the palette, and update
 * asks for a repaint. Because the marker itself stays stored, changeEvent can resolve it again
 * when the platform's palette or style changes.
 */
#include "controls/ColourStatic.h"

#include "platform/ColourRef.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>

CColourStatic::CColourStatic(QWidget* parent) : QLabel(parent)
{
    setAutoFillBackground(true);
    ApplyColours();
}

CColourStatic::CColourStatic(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setAutoFillBackground(true);
    ApplyColours();
}

void CColourStatic::SetTextColour(std::uint32_t c)
{
    m_text = c;
    ApplyColours();
    update();
}

void CColourStatic::SetBackgroundColour(std::uint32_t c)
{
    m_background = c;
    ApplyColours();
    update();
}

QColor CColourStatic::TextColour() const
{
    // The application's palette is asked, as the widget's own already holds what ApplyColours last
    // wrote.
    if (m_text == colour::System)
        return QApplication::palette(this).color(QPalette::Active, QPalette::ButtonText);
    return colour::ToQColor(m_text);
}

QColor CColourStatic::BackgroundColour() const
{
    if (m_background == colour::System)
        return QApplication::palette(this).color(QPalette::Active, QPalette::Button);
    return colour::ToQColor(m_background);
}

void CColourStatic::ApplyColours()
{
    // Setting the palette raises a palette change of our own; do not answer it again.
    m_applying = true;
    QPalette pal = palette();
    const QColor text = TextColour();
    const QColor back = BackgroundColour();
    // All three groups get the same pair, so disabling the label or leaving its window does not
    // switch colours.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    {
        pal.setColor(group, QPalette::WindowText, text);
        pal.setColor(group, QPalette::Text, text);
        pal.setColor(group, QPalette::Window, back);
        pal.setColor(group, QPalette::Base, back);
    }
    setPalette(pal);
    m_applying = false;
}

void CColourStatic::changeEvent(QEvent* e)
{
    QLabel::changeEvent(e);
    // The platform's colours changed: system colours follow.
    if (!m_applying && (e->type() == QEvent::ApplicationPaletteChange || e->type() == QEvent::StyleChange))
        ApplyColours();
}

void CColourStatic::paintEvent(QPaintEvent* e)
{
    {
        // This painter must end before QLabel's paintEvent opens its own on the same widget, hence
        // the inner block.
        QPainter p(this);
        p.fillRect(rect(), BackgroundColour());
    }
    QLabel::paintEvent(e);
}
