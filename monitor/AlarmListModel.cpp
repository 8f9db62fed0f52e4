/*
 * Feeds a table view straight from the alarm list without copying entries; m_rows is the row count
 * last announced to the view. The list calls EntryAdded or ListRebuilt after it has changed, and
 * m_rows follows between Qt's begin and end calls. The list is held by reference and must outlive
 * the model.
 */
#include "monitor/AlarmListModel.h"

CAlarmListModel::CAlarmListModel(const CAlarmList& list, QObject* parent)
    : QAbstractTableModel(parent), m_list(list), m_rows(list.Count())
{
    for (int type = 0; type < int(m_icons.size()); ++type)
        m_icons[std::size_t(type)] = QIcon(QStringLiteral(":/res/%1.png").arg(IconId(type)));
}

int CAlarmListModel::IconId(int type)
{
    switch (type)
    {
    case AlarmRecord::TypeStatus:
        return 180;
    case AlarmRecord::TypeAlarm:
        return 178;
    case AlarmRecord::TypeWarning:
        return 179;
    default:
        return 0;
    }
}

int CAlarmListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int CAlarmListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : alarms::ColumnCount;
}

QVariant CAlarmListModel::data(const QModelIndex& index, int role) const
{
    // Counts back from m_rows, not from the list's count, so a row keeps its entry until the
    // insert is announced: with m_rows 3 and a fourth entry just added, row 0 still gives entry 2.
    const int entry = m_rows - 1 - index.row();
    if (!index.isValid() || entry < 0 || entry >= m_list.Count())
        return {};
    const AlarmRecord& e = m_list.Entry(entry);
    switch (role)
    {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: // the whole text where the column cuts it
        return alarms::CellText(e, index.column());
    case Qt::DecorationRole:
        if (index.column() == alarms::ColumnType && e.type >= 0 && e.type < int(m_icons.size()))
            return m_icons[std::size_t(e.type)];
        return {};
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    default:
        return {};
    }
}

QVariant CAlarmListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole)
        return alarms::ColumnTitle(section);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

void CAlarmListModel::EntryAdded()
{
    // A single inserted row is right only if exactly one entry came since the last notice;
    // otherwise a reset brings the view back in step.
    if (m_list.Count() != m_rows + 1)
    {
        ListRebuilt();
        return;
    }
    beginInsertRows(QModelIndex(), 0, 0);
    m_rows = m_list.Count();
    endInsertRows();
}

void CAlarmListModel::ListRebuilt()
{
    beginResetModel();
    m_rows = m_list.Count();
    endResetModel();
}
