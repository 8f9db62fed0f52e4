/*
 * Paints push buttons, check boxes and radio buttons with computed, shaded faces. SetShade()
 * stores its parameters, has ComputeShadeImages() fill 8-bit images and converts them to QImages,
 * from which paintEvent() picks; a new size or focus inset repeats this with the stored
 * parameters. Pixels are palette indices, so the faces of one button share a pattern and differ by
 * palette alone. Mouse and keyboard change m_check through SetCheck(); a radio button that becomes
 * checked posts RadioSet to siblings of its group, which clear their own check in event().
 */
#include "controls/ShadeButton.h"

#include "platform/AppMessage.h"
#include "platform/ColourRef.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <algorithm>
#include <qdrawutil.h>
#include <random>

namespace
{
// A weighted average per channel. wa + wb must equal div to keep the result within 0..255.
std::uint32_t Mix(std::uint32_t a, std::uint32_t b, int wa, int wb, int div)
{
    return colour::Rgb((colour::Red(a) * wa + colour::Red(b) * wb) / div,
                       (colour::Green(a) * wa + colour::Green(b) * wb) / div,
                       (colour::Blue(a) * wa + colour::Blue(b) * wb) / div);
}

// Shadow to face over entries 0..128, face to highlight over 128..255 (128 is written twice, the
// second time wins).
void SetShadePalette(CDibImage& img, const ShadeColours& c)
{
    for (int i = 0; i <= 128; ++i)
        img.SetPaletteEntry(i, Mix(c.shadow, c.face, 128 - i, i, 128));
    // i = 1 lands on entry 128 and i = 128 on entry 255, so entry 128 ends up as 127 parts face
    // and 1 part highlight.
    for (int i = 1; i <= 128; ++i)
        img.SetPaletteEntry(127 + i, Mix(c.face, c.highlight, 128 - i, i, 128));
}

void TintPalette(CDibImage& img, std::uint32_t colour, int percent)
{
    // 0 leaves the palette as it is; 100 turns every entry into the tint, which hides the pattern.
    const int p = std::clamp(percent, 0, 100);
    for (int i = 0; i < img.PaletteSize(); ++i)
        img.SetPaletteEntry(i, Mix(img.PaletteEntry(i), colour, 100 - p, p, 100));
}

// Keeps the low byte, so a value out of range wraps instead of saturating: 260 becomes 4 and -1
// becomes 255.
std::uint8_t Byte(int v)
{
    return std::uint8_t(v & 0xFF);
}

int Cube(int t)
{
    return t * t * t;
}
} // namespace

// The row is mapped to t from -127 up to at most 127 and cubed, which leaves the middle of the
// face nearly flat and bends it sharply at the edges. For g = 0, row 0 gives 128 - 125 = 3; for g
// = 64 it gives 128 - 62 = 66, leaving room for the noise. Row 50 of 100 has t = 0 and gives 128.
int ShadeType4Base(int row, int height, int g)
{
    const int t = (255 * row) / std::max(1, height) - 127;
    return 128 + (((Cube(t) / 128) / 128) * (128 - g)) / 128;
}

