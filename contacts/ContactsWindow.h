#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <cstdint>

class CContactBook;
class IMessageBoxService;
class QLabel;
class QTreeView;

// The contact list as a table: every column read-only but the name and the note, which the operator
// edits in place. Rows follow the book.
class CContactListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column
    {
        ColName,
        ColTime,
        ColSonar,
        ColPing,
        ColSide,
        ColSlant,
        ColGround,
        ColLatitude,
        ColLongitude,
        ColNote,
        ColumnCount
    };
    explicit CContactListModel(CContactBook& book, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // The id of the contact on a row, 0 for none.
    uint32_t IdAt(int row) const;
    int RowOf(uint32_t id) const;

private:
    CContactBook& m_book;
};

// "Contacts": the list of the contacts marked on the side-scan waterfalls, with the selected one's chip
// of the picture; its buttons delete the selected contacts and export the list (CSV, GeoJSON and the
// chips beside them).
class CContactsWindow : public QDialog
{
    Q_OBJECT
public:
    enum Id
    {
        IdList = 1,
        IdChip = 2,
        IdDelete = 3,
        IdExport = 4,
        IdClose = 5
    };
    CContactsWindow(CContactBook& book, IMessageBoxService& boxes, QWidget* parent = nullptr);

    QWidget* Control(int id) const;
    QTreeView* List() const { return m_view; }
    CContactListModel& Model() { return *m_model; }
    // Selects the contact's row and shows its chip.
    void Select(uint32_t id);

    void OnDelete();
    void OnExport();

private:
    void ShowChip();

    CContactBook& m_book;
    IMessageBoxService& m_boxes;
    CContactListModel* m_model = nullptr;
    QTreeView* m_view = nullptr;
    QLabel* m_chip = nullptr;
};
