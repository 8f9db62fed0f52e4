/*
 * Shows the latest navigation record in a table of fixed rows, with no history. The constructor
 * builds labels and icons once from Rows, and OnNavigation then overwrites only the data column,
 * addressing rows by number, so those numbers must match the order of Rows. The window's corner is
 * restored at construction and stored again by OnMoveEnd. The settings section is held by
 * reference and must outlive the window.
 */
#include "vehicle/TextDisplay.h"

#include "controls/ForwardingListCtrl.h"
#include "displays/WindowPlace.h"
#include "platform/MoveResizeWatcher.h"
#include "vehicle/NavigationText.h"
#include "vehicle/WindowPlace.h"

#include <QApplication>
#include <QHeaderView>
#include <QIcon>
#include <QWindow>

namespace
{
// One line of the table. Roll, Pitch, Depth and Yaw each occur twice under the same text, so the
// icon and the unit tell value from rate.
struct Row
{
    const char* item; // the string table's text; null for an empty row
    int image;        // 0 icon 209 (a value), 1 icon 210 (a rate)
};
// Rows 0..18 as the table is laid out at opening.
constexpr Row Rows[CTextDisplay::RowCount] = {
    {nullptr, 0}, {"Roll", 0},  {"Roll", 1},  {nullptr, 0},   {"Pitch", 0},   {"Pitch", 1}, {nullptr, 0},
    {"Depth", 0}, {"Depth", 1}, {nullptr, 0}, {"Yaw", 0},     {"Yaw", 1},     {nullptr, 0}, {"Altitude", 0},
    {nullptr, 0}, {"Speed", 0}, {nullptr, 0}, {"Easting", 1}, {"Northing", 1}};

const QString Degree = QString(QChar(0xB0));

// Two decimals and no wrapping into a range: 0.5 rad reads 28.65 and 3.5 rad reads 200.54.
QString Degrees(float radians)
{
    return QString::asprintf("%.2f", double(radians) * navtext::RadToDeg) + Degree;
}
// The factor for an angle serves its rate too: 0.1 rad/s reads 5.73 degrees per second.
QString DegreesPerSecond(float radians)
{
    return Degrees(radians) + QStringLiteral("/s");
}
} // namespace

CTextDisplay::CTextDisplay(TSettingsSection<WindowCorner>& place, QWidget* parent)
    : CDisplayWindow(7, parent), m_place(place)
{
    setWindowIcon(QApplication::windowIcon());
    setFont(place::DialogFont());
    setWindowTitle(QStringLiteral("Text Display"));
    // Template 190: 139 x 222 dialog units, not resizable; the table fills it.
    setFixedSize(place::FromDialogUnits(139, 222));

    m_list = new CForwardingListCtrl(this);
    m_list->setObjectName(QString::number(IdList));
    m_list->setGeometry(rect());
    m_list->SetOwner(this);
    QFont bold = m_list->font();
    bold.setBold(true);
    m_list->setFont(bold);
    m_list->SetBkColour(0x000F00);
    m_list->SetTextBkColour(0x000F00);
    m_list->SetTextColour(0x0FE605);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setIconSize(QSize(16, 16));
    m_list->InsertColumn(0, QStringLiteral("Item"), 78, Qt::AlignHCenter);
    m_list->InsertColumn(1, QStringLiteral("Data"), 125, Qt::AlignHCenter);
    const QIcon icons[2] = {QIcon(QStringLiteral(":/res/209.png")), QIcon(QStringLiteral(":/res/210.png"))};
    for (int row = 0; row < RowCount; ++row)
    {
        m_list->InsertItem(row, Rows[row].item ? QString::fromUtf8(Rows[row].item) : QString());
        m_list->topLevelItem(row)->setIcon(0, icons[Rows[row].image]);
        // Named rows show 0 until the first record arrives; the spacer rows keep an empty data
        // cell.
        if (Rows[row].item)
            m_list->SetItemText(row, 1, QStringLiteral("0"));
    }
    // Every row in sight: the window grows if the platform's rows are taller than the template's.
    const int needed = m_list->header()->sizeHint().height() + RowCount * m_list->sizeHintForRow(0) +
                       2 * m_list->frameWidth() + 2;
    // The height is measured only now because sizeHintForRow needs a row to exist and the bold
    // font to be set. Row 0 stands for all 19: a 24-pixel header, 20-pixel rows and a 1-pixel
    // frame need 24 + 380 + 2 + 2 = 408.
    if (needed > height())
    {
        setFixedSize(width(), needed);
        // The list took its geometry from the old window size, so it has to be fitted again.
        m_list->setGeometry(rect());
    }
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A press in the table moves the window as a press on its caption would.
    connect(m_list, &CForwardingListCtrl::LeftPress, this,
            [this]
            {
                // windowHandle() is null until the native window exists.
                if (windowHandle())
                    windowHandle()->startSystemMove();
            });

    if (m_place.Loaded())
    {
        const WindowCorner corner = m_place.Get();
        windowplace::MoveTo(*this, corner.left, corner.top);
    }
    // Created after the stored corner has been read, so OnMoveEnd cannot overwrite it first.
    m_watcher = new CMoveResizeWatcher(this, [this] { OnMoveEnd(); });
}

QWidget* CTextDisplay::Control(int id) const
{
    return id == IdList ? m_list : nullptr;
}

// Writes the twelve named rows; the numbers skipped are the spacers. A change to Rows has to be
// carried over here by hand.
void CTextDisplay::OnNavigation(const QvNavigation& nav)
{
    m_list->SetItemText(1, 1, Degrees(nav.roll));
    m_list->SetItemText(2, 1, DegreesPerSecond(nav.rollRate));
    m_list->SetItemText(4, 1, Degrees(nav.pitch));
    m_list->SetItemText(5, 1, DegreesPerSecond(nav.pitchRate));
    // Lengths and speeds are printed in the record's own figures; only angles and their rates are
    // converted.
    m_list->SetItemText(7, 1, QString::asprintf("%.2f m", nav.depth));
    m_list->SetItemText(8, 1, QString::asprintf("%.2f m/s", double(nav.depthRate)));
    m_list->SetItemText(10, 1, Degrees(nav.yaw));
    m_list->SetItemText(11, 1, DegreesPerSecond(nav.yawRate));
    m_list->SetItemText(13, 1, QString::asprintf("%.2f m", nav.altitude));
    m_list->SetItemText(15, 1, QString::asprintf("%.2f m/s", double(nav.speed)));
    // Two decimals like every other row: six made the rates' column jump about as they changed.
    m_list->SetItemText(17, 1, QString::asprintf("%.2f m/s", double(nav.eastingRate)));
    m_list->SetItemText(18, 1, QString::asprintf("%.2f m/s", double(nav.northingRate)));
}

// pos() is the corner of the window's frame. Both coordinates are replaced together, in the order
// left, top.
void CTextDisplay::OnMoveEnd()
{
    m_place.Set({pos().x(), pos().y()});
}