// Fills the focus dots, then the normal face, and derives the other faces from that. A size of
// zero or less leaves all images empty, and without a random source the noise is 0.
void ComputeShadeImages(ShadeImages& out, int w, int h, int inset, int shadeType, int g, int highlightPercent,
                        int colouringPercent, std::uint32_t colour, const ShadeColours& colours,
                        const ShadeRandom& random)
{
    out = ShadeImages{};
    if (w <= 0 || h <= 0)
        return;
    g = std::clamp(g, 0, 255);
    // Scales 0..32767 to about 0..2g, and callers subtract g to centre it. For g = 8 the divisor
    // is 32767 / 16 = 2047, so noise() gives 0..16, or -8..8 once centred.
    const int noiseDiv = std::max(1, 32767 / std::max(1, 2 * g));
    auto rnd = [&]() { return std::clamp(random ? random() : 0, 0, 32767); };
    auto noise = [&]() { return rnd() / noiseDiv; };

    // Lengths fit the focus rectangle drawn in paintEvent(): with w = 80 and an inset of 4 the
    // strip is 71 long and covers x = 5 to 75, the rectangle's last column.
    out.horizontalDots.Create(std::max(1, w - 2 * inset - 1), 1, 8);
    out.verticalDots.Create(1, std::max(1, h - 2 * inset), 8);
    CDibImage& img = out.normal;
    img.Create(w, h, 8);
    SetShadePalette(out.horizontalDots, colours);
    SetShadePalette(out.verticalDots, colours);
    SetShadePalette(img, colours);
    // The tint goes on the face alone; the dots keep the plain shadow and highlight colours at
    // entries 0 and 255.
    TintPalette(img, colour, colouringPercent);

    for (int x = 0; x < out.horizontalDots.Width(); ++x)
        out.horizontalDots.Row(0)[x] = (x & 1) ? 255 : 0;
    for (int r = 0; r < out.verticalDots.Height(); ++r)
        out.verticalDots.Row(r)[0] = (r & 1) ? 255 : 0;

    switch (shadeType)
    {
    case 4:
        for (int r = 0; r < h; ++r)
        {
            const int base = ShadeType4Base(r, h, g);
            std::uint8_t* row = img.Row(r);
            for (int x = 0; x < w; ++x)
                row[x] = Byte(base + noise() - g);
        }
        break;
    case 7:
    {
        for (int r = 0; r < h; ++r)
        {
            const int t = (255 * r) / h - 127;
            const int base = 128 + (((Cube(t) / 128) / 128) * (64 - g) * 2) / 128;
            std::uint8_t* row = img.Row(r);
            for (int x = 0; x < w; ++x)
                row[x] = Byte(base + noise() - g);
        }
        // A narrow button (d = 0) or a one-row one (q = 0) has no room for the crescents.
        const int d = std::min(16, w / 6);
        // Scales the parabola below so that its term is 0 in the middle row and about d at the top
        // and bottom. With w = 96 and h = 20, d is 16 and q is 100: in row 10 x0 is 32, so the
        // crescents cover x = 0 to 15 and 81 to 95; in row 0 x0 is 48 and they vanish.
        const int q = (h * h) / 4;
        for (int r = 0; r < h; ++r)
        {
            std::uint8_t* row = img.Row(r);
            for (int x = 0; x < w; ++x)
            {
                if (d > 0 && q > 0)
                {
                    const int x0 = (d * (r - h / 2) * (r - h / 2)) / q - d + w / 2;
                    const int dx = x - w / 2;
                    // The right crescent darkens towards its edge and the left one brightens
                    // towards its own. The offsets of g leave room for the centred noise added
                    // after them: with d = 16 the right edge starts at 8 + g, the left at 255 - g.
                    if (dx > x0)
                        row[x] = Byte((128 * (w - x)) / d + g);
                    if (x0 + dx < 0)
                        row[x] = Byte((255 - g) - (128 * x) / d);
                }
                row[x] = Byte(row[x] + noise() - g);
            }
        }
        break;
    }
    case 8:
    {
        // Strokes may start at the right or top edge itself; pixels that fall outside are skipped.
        auto put = [&](int x, int yFromTop, int v)
        {
            if (x >= 0 && x < w && yFromTop >= 0 && yFromTop < h)
                img.SetPixelAt(x, yFromTop, Byte(v));
        };
        // Each round draws two parallel strokes, one running down and left from (a, b), the other
        // up and right from (w - a, b). Untouched pixels keep the 0 that Create() gave them. Later
        // strokes overwrite earlier ones.
        for (int s = 0; s < 200; ++s)
        {
            const int a = rnd() / std::max(1, 32767 / w);
            const int b = rnd() / std::max(1, 32767 / h);
            const int len = (rnd() / std::max(1, 32767 / std::min(w, h))) / 2;
            // 32767 / 819 is 40, so a stroke adds at most 40 to the ramps below.
            const int v = rnd() / 819;
            for (int k = 0; k < len; ++k)
            {
                if (a - k > 0 && b + k < h)
                    put(a - k, b + k, v);
                if (a + k < w && b - k > 0)
                    put(w - a + k, b - k, v);
            }
        }
        // Two ramps of up to K each, a stroke and the noise must fit in one byte. For g = 20, K is
        // 87, and 87 + 87 + 40 + 40 = 254. The face is brightest at the top left, as r counts from
        // the bottom.
        const int K = (215 - 2 * g) / 2;
        for (int r = 0; r < h; ++r)
        {
            std::uint8_t* row = img.Row(r);
            for (int x = 0; x < w; ++x)
                row[x] = Byte(row[x] + (K * (w - x)) / w + (K * r) / h + noise());
        }
        break;
    }
    default:
        // Other types: a flat face, entry 128.
        for (int r = 0; r < h; ++r)
            std::fill_n(img.Row(r), w, std::uint8_t(128));
        break;
    }

    // The copies must come after the pixels are finished. Hover and pressed get a second tint over
    // the colouring already in the palette.
    out.disabled = img;
    out.hover = img;
    TintPalette(out.hover, colours.hover, highlightPercent);
    out.pressed = out.hover;
}

