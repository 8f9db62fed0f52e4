/*
 * Puts report-list operations (columns, rows, colours) on top of QTreeWidget and can hand left
 * presses to an owner object. The mouse handlers first ask Forward(); when it takes the press,
 * m_swallowing stays set until the left button is released, so that the base class sees neither
 * the drag nor the release of a press it was not given. Column changes rebuild headings,
 * alignments and widths from a snapshot, since the tree can only add or drop columns at its right
 * end.
 */
#include "controls/ForwardingListCtrl.h"

#include "platform/AppMessage.h"
#include "platform/ColourRef.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace
{
// Paints the ground behind each item's text in the list's text background colour.
class CTextBkDelegate : public QStyledItemDelegate
{
public:
    CTextBkDelegate(CForwardingListCtrl* list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The ground is filled before the base class paints, so that the text lands on top of it.
        if (m_list->TextBkColour() != colour::System)
            p->fillRect(option.rect, colour::ToQColor(m_list->TextBkColour()));
        QStyledItemDelegate::paint(p, option, index);
    }

private:
    CForwardingListCtrl* m_list;
};
} // namespace

CForwardingListCtrl::CForwardingListCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setColumnCount(0);
    header()->setStretchLastSection(false);
    // setItemDelegate takes no ownership; the delegate is freed with the list because the list is
    // its parent.
    setItemDelegate(new CTextBkDelegate(this));
}

void CForwardingListCtrl::SetOwner(QObject* owner)
{
    m_owner = owner;
    setFocusPolicy(owner ? Qt::TabFocus : Qt::StrongFocus);
}

void CForwardingListCtrl::SetBkColour(std::uint32_t c)
{
    QPalette pal = palette();
    const QColor q = colour::ToQColor(c);
    pal.setColor(QPalette::Base, q);
    // Alternate rows get the same colour, so the ground stays uniform if alternating rows are
    // switched on.
    pal.setColor(QPalette::AlternateBase, q);
    setPalette(pal);
}

void CForwardingListCtrl::SetTextColour(std::uint32_t c)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Text, colour::ToQColor(c));
    setPalette(pal);
}

void CForwardingListCtrl::SetTextBkColour(std::uint32_t c)
{
    m_textBk = c;
    viewport()->update();
}

// Returns the index really used: a column outside 0..count is clamped, so a large number appends.
int CForwardingListCtrl::InsertColumn(int column, const QString& heading, int widthPixels,
                                      Qt::Alignment align)
{
    const int count = columnCount();
    column = std::clamp(column, 0, count);
    QStringList labels;
    for (int i = 0; i < count; ++i)
        labels << headerItem()->text(i);
    QList<Qt::Alignment> aligns;
    QList<int> widths;
    for (int i = 0; i < count; ++i)
    {
        aligns << Qt::Alignment(headerItem()->textAlignment(i));
        widths << columnWidth(i);
    }
    labels.insert(column, heading);
    aligns.insert(column, align);
    widths.insert(column, widthPixels);
    setColumnCount(count + 1);
    setHeaderLabels(labels);
    // Existing rows move their texts right of the new column.
    for (int r = 0; r < topLevelItemCount(); ++r)
    {
        QTreeWidgetItem* item = topLevelItem(r);
        // Runs from the right so that a text is read before it is overwritten: with 3 columns and
        // a new one at 1, 2 moves to 3, then 1 to 2, and 1 is emptied below.
        for (int c = count; c > column; --c)
            item->setText(c, item->text(c - 1));
        item->setText(column, QString());
    }
    for (int i = 0; i <= count; ++i)
    {
        headerItem()->setTextAlignment(i, aligns[i] | Qt::AlignVCenter);
        setColumnWidth(i, widths[i]);
        for (int r = 0; r < topLevelItemCount(); ++r)
            topLevelItem(r)->setTextAlignment(i, aligns[i] | Qt::AlignVCenter);
    }
    return column;
}

