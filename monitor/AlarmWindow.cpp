/*
 * Builds the operator's alarm window round one list, which the window owns together with the model
 * that shows it. Messages enter through AddMessage and go straight to the list, which tells the
 * model as its watcher, and the model updates the view. The buttons work the other way: they turn
 * the view's selection into row numbers, pass these to the list, and the screen changes only
 * through the same notices.
 */
#include "monitor/AlarmWindow.h"

#include "controls/ListLook.h"
#include "controls/ShadeButton.h"
#include "link/ControllerSession.h"
#include "monitor/AlarmListModel.h"
#include "platform/ColourRef.h"
#include "platform/MessageBox.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

namespace
{
// The fixed words a column shows besides its title; it is made wide enough for them in the font at hand.
QStringList FixedWords(int column)
{
    switch (column)
    {
    case alarms::ColumnType:
        return {alarms::TypeName(AlarmRecord::TypeStatus), alarms::TypeName(AlarmRecord::TypeAlarm),
                alarms::TypeName(AlarmRecord::TypeWarning)};
    case alarms::ColumnStatus:
        return {alarms::StateName(AlarmRecord::Cleared), alarms::StateName(AlarmRecord::Active),
                alarms::StateName(AlarmRecord::Acknowledged), alarms::StateName(AlarmRecord::Disabled)};
    case alarms::ColumnTimeTag:
        return {QStringLiteral("23:59:59")};
    case alarms::ColumnCause:
    {
        // The cause column shows "N/A" or one of the names for 0 to 4, the indexes CauseName has
        // its own words for.
        QStringList causes{QStringLiteral("N/A")};
        for (int cause = 0; cause <= 4; ++cause)
            causes << alarms::CauseName(cause);
        return causes;
    }
    // The other columns have no fixed words, so only their title and own width count.
    default:
        return {};
    }
}
} // namespace

// With CustomizeWindowHint the window gets just the hints named here, so a title but no request
// for a close button.
CAlarmWindow::CAlarmWindow(const TSettingsSection<MonitoringSettings>& monitoring, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint), m_monitoring(monitoring)
{
    setWindowTitle(QStringLiteral("Alarm/Status/Info Display"));
    // Ids become object names in decimal, here "174"; Control() finds the list and the buttons by
    // such names.
    setObjectName(QString::number(AlarmId::Template));
    QIcon icon(QStringLiteral(":/res/128.png"));
    icon.addFile(QStringLiteral(":/res/128-16.png"));
    setWindowIcon(icon);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSize(9);
    setFont(font);

    m_model = new CAlarmListModel(m_list, this);
    m_list.SetWatcher(m_model);

    m_view = new QTreeView(this);
    m_view->setObjectName(QString::number(AlarmId::List));
    m_view->setModel(m_model);
    SetListLook(m_view);
    m_view->setIconSize(QSize(16, 16));
    // The last column, the cause, must not take the spare width, since the info column is set to
    // stretch further down.
    m_view->header()->setStretchLastSection(false);

    // Each column at least its own width, and wide enough for its title and fixed words in this font.
    const QFontMetrics fm(m_view->font());
    const int margin = 2 * m_view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_view) + 10;
    int listWidth = 0;
    for (int c = 0; c < alarms::ColumnCount; ++c)
    {
        // The widest need wins: the column's own width, its title or its longest fixed word. In
        // the type column a word also needs room for the icon beside it, 16 + 4 = 20 pixels.
        int width = std::max(alarms::ColumnWidth(c), fm.horizontalAdvance(alarms::ColumnTitle(c)) + margin);
        for (const QString& word : FixedWords(c))
            width = std::max(width, fm.horizontalAdvance(word) + margin +
                                        (c == alarms::ColumnType ? m_view->iconSize().width() + 4 : 0));
        m_view->setColumnWidth(c, width);
        listWidth += width;
    }
    // The texts are as long as the PLC makes them: the info takes whatever room a wider window gives.
    m_view->header()->setSectionResizeMode(alarms::ColumnInfo, QHeaderView::Stretch);
    const int scrollBar = m_view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_view);
    // The columns, a vertical scroll bar and the frame on both sides fit at the smallest size, so
    // the info column never has to stretch to less than the width worked out above.
    m_view->setMinimumWidth(listWidth + scrollBar + 2 * m_view->frameWidth());
    m_view->setMinimumHeight(260);

    auto* column = new QVBoxLayout(this);
    column->addWidget(m_view, 1);
    auto* row = new QHBoxLayout;
    column->addLayout(row);
    struct ButtonLook
    {
        int id;
        const char* caption;
        int colouring;
        std::uint32_t colour;
        void (CAlarmWindow::*handler)();
    };
    // One line for each button, left to right; a new button needs an id, a look and a handler here
    // and nothing in the loop.
    const ButtonLook buttons[] = {
        {AlarmId::QueryAll, "Query All", 5, colour::Rgb(25, 25, 25), &CAlarmWindow::OnQueryAll},
        {AlarmId::Acknowledge, "Acknowledge", 5, colour::Rgb(25, 85, 25), &CAlarmWindow::OnAcknowledge},
        {AlarmId::Cancel, "Cancel", 5, colour::Rgb(85, 25, 25), &CAlarmWindow::OnCancel},
        {AlarmId::Enable, "Enable", 5, colour::Rgb(25, 85, 25), &CAlarmWindow::OnEnable},
        {AlarmId::Options, "Options", 8, colour::Rgb(125, 125, 125), &CAlarmWindow::OnOptions},
    };
    for (const ButtonLook& look : buttons)
    {
        auto* b = new CShadeButton(QString::fromLatin1(look.caption), this);
        b->setObjectName(QString::number(look.id));
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter pressed in
        // the list would then click one of them.
        b->setAutoDefault(false);
        b->setMinimumHeight(26);
        row->addWidget(b);
        b->SetShade(8, 8, 20, look.colouring, look.colour);
        connect(b, &QPushButton::clicked, this, look.handler);
    }
}