CShadeButton::CShadeButton(QWidget* parent) : CShadeButton(QString(), parent, Push) {}

CShadeButton::CShadeButton(const QString& text, QWidget* parent, Kind kind) : QPushButton(text, parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    // The generator is shared so that copies of the lambda go on with one sequence instead of
    // repeating it. The remainder keeps its numbers in the 0..32767 that ComputeShadeImages()
    // works with.
    auto engine = std::make_shared<std::mt19937>(std::random_device{}());
    m_random = [engine]() { return int((*engine)() % 32768u); };
    Attach(kind);
}

void CShadeButton::Attach(Kind kind, bool pushLike, bool flat, Qt::Alignment align)
{
    m_kind = (kind == CheckBox || kind == Radio) ? kind : Push;
    m_pressOffset = pushLike || m_kind == Push;
    m_thinBorder = flat;
    // A check box or radio button that is not push-like gets neither an edge nor the one-pixel
    // shift when pressed.
    m_edged = m_pressOffset;
    const Qt::Alignment h = align & Qt::AlignHorizontal_Mask;
    m_textAlign = (h & Qt::AlignLeft)    ? Qt::AlignLeft
                  : (h & Qt::AlignRight) ? Qt::AlignRight
                                         : Qt::AlignHCenter;
    if (m_kind == Push)
        m_check = 0;
    update();
}

ShadeColours CShadeButton::PlatformColours() const
{
    const QPalette pal = QApplication::palette(this);
    // This is the application's palette for this kind of widget, so a palette set on the button
    // itself does not change the shaded faces, though paintEvent() uses it for edges and text.
    return ShadeColours{colour::FromQColor(pal.color(QPalette::Active, QPalette::Dark)),
                        colour::FromQColor(pal.color(QPalette::Active, QPalette::Button)),
                        colour::FromQColor(pal.color(QPalette::Active, QPalette::Light)),
                        colour::FromQColor(pal.color(QPalette::Active, QPalette::Highlight))};
}

void CShadeButton::SetShade(int shadeType, int granularity, int highlightPercent, int colouringPercent,
                            std::uint32_t colour)
{
    // The parameters are kept because resizeEvent() and SetFocusInset() call this again with them.
    // The noise is drawn anew each time, so the grain changes too.
    m_shaded = true;
    m_shadeType = shadeType;
    m_granularity = granularity;
    m_highlight = highlightPercent;
    m_colouring = colouringPercent;
    m_colour = colour;
    ComputeShadeImages(m_images, width(), height(), m_focusInset, shadeType, granularity, highlightPercent,
                       colouringPercent, colour, PlatformColours(), m_random);
    m_normalFace = m_images.normal.ToQImage();
    m_pressedFace = m_images.pressed.ToQImage();
    m_disabledFace = m_images.disabled.ToQImage();
    m_hoverFace = m_images.hover.ToQImage();
    m_hDots = m_images.horizontalDots.ToQImage();
    m_vDots = m_images.verticalDots.ToQImage();
    update();
}

