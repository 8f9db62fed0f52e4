/*
 * Shows the heading of each navigation record as a tape and as text, with the turn rate beside
 * them. The constructor places the controls in a window of fixed size and restores its stored
 * corner. OnNavigation then converts radians to degrees, giving the tape a whole number and the
 * texts two decimals, and the end of a move stores the corner again.
 */
#include "vehicle/HeadingDisplay.h"

#include "controls/ColourStatic.h"
#include "displays/WindowPlace.h"
#include "platform/MoveResizeWatcher.h"
#include "vehicle/HeadingTape.h"
#include "vehicle/NavigationText.h"
#include "vehicle/WindowPlace.h"

#include <QApplication>
#include <QLabel>
#include <cmath>

namespace
{
const QString Degree = QString(QChar(0xB0));

// Position and size are converted alike, as two pairs of a horizontal and a vertical distance.
QRect Units(int x, int y, int w, int h)
{
    const QSize pos = place::FromDialogUnits(x, y);
    const QSize size = place::FromDialogUnits(w, h);
    return QRect(pos.width(), pos.height(), size.width(), size.height());
}
} // namespace

CHeadingDisplay::CHeadingDisplay(TSettingsSection<WindowCorner>& place, QWidget* parent)
    : CDisplayWindow(5, parent), m_place(place)
{
    setWindowIcon(QApplication::windowIcon());
    setFont(place::DialogFont());
    setWindowTitle(QStringLiteral("Heading Display"));
    // Template 158: 269 x 54 dialog units, not resizable.
    setFixedSize(place::FromDialogUnits(269, 54));

    auto* headingLabel = new QLabel(QStringLiteral("Current Heading"), this);
    headingLabel->setGeometry(Units(6, 3, 60, 10));
    m_heading = new QLabel(this);
    m_heading->setObjectName(QString::number(IdHeading));
    m_heading->setGeometry(Units(68, 3, 60, 10));
    auto* rateLabel = new QLabel(QStringLiteral("Heading Rate"), this);
    rateLabel->setGeometry(Units(210, 3, 54, 10));
    for (QLabel* l : {headingLabel, m_heading, rateLabel})
        l->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_tape = new CHeadingTape(this);
    m_tape->setObjectName(QString::number(IdTape));
    // 300 pixels across: about 45 degrees at 8 pixels a degree.
    m_tape->setGeometry(Units(6, 15, 200, 34));
    m_rate = new CColourStatic(this);
    m_rate->setObjectName(QString::number(IdHeadingRate));
    m_rate->setAlignment(Qt::AlignCenter);
    m_rate->setGeometry(Units(210, 15, 54, 16));
    // Mouse events over the readout go to the window beneath, as for the labels above.
    m_rate->setAttribute(Qt::WA_TransparentForMouseEvents);

    if (m_place.Loaded())
    {
        const WindowCorner corner = m_place.Get();
        windowplace::MoveTo(*this, corner.left, corner.top);
    }
    m_rate->SetBackgroundColour(0x000000);
    m_rate->SetTextColour(0x37EB00);
    // Stands until the first record replaces it.
    m_rate->setText(QStringLiteral("0 deg/s"));
    // Style 2 draws ticks along both the top and the bottom edge, with the labels centred between
    // them.
    m_tape->SetTickStyle(2);
    m_watcher = new CMoveResizeWatcher(this, [this] { OnMoveEnd(); });
}

QWidget* CHeadingDisplay::Control(int id) const
{
    switch (id)
    {
    case IdTape:
        return m_tape;
    case IdHeading:
        return m_heading;
    case IdHeadingRate:
        return m_rate;
    default:
        return nullptr;
    }
}

void CHeadingDisplay::OnNavigation(const QvNavigation& nav)
{
    const double degrees = double(nav.yaw) * navtext::RadToDeg;
    // Whole turns draw the same tape, so a heading beyond the whole numbers is taken modulo 360; one that
    // is not a number leaves the tape where it was.
    const double rounded = std::floor(degrees + 0.5);
    // 359.6 degrees rounds to 360, which the tape draws as 0 while the text reads 359.60. The
    // 2.0e9 bound stays below the largest 32-bit int, so the cast cannot overflow.
    if (std::isfinite(rounded))
        m_tape->SetHeading(int(std::fabs(rounded) < 2.0e9 ? rounded : std::fmod(rounded, 360.0)));
    // The factor is 180 / pi: a rate of 0.1 radians per second reads 5.73 degrees per second.
    m_rate->setText(QString::asprintf("%.2f", double(nav.yawRate) * 180.0 * 0.3183098861837907) + Degree +
                    QStringLiteral("/s"));
    m_heading->setText(QString::asprintf("%.2f", degrees) + Degree);
}

void CHeadingDisplay::OnMoveEnd()
{
    // The size is fixed, so the corner is all there is to keep.
    m_place.Set({pos().x(), pos().y()});
}
