/*
 * Shows incoming navigation records as rows of text in a fixed-size window, and keeps the chosen
 * angle format and the window's corner in the settings. The constructor builds the controls, then
 * restores the stored corner and format. From then on OnNavigation turns each record into a row
 * using m_format, which OnFormat changes, while OnMoveEnd stores the corner. The settings section
 * is held by reference, so it must outlive the window.
 */
#include "vehicle/NavigationInfo.h"

#include "controls/ForwardingListCtrl.h"
#include "controls/ShadeButton.h"
#include "displays/WindowPlace.h"
#include "platform/MoveResizeWatcher.h"
#include "vehicle/NavigationText.h"
#include "vehicle/WindowPlace.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <algorithm>

namespace
{
// Converts a rectangle from dialog units to pixels; the clear button's placement passes zeros for
// the parts it does not use.
QRect Units(int x, int y, int w, int h)
{
    const QSize pos = place::FromDialogUnits(x, y);
    const QSize size = place::FromDialogUnits(w, h);
    return QRect(pos.width(), pos.height(), size.width(), size.height());
}
} // namespace

CNavigationInfo::CNavigationInfo(TSettingsSection<NavigationSettings>& settings, QWidget* parent)
    : CDisplayWindow(6, parent), m_settings(settings)
{
    setWindowIcon(QApplication::windowIcon());
    setFont(place::DialogFont());
    setWindowTitle(QStringLiteral("Navigation Info"));
    // The columns are at least as wide as the template has them, and wide enough for their longest
    // text, so a time or a position is never cut short.
    const QFontMetrics metrics(font());
    const int timeWidth =
        std::max(75, metrics.horizontalAdvance(QStringLiteral("2026 366days 23:59:59.999")) + 14);
    const int angleWidth =
        std::max(125, metrics.horizontalAdvance(QStringLiteral("179.999999 59.999999  W")) + 14);
    const QRect listRect = Units(7, 7, 279, 132);
    const int listWidth = std::max(listRect.width(), timeWidth + 2 * angleWidth + 22);
    // Template 189: 293 x 168 dialog units, not resizable.
    const QSize client = place::FromDialogUnits(293, 168);
    // The window grows by as many pixels as the list outgrew its template width, so the margin
    // right of the list stays as laid out.
    setFixedSize(client.width() + listWidth - listRect.width(), client.height());

    m_list = new CForwardingListCtrl(this);
    m_list->setObjectName(QString::number(IdList));
    m_list->setGeometry(listRect.x(), listRect.y(), listWidth, listRect.height());
    m_list->SetBkColour(0x001900);
    m_list->SetTextBkColour(0x001900);
    m_list->SetTextColour(0x37F500);
    // A log to read, not to pick from.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->InsertColumn(0, QStringLiteral("Time"), timeWidth, Qt::AlignHCenter);
    m_list->InsertColumn(1, QStringLiteral("Latitude"), angleWidth, Qt::AlignHCenter);
    m_list->InsertColumn(2, QStringLiteral("Longitude"), angleWidth, Qt::AlignHCenter);

    auto* formatLabel = new QLabel(QStringLiteral("Display Format:"), this);
    formatLabel->setGeometry(Units(7, 148, 56, 10));
    formatLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_formatBox = new QComboBox(this);
    m_formatBox->setObjectName(QString::number(IdFormat));
    m_formatBox->addItems({QStringLiteral("Degrees:Minutes:Seconds"),
                           QStringLiteral("Degrees.Minutes (decimal)"), QStringLiteral("Radians")});
    m_formatBox->setGeometry(Units(64, 146, 118, 13));
    // QComboBox emits activated only for a user's choice, so the setCurrentIndex below does not
    // write the format back to the settings.
    connect(m_formatBox, &QComboBox::activated, this, [this](int position) { OnFormat(position); });

    m_clear = new CShadeButton(QStringLiteral("CLEAR ALL"), this);
    m_clear->setObjectName(QString::number(IdClearAll));
    m_clear->Attach(CShadeButton::Push, false, true);
    m_clear->setAutoDefault(false);
    // Counted from the right edge of the already widened window: 71 units in and 64 wide leaves
    // about 7, like the list's left margin.
    m_clear->setGeometry(width() - Units(0, 0, 71, 0).width(), Units(0, 145, 0, 0).y(),
                         Units(0, 0, 64, 0).width(), Units(0, 0, 0, 15).height());
    m_clear->SetShade(8, 8, 20, 30, 0x003700);
    connect(m_clear, &QPushButton::clicked, m_list, &CForwardingListCtrl::DeleteAllItems);

    const NavigationSettings kept = m_settings.Get();
    if (m_settings.Loaded())
        windowplace::MoveTo(*this, kept.left, kept.top);
    // A damaged file cannot choose a format that does not exist.
    const uint32_t stored = kept.format;
    // Compared while still unsigned: 2 stays Radians, but 3 or 4294967295 gives DegMinSec, where a
    // cast to int first would turn the latter into -1 and let it pass.
    m_format = stored <= navtext::Radians ? int(stored) : navtext::DegMinSec;
    m_formatBox->setCurrentIndex(m_format);
    m_watcher = new CMoveResizeWatcher(this, [this] { OnMoveEnd(); });
}

// The ids are also the controls' object names, in decimal. An unknown id gives null.
QWidget* CNavigationInfo::Control(int id) const
{
    switch (id)
    {
    case IdList:
        return m_list;
    case IdClearAll:
        return m_clear;
    case IdFormat:
        return m_formatBox;
    default:
        return nullptr;
    }
}

void CNavigationInfo::OnNavigation(const QvNavigation& nav)
{
    // The last row is the oldest. At 25 rows, row 24 goes first and the insert brings the count
    // back to 25.
    if (m_list->GetItemCount() >= MaxRows)
        m_list->DeleteItem(m_list->GetItemCount() - 1);
    // Older rows move down by one, so the new record's other two columns are also written at row
    // 0.
    m_list->InsertItem(0, navtext::TimeText(nav.stamp));
    m_list->SetItemText(0, 1, navtext::LatitudeText(nav.latitude, m_format));
    m_list->SetItemText(0, 2, navtext::LongitudeText(nav.longitude, m_format));
}

// The clamp keeps the stored number one that the constructor will accept: -1 would become 0.
void CNavigationInfo::OnFormat(int position)
{
    m_format = std::clamp(position, 0, int(navtext::Radians));
    m_settings.Change([this](NavigationSettings& n) { n.format = uint32_t(m_format); });
}

// Changes the two corner fields only; the format in the same section stands.
void CNavigationInfo::OnMoveEnd()
{
    m_settings.Change(
        [this](NavigationSettings& n)
        {
            n.left = pos().x();
            n.top = pos().y();
        });
}