void CShadeButton::SetIcon(int iconId, int placement, int pressedIconId)
{
    const QIcon icon(QStringLiteral(":/res/%1.png").arg(iconId));
    const QIcon pressed = pressedIconId ? QIcon(QStringLiteral(":/res/%1.png").arg(pressedIconId)) : QIcon();
    SetIcon(icon, placement, pressed);
}

void CShadeButton::SetIcon(const QIcon& icon, int placement, const QIcon& pressed)
{
    m_icon = icon;
    // Without a pressed icon the normal one serves for both states, so paintEvent() need not
    // choose.
    m_pressedIcon = pressed.isNull() ? icon : pressed;
    m_iconPlacement = (placement == IconLeft || placement == IconRight) ? placement : int(IconAbove);
    m_iconSize = QSize();
    if (!icon.isNull())
    {
        const QList<QSize> sizes = icon.availableSizes();
        // An icon that names no sizes is taken as 16 x 16. The size must be known before
        // PlaceIcon() runs.
        m_iconSize = sizes.isEmpty() ? QSize(16, 16) : sizes.first();
    }
    PlaceIcon();
    update();
}

void CShadeButton::PlaceIcon()
{
    if (m_icon.isNull())
    {
        m_iconRect = QRect();
        return;
    }
    const int iw = m_iconSize.width(), ih = m_iconSize.height();
    const int w = width(), h = height();
    switch (m_iconPlacement)
    {
    case IconLeft:
        m_iconRect = QRect(m_focusInset, (h - ih) / 2, iw, ih);
        break;
    case IconRight:
        m_iconRect = QRect(w - m_focusInset - iw, (h - ih) / 2, iw, ih);
        break;
    default:
        // The icon stands on the middle line, with the text below it: in a height of 40 an icon of
        // 16 starts at 4 and ends at row 19. One taller than half the button starts at the top.
        m_iconRect = QRect((w - iw) / 2, std::max(0, h / 2 - ih), iw, ih);
        break;
    }
}

void CShadeButton::SetCheck(int state)
{
    // Only the low byte counts, so 256 is the same as unchecked.
    m_check = (m_kind == Push) ? 0 : (state & 0xFF);
    if (m_kind == Radio && m_check)
        NotifyGroup();
    update();
}

void CShadeButton::NotifyGroup()
{
    QWidget* owner = parentWidget();
    if (!owner)
        return;
    for (QObject* child : owner->children())
    {
        auto* other = qobject_cast<CShadeButton*>(child);
        if (other && other != this && other->m_group == m_group)
            PostAppMessage(other, AppMsg::RadioSet);
    }
}

void CShadeButton::SetFocusInset(int inset)
{
    m_focusInset = std::int16_t(inset);
    // The dots and the icon's place depend on the inset.
    PlaceIcon();
    if (m_shaded)
        SetShade(m_shadeType, m_granularity, m_highlight, m_colouring, m_colour);
}

void CShadeButton::SetTextColour(std::uint32_t c)
{
    m_textColour = c;
    update();
}

// The order decides: disabled wins over pressed, and pressed or checked wins over hover. Plain
// means that there are no computed faces.
CShadeButton::Face CShadeButton::CurrentFace() const
{
    if (!m_shaded || m_images.normal.IsEmpty())
        return Face::Plain;
    if (!isEnabled())
        return Face::Disabled;
    if (isDown() || m_check)
        return Face::Pressed;
    return m_mouseOver ? Face::Hover : Face::Normal;
}

