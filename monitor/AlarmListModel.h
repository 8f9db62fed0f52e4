#pragma once

#include "monitor/AlarmList.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <array>

// The rows of the alarm list for a view, newest first, made from the entries as they are painted: a new
// entry is one inserted row, a rebuild one model reset, however many entries there are.
class CAlarmListModel : public QAbstractTableModel, public IAlarmListWatcher
{
    Q_OBJECT
public:
    explicit CAlarmListModel(const CAlarmList& list, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void EntryAdded() override;
    void ListRebuilt() override;

    // The small icon of an entry type: 180 STATUS, 178 ALARM, 179 WARNING.
    static int IconId(int type);

private:
    const CAlarmList& m_list;
    // The rows the view knows of; follows the list's count at each notice.
    int m_rows = 0;
    std::array<QIcon, 3> m_icons;
};
