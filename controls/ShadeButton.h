#pragma once

#include "controls/DibImage.h"

#include <QIcon>
#include <QPushButton>
#include <cstdint>
#include <functional>

// The platform colours a face is shaded from (0x00BBGGRR).
struct ShadeColours
{
    std::uint32_t shadow;    // button shadow
    std::uint32_t face;      // button face
    std::uint32_t highlight; // button highlight (3D light)
    std::uint32_t hover;     // selection highlight, which the hover face is tinted towards
};

// The four faces and the two focus-frame dot lines of one button.
struct ShadeImages
{
    CDibImage normal, pressed, disabled, hover;
    CDibImage horizontalDots, verticalDots;
};

// A pseudo-random integer from 0 to 32767.
using ShadeRandom = std::function<int()>;

// Builds every face for a w x h button. Kept free of widgets so the exact pixel values can be checked.
void ComputeShadeImages(ShadeImages& out, int width, int height, int focusInset, int shadeType,
                        int granularity, int highlightPercent, int colouringPercent, std::uint32_t colour,
                        const ShadeColours& colours, const ShadeRandom& random);

// The base value of row r (bottom-up) of a shade type 4 face, before the noise.
int ShadeType4Base(int row, int height, int granularity);

// An owner-drawn button whose face is a generated, tinted 8-bit shade; also serves as a check box or
// radio button. Check boxes and radio buttons keep their own check state (not Qt's checkable).
class CShadeButton : public QPushButton
{
    Q_OBJECT
public:
    enum Kind
    {
        Push = 0,
        CheckBox = 2,
        Radio = 4
    };
    enum IconPlacement
    {
        IconLeft = 256,
        IconRight = 512,
        IconAbove = 768
    };
    // Which face a paint would show now.
    enum class Face
    {
        Plain, // face colour, no images built yet
        Normal,
        Hover,
        Pressed,
        Disabled
    };

    explicit CShadeButton(QWidget* parent = nullptr);
    CShadeButton(const QString& text, QWidget* parent = nullptr, Kind kind = Push);

    // The template's style: the kind, push-like and flat looks and the text's alignment.
    void Attach(Kind kind, bool pushLike = false, bool flat = false, Qt::Alignment align = Qt::AlignHCenter);

    // Builds the faces for the current size; rebuilt with the same values when the button is resized.
    void SetShade(int shadeType, int granularity = 8, int highlightPercent = 20, int colouringPercent = 0,
                  std::uint32_t colour = 0);
    // Icon by resource number (":/res/<id>.png"), or given directly; the pressed icon defaults to it.
    void SetIcon(int iconId, int placement = IconAbove, int pressedIconId = 0);
    void SetIcon(const QIcon& icon, int placement = IconAbove, const QIcon& pressed = QIcon());

    void SetCheck(int state);
    int GetCheck() const { return m_check; }

    // Radio buttons with the same parent and group number form a group; 0 by default.
    void SetGroupNumber(int group) { m_group = group; }
    int GroupNumber() const { return m_group; }

    void SetTextColour(std::uint32_t colour); // colour::System for the platform's button text
    void SetFocusInset(int inset);
    int FocusInset() const { return m_focusInset; }

    Kind ButtonKind() const { return m_kind; }
    bool IsMouseOver() const { return m_mouseOver; }
    bool IsTrackingPress() const { return m_trackingPress; }
    bool IsEdged() const { return m_edged; }
    bool HasPressOffset() const { return m_pressOffset; }
    Face CurrentFace() const;
    QRect IconRect() const { return m_iconRect; }
    const ShadeImages& Images() const { return m_images; }

    // For tests: a fixed random sequence makes the faces reproducible.
    void SetRandom(ShadeRandom random) { m_random = std::move(random); }

    QSize sizeHint() const override;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    ShadeColours PlatformColours() const;
    void PlaceIcon();
    void NotifyGroup();

    int m_check = 0;
    bool m_pressOffset = true;
    Kind m_kind = Push;
    ShadeImages m_images;
    QImage m_normalFace, m_pressedFace, m_disabledFace, m_hoverFace, m_hDots, m_vDots;
    bool m_mouseOver = false;
    bool m_trackingPress = false;
    std::int16_t m_focusInset = 4;
    std::uint32_t m_textColour = 0xFFFFFFFF;
    bool m_edged = true;
    QIcon m_icon, m_pressedIcon;
    QSize m_iconSize;
    QRect m_iconRect;
    int m_iconPlacement = 0;
    Qt::Alignment m_textAlign = Qt::AlignHCenter;
    bool m_thinBorder = false;
    int m_group = 0;

    bool m_shaded = false;
    int m_shadeType = 0, m_granularity = 8, m_highlight = 20, m_colouring = 0;
    std::uint32_t m_colour = 0;
    ShadeRandom m_random;
};