QSize CShadeButton::sizeHint() const
{
    QSize s = QPushButton::sizeHint();
    if (!m_iconSize.isEmpty() && m_iconPlacement == IconAbove)
        s.setHeight(std::max(s.height(), m_iconSize.height() + 2 * m_focusInset));
    return s;
}

bool CShadeButton::event(QEvent* e)
{
    if (e->type() == CAppMessageEvent::EventType())
    {
        if (static_cast<CAppMessageEvent*>(e)->Message() == AppMsg::RadioSet)
        {
            // Cleared directly, not through SetCheck(), since this is the answer to another
            // button's check and has nothing to pass on.
            m_check = 0;
            update();
            return true;
        }
        return false;
    }
    return QPushButton::event(e);
}

void CShadeButton::resizeEvent(QResizeEvent* e)
{
    QPushButton::resizeEvent(e);
    PlaceIcon();
    // Faces are made for one size; a new size needs new faces.
    if (m_shaded)
        SetShade(m_shadeType, m_granularity, m_highlight, m_colouring, m_colour);
}

namespace
{
void ThinRect(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight)
{
    p.setPen(topLeft);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(bottomRight);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}
} // namespace

void CShadeButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    const QPalette pal = palette();
    const QColor face = pal.color(QPalette::Active, QPalette::Button);
    const QColor shadow = pal.color(QPalette::Active, QPalette::Dark);
    const QColor light = pal.color(QPalette::Active, QPalette::Light);
    const int inset = m_focusInset;

    QRect textRect = r.adjusted(inset + 2, 0, -(inset + 2), 0);
    if (!m_iconRect.isNull())
    {
        if (m_iconPlacement == IconLeft)
            textRect.setLeft(textRect.left() + m_iconSize.width());
        else if (m_iconPlacement == IconRight)
            textRect.setRight(textRect.right() - m_iconSize.width());
        else
        {
            textRect.setTop(m_iconRect.bottom() + 1);
            textRect.setBottom(textRect.bottom() - (inset + 1));
        }
    }
    const int flags = int(m_textAlign) | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
    p.setFont(font());

    auto drawFace = [&](const QImage& img)
    {
        // A button without computed faces has null images and gets a plain fill in the palette's
        // button colour.
        if (img.isNull())
            p.fillRect(r, face);
        else
            p.drawImage(0, 0, img);
    };

    const Face state = CurrentFace();
    if (!isEnabled())
    {
        drawFace(m_disabledFace);
        if (!m_icon.isNull())
            m_icon.paint(&p, m_iconRect, Qt::AlignCenter, QIcon::Disabled);
        if (m_edged && !m_thinBorder)
            qDrawWinPanel(&p, r, pal, false);
        // The light copy goes first and the disabled colour over it, one pixel up and left, which
        // makes the text look engraved.
        p.setPen(light);
        p.drawText(textRect, flags, text());
        p.setPen(pal.color(QPalette::Disabled, QPalette::ButtonText));
        p.drawText(textRect.translated(-1, -1), flags, text());
        return;
    }

    // A copy is shifted, so that the pressed offset does not add up in m_iconRect from one paint
    // to the next.
    QRect iconRect = m_iconRect;
    // CurrentFace() answers Plain for an unshaded button, so isDown() and m_check are asked again
    // here to give it a pressed look as well.
    if (state == Face::Pressed || isDown() || m_check)
    {
        drawFace(m_pressedFace);
        if (m_pressOffset)
        {
            iconRect.translate(1, 1);
            textRect.translate(1, 1);
        }
        if (!m_pressedIcon.isNull())
            m_pressedIcon.paint(&p, iconRect, Qt::AlignCenter);
        if (m_edged)
        {
            if (m_thinBorder)
                ThinRect(p, r, shadow, light);
            else
                qDrawWinPanel(&p, r, pal, true);
        }
    }
    else
    {
        drawFace(m_mouseOver ? m_hoverFace : m_normalFace);
        if (!m_icon.isNull())
            m_icon.paint(&p, iconRect, Qt::AlignCenter);
        // A thin-bordered button shows its edge only under the mouse; a thick edge is there all
        // the time.
        if (m_edged && (m_mouseOver || !m_thinBorder))
        {
            if (isDefault())
            {
                // The default button has a sunken panel at its rim and a raised one a pixel inside
                // it.
                qDrawWinPanel(&p, r, pal, true);
                qDrawWinPanel(&p, r.adjusted(1, 1, -1, -1), pal, false);
            }
            else if (m_thinBorder)
                ThinRect(p, r, light, shadow);
            else
                qDrawWinPanel(&p, r, pal, false);
        }
    }

    // An inset of 0 turns the focus mark off, and so do missing dot images on an unshaded button.
    if (hasFocus() && inset > 0)
    {
        const QRect f = r.adjusted(inset, inset, -inset, -inset);
        if (!m_hDots.isNull())
        {
            p.drawImage(f.left() + 1, f.top(), m_hDots);
            p.drawImage(f.left() + 1, f.bottom(), m_hDots);
        }
        if (!m_vDots.isNull())
        {
            p.drawImage(f.left(), f.top() + 1, m_vDots);
            p.drawImage(f.right(), f.top() + 1, m_vDots);
        }
    }

    p.setPen(m_textColour == colour::System ? pal.color(QPalette::Active, QPalette::ButtonText)
                                            : colour::ToQColor(m_textColour));
    p.drawText(textRect, flags, text());
}