CAlarmWindow::~CAlarmWindow()
{
    // The model is a child of the window and is deleted by the base class, after the member m_list
    // is gone. Unhooking it first means the list has nobody left to notify while the window is
    // torn down.
    m_list.SetWatcher(nullptr);
}

void CAlarmWindow::SetReceivers(const CAlarmList::Receivers& receivers)
{
    // The session is kept here as well because OnOptions talks to it directly, without the list.
    m_session = receivers.session;
    m_list.SetReceivers(receivers);
}

void CAlarmWindow::AddMessage(const QString& text, int source, int mode, int code, const tagQVTIME& stamp)
{
    m_list.AddMessage(text, source, mode, code, stamp);
}

QWidget* CAlarmWindow::Control(int id) const
{
    // The search covers the window's children and not the window itself, so Template gives null
    // although the window bears that name.
    return findChild<QWidget*>(QString::number(id));
}

std::vector<int> CAlarmWindow::SelectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : m_view->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // The selection model promises no order. Sorted, a selection made as 7 and then 2 comes out as
    // 2, 7, and front() is the topmost row.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CAlarmWindow::SelectRow(int row)
{
    // Also covers the empty list, where even row 0 does not exist.
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QModelIndex index = m_model->index(row, 0);
    m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
    m_view->scrollTo(index);
}

void CAlarmWindow::OnQueryAll()
{
    m_list.QueryAll();
}

// The rows are read before the list is changed, because a rebuild resets the model and a reset
// drops the view's selection. Afterwards the topmost of them is selected again: with rows 2 and 5
// acknowledged, row 2 ends up selected. With nothing selected the operator is told so, and the top
// row is selected for the next try.
void CAlarmWindow::OnAcknowledge()
{
    const std::vector<int> rows = SelectedRows();
    if (rows.empty())
    {
        platform::MessageBox(this, QStringLiteral("No Items were selected!"));
        SelectRow(0);
        return;
    }
    m_list.Acknowledge(rows);
    SelectRow(rows.front());
}

void CAlarmWindow::OnCancel()
{
    // An empty selection goes through as an empty vector and brings up no message, unlike in
    // OnAcknowledge.
    m_list.Cancel(SelectedRows());
}

void CAlarmWindow::OnEnable()
{
    m_list.Enable(SelectedRows());
}

void CAlarmWindow::OnOptions()
{
    // Without a dialog set, or when it closed other than with "OK", nothing is sent.
    if (!m_options || !m_options(this))
        return;
    // The dialog has sent the same already; the controller takes it twice.
    const MonitoringSettings r = m_monitoring.Get();
    if (m_session)
        m_session->AutoHealthCheck(r.autoHealthCheck != 0, r.healthCheckInterval);
}

void CAlarmWindow::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape)
    {
        // QDialog's own handler would answer Escape with reject(); the key is taken here and goes
        // no further.
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

// QDialog's close event also ends up here and ignores the close if the window is still visible
// afterwards, so the empty body is what keeps the window open.
void CAlarmWindow::reject()
{
    // Only the console's "View" hides the window.
}