bool CForwardingListCtrl::DeleteColumn(int column)
{
    const int count = columnCount();
    if (column < 0 || column >= count)
        return false;
    QStringList labels;
    QList<Qt::Alignment> aligns;
    QList<int> widths;
    for (int i = 0; i < count; ++i)
    {
        if (i == column)
            continue;
        labels << headerItem()->text(i);
        aligns << Qt::Alignment(headerItem()->textAlignment(i));
        widths << columnWidth(i);
    }
    for (int r = 0; r < topLevelItemCount(); ++r)
    {
        QTreeWidgetItem* item = topLevelItem(r);
        // Texts move left, so this runs from the left; it must finish before the column count
        // shrinks.
        for (int c = column; c + 1 < count; ++c)
            item->setText(c, item->text(c + 1));
    }
    setColumnCount(count - 1);
    setHeaderLabels(labels);
    for (int i = 0; i < count - 1; ++i)
    {
        headerItem()->setTextAlignment(i, aligns[i]);
        setColumnWidth(i, widths[i]);
    }
    return true;
}

int CForwardingListCtrl::InsertItem(int row, const QString& text)
{
    row = std::clamp(row, 0, topLevelItemCount());
    auto* item = new QTreeWidgetItem;
    item->setText(0, text);
    // A new row takes its alignments from the header, which is where InsertColumn left them.
    for (int c = 0; c < columnCount(); ++c)
        item->setTextAlignment(c, Qt::Alignment(headerItem()->textAlignment(c)));
    insertTopLevelItem(row, item);
    return row;
}

bool CForwardingListCtrl::SetItemText(int row, int column, const QString& text)
{
    QTreeWidgetItem* item = topLevelItem(row);
    // The limit of at least 1 lets column 0 take a text before any column exists, as InsertItem
    // does.
    if (!item || column < 0 || column >= std::max(1, columnCount()))
        return false;
    item->setText(column, text);
    return true;
}

QString CForwardingListCtrl::GetItemText(int row, int column) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->text(column) : QString();
}

bool CForwardingListCtrl::DeleteItem(int row)
{
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item)
        return false;
    // The destructor of a QTreeWidgetItem takes the item out of its tree.
    delete item;
    return true;
}

// Returns false, leaving the event to the base class, without an owner or for another button. The
// viewport lies below the header, so the position is mapped to the list and the frame taken off:
// with a frame of 1 and the viewport at (1, 21), a press at (5, 3) is reported as (5, 23).
bool CForwardingListCtrl::Forward(QMouseEvent* e)
{
    if (!m_owner || e->button() != Qt::LeftButton)
        return false;
    // The list's client coordinates: inside its frame, with the header strip at the top.
    const QPoint pos = viewport()->mapTo(this, e->position().toPoint()) - QPoint(frameWidth(), frameWidth());
    PostAppMessage(m_owner, AppMsg::ListPress, std::uintptr_t(pos.x()), std::intptr_t(pos.y()));
    emit LeftPress(pos);
    m_swallowing = true;
    e->accept();
    return true;
}

void CForwardingListCtrl::mousePressEvent(QMouseEvent* e)
{
    if (!Forward(e))
        QTreeWidget::mousePressEvent(e);
}

void CForwardingListCtrl::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The second press of a double click is a press like the first.
    if (!Forward(e))
        QTreeWidget::mouseDoubleClickEvent(e);
}

void CForwardingListCtrl::mouseMoveEvent(QMouseEvent* e)
{
    // A drag that began with a forwarded press belongs to the owner, not to a rubber band.
    if (m_swallowing && (e->buttons() & Qt::LeftButton))
    {
        e->accept();
        return;
    }
    QTreeWidget::mouseMoveEvent(e);
}

void CForwardingListCtrl::mouseReleaseEvent(QMouseEvent* e)
{
    if (m_swallowing && e->button() == Qt::LeftButton)
    {
        m_swallowing = false;
        e->accept();
        return;
    }
    QTreeWidget::mouseReleaseEvent(e);
}