void CShadeButton::enterEvent(QEnterEvent* e)
{
    QPushButton::enterEvent(e);
    if (!m_mouseOver)
    {
        m_mouseOver = true;
        update();
    }
}

void CShadeButton::leaveEvent(QEvent* e)
{
    QPushButton::leaveEvent(e);
    if (m_mouseOver)
    {
        m_mouseOver = false;
        update();
    }
}

void CShadeButton::mouseMoveEvent(QMouseEvent* e)
{
    // While a mouse button is held, Qt sends moves here even from outside the widget, so the
    // position is tested instead of relying on enter and leave.
    const bool over = rect().contains(e->position().toPoint());
    if (over != m_mouseOver)
    {
        m_mouseOver = over;
        update();
    }
    QPushButton::mouseMoveEvent(e);
}

void CShadeButton::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
    {
        QPushButton::mousePressEvent(e);
        return;
    }
    // Hover is dropped at the press; after the release the normal face shows until the mouse moves
    // over the button or enters it again.
    m_mouseOver = false;
    QPushButton::mousePressEvent(e);
    m_trackingPress = true;
    update();
}

void CShadeButton::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
    {
        // The check changes before the base class handles the release, because that emits
        // clicked() and its handlers should read the new state. A release outside the button
        // changes nothing.
        if (rect().contains(e->position().toPoint()))
        {
            if (m_kind == CheckBox)
                SetCheck(m_check ? 0 : 1);
            else if (m_kind == Radio)
                SetCheck(1);
        }
        m_trackingPress = false;
    }
    QPushButton::mouseReleaseEvent(e);
}

void CShadeButton::mouseDoubleClickEvent(QMouseEvent* e)
{
    // A quick second click is a second press, not something else.
    mousePressEvent(e);
}

void CShadeButton::keyPressEvent(QKeyEvent* e)
{
    // Auto-repeat is ignored so that holding Space toggles once. The check changes at the press,
    // while QPushButton emits clicked() when Space is released.
    if (e->key() == Qt::Key_Space && !e->isAutoRepeat())
    {
        if (m_kind == CheckBox)
            SetCheck(m_check ? 0 : 1);
        else if (m_kind == Radio)
            SetCheck(1);
    }
    QPushButton::keyPressEvent(e);
}

void CShadeButton::focusOutEvent(QFocusEvent* e)
{
    m_trackingPress = false;
    QPushButton::focusOutEvent(e);
}
