/*
 * Shows the contact book as a table with a picture of the current contact, and lets the operator
 * rename, annotate, delete and export. The model keeps no copy of the contacts: it reads the book
 * on each call, edits go straight to the book, and the book's Changed signal resets the whole
 * table. Since a reset makes rows and indexes stale, contacts are carried between steps by id, and
 * IdAt and RowOf translate between the two. The window refreshes the picture whenever the current
 * row changes or the model is reset.
 */
#include "contacts/ContactsWindow.h"

#include "contacts/ContactBook.h"
#include "contacts/ContactExport.h"
#include "controls/ListLook.h"
#include "controls/ShadeButton.h"
#include "platform/ColourRef.h"
#include "platform/Dialogs.h"
#include "platform/MessageBoxService.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPixmap>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace
{
// Side of the square picture area in pixels; chips of other sizes are scaled to fit it.
constexpr int ChipShown = 192;

// The sign becomes a letter: -33.5 with N and S gives 33.500000° S. Zero takes the positive
// letter.
QString Degrees(double value, char positive, char negative)
{
    return QStringLiteral("%1\u00b0 %2")
        .arg(std::abs(value), 0, 'f', 6)
        .arg(QLatin1Char(value < 0.0 ? negative : positive));
}

QString TimeText(double seconds)
{
    // Rounded, not cut: a product just under a whole millisecond, such as 1000.9999, must show as
    // 1001 and not 1000.
    const qint64 ms = qint64(std::llround(seconds * 1000.0));
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}
} // namespace

CContactListModel::CContactListModel(CContactBook& book, QObject* parent)
    : QAbstractTableModel(parent), m_book(book)
{
    // The book says only that it changed: the whole table is read again.
    connect(&m_book, &CContactBook::Changed, this,
            [this]
            {
                beginResetModel();
                endResetModel();
            });
}

int CContactListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells have no children; without this the tree view would look
    // for rows under each contact.
    return parent.isValid() ? 0 : int(m_book.Contacts().size());
}

int CContactListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// Display and edit roles share the same text, so the editor for a name or a note opens with what
// the cell shows.
QVariant CContactListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Contact& c = m_book.Contacts()[size_t(index.row())];
    if (role == Qt::TextAlignmentRole)
    {
        const int column = index.column();
        const bool text = column == ColName || column == ColNote;
        return int((text ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (index.column())
    {
    case ColName:
        return c.name;
    case ColTime:
        return TimeText(c.time);
    case ColSonar:
        // Any value but 1 reads as HF.
        return c.sonar == 1 ? QStringLiteral("SSS LF") : QStringLiteral("SSS HF");
    case ColPing:
        return QString::number(c.ping);
    case ColSide:
        return c.side < 0 ? QStringLiteral("Port") : QStringLiteral("Starboard");
    case ColSlant:
        return QString::number(c.slantRange, 'f', 1);
    case ColGround:
        return QString::number(c.groundRange, 'f', 1);
    case ColLatitude:
        return Degrees(c.latitude, 'N', 'S');
    case ColLongitude:
        return Degrees(c.longitude, 'E', 'W');
    case ColNote:
        return c.note;
    default:
        return {};
    }
}

QVariant CContactListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // In the order of enum Column. A column added there needs its title here and its sample text
    // in the window's constructor.
    static const char* const titles[ColumnCount] = {"Name",      "Time (UTC)", "Sonar",      "Ping",
                                                    "Side",      "Slant (m)",  "Ground (m)", "Latitude",
                                                    "Longitude", "Note"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(titles[section]) : QVariant();
}

Qt::ItemFlags CContactListModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Qt leaves cells read-only unless this flag is set; setData accepts these same two columns,
    // so the two must be changed together.
    if (index.column() == ColName || index.column() == ColNote)
        f |= Qt::ItemIsEditable;
    return f;
}

// Hands the edit to the book and returns its answer, so a text over the book's limit gives false
// and the cell keeps its old value. No dataChanged is emitted here; the table is refreshed by the
// reset that follows the book's Changed.
bool CContactListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    // Taken before the book is called, as a change there can reset the model and leave the index
    // stale.
    const uint32_t id = IdAt(index.row());
    if (index.column() == ColName)
    {
        const QString name = value.toString().trimmed();
        // A contact keeps a name: an emptied one stays as it was.
        return !name.isEmpty() && m_book.Rename(id, name);
    }
    if (index.column() == ColNote)
        return m_book.SetNote(id, value.toString());
    return false;
}

// Contact ids start at 1, which leaves 0 free to mean no contact; callers may pass -1 or a row
// that has gone.
uint32_t CContactListModel::IdAt(int row) const
{
    return row >= 0 && row < rowCount() ? m_book.Contacts()[size_t(row)].id : 0;
}

// A linear search through the book's list, whose order is the row order; -1 when the id is not
// there.
int CContactListModel::RowOf(uint32_t id) const
{
    const auto& list = m_book.Contacts();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].id == id)
            return int(i);
    return -1;
}

// Builds a modeless window, so the waterfalls stay usable beside it. The view must have its model
// before the signals are connected, because its selection model comes with setModel.
CContactsWindow::CContactsWindow(CContactBook& book, IMessageBoxService& boxes, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      m_book(book), m_boxes(boxes)
{
    setWindowTitle(QStringLiteral("Contacts"));
    setModal(false);
    setWindowIcon(QApplication::windowIcon());
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSize(9);
    setFont(font);

    m_model = new CContactListModel(m_book, this);
    m_view = new QTreeView(this);
    // Object names are the Id values as text, which is how Control finds a widget.
    m_view->setObjectName(QString::number(IdList));
    m_view->setModel(m_model);
    SetListLook(m_view);
    m_view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    m_view->header()->setStretchLastSection(true);
    const QFontMetrics fm(m_view->font());
    // A typical wide text for each column, in enum order. A column gets the wider of this and its
    // title, plus 18 pixels of room; longer names and notes do not widen it.
    const char* const widest[CContactListModel::ColumnCount] = {"Contact 0000",
                                                                "0000-00-00 00:00:00.000",
                                                                "SSS HF",
                                                                "0000000",
                                                                "Starboard",
                                                                "000.0",
                                                                "000.0",
                                                                "00.000000\u00b0 N",
                                                                "000.000000\u00b0 W",
                                                                "A short note"};
    int listWidth = 0;
    for (int c = 0; c < CContactListModel::ColumnCount; ++c)
    {
        const int width = std::max(fm.horizontalAdvance(QString::fromUtf8(widest[c])),
                                   fm.horizontalAdvance(
                                       m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString())) +
                          18;
        m_view->setColumnWidth(c, width);
        listWidth += width;
    }
    // Capped at 900 pixels so that wide fonts do not force a window too large for the screen; the
    // columns then scroll.
    m_view->setMinimumSize(std::min(listWidth, 900), 220);

    m_chip = new QLabel(this);
    m_chip->setObjectName(QString::number(IdChip));
    m_chip->setFixedSize(ChipShown, ChipShown);
    m_chip->setAlignment(Qt::AlignCenter);
    // A label paints no background of its own, so without this the palette's Window colour below
    // would not show.
    m_chip->setAutoFillBackground(true);
    QPalette chipPal = m_chip->palette();
    chipPal.setColor(QPalette::Window, ListBackground());
    chipPal.setColor(QPalette::WindowText, ListText());
    m_chip->setPalette(chipPal);

    auto* column = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(m_view, 1);
    top->addWidget(m_chip, 0, Qt::AlignTop);
    column->addLayout(top, 1);
    auto* row = new QHBoxLayout;
    column->addLayout(row);
    // One row for each button. A null handler means the button just hides the window, which keeps
    // it and its selection for the next showing.
    struct ButtonLook
    {
        int id;
        const char* caption;
        std::uint32_t colour;
        void (CContactsWindow::*handler)();
    };
    const ButtonLook buttons[] = {
        {IdDelete, "Delete", colour::Rgb(85, 25, 25), &CContactsWindow::OnDelete},
        {IdExport, "Export...", colour::Rgb(25, 85, 25), &CContactsWindow::OnExport},
        {IdClose, "Close", colour::Rgb(25, 25, 25), nullptr},
    };
    for (const ButtonLook& look : buttons)
    {
        auto* b = new CShadeButton(QString::fromLatin1(look.caption), this);
        b->setObjectName(QString::number(look.id));
        // In a dialog, push buttons are auto-default, so Return pressed in the list could
        // otherwise set off Delete.
        b->setAutoDefault(false);
        b->setMinimumHeight(26);
        row->addWidget(b);
        b->SetShade(8, 8, 20, 5, look.colour);
        if (look.handler)
            connect(b, &QPushButton::clicked, this, look.handler);
        else
            connect(b, &QPushButton::clicked, this, &QWidget::hide);
    }
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { ShowChip(); });
    // A reset clears the current row without emitting currentRowChanged, so without this the
    // picture of a deleted contact would stay up.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { ShowChip(); });
    ShowChip();
}

// Null when no child widget carries the id.
QWidget* CContactsWindow::Control(int id) const
{
    return findChild<QWidget*>(QString::number(id));
}

// Replaces the selection with this one row. An id not in the list leaves the selection as it is.
void CContactsWindow::Select(uint32_t id)
{
    const int row = m_model->RowOf(id);
    if (row < 0)
        return;
    const QModelIndex index = m_model->index(row, 0);
    m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
    m_view->scrollTo(index);
    // When the row was current already, currentRowChanged stays silent, so the picture is
    // refreshed here.
    ShowChip();
}

// Follows the current row, not the selection: with several rows selected, the one last moved to is
// shown. With no current row the id looked up is 0.
void CContactsWindow::ShowChip()
{
    const QModelIndex current = m_view->selectionModel()->currentIndex();
    const Contact* c = m_book.Find(m_model->IdAt(current.isValid() ? current.row() : -1));
    QPixmap chip;
    // A chip that does not decode as PNG is treated like a missing one. Scaling keeps the
    // proportions, so 96 by 48 becomes 192 by 96, and the fast mode keeps the picture's pixels
    // sharp.
    if (c && !c->chip.isEmpty() && chip.loadFromData(c->chip, "PNG"))
        m_chip->setPixmap(chip.scaled(ChipShown, ChipShown, Qt::KeepAspectRatio, Qt::FastTransformation));
    else
    {
        m_chip->setPixmap(QPixmap());
        // "No picture" means a contact without a usable chip; an empty label means no contact.
        m_chip->setText(c ? QStringLiteral("No picture") : QString());
    }
}

// Asks once for the whole selection, then removes the contacts one by one; any answer but Yes
// leaves the list alone.
void CContactsWindow::OnDelete()
{
    // Ids are gathered before anything is removed: the first removal can reset the model, after
    // which the selected indexes no longer point at the same contacts.
    std::vector<uint32_t> ids;
    for (const QModelIndex& index : m_view->selectionModel()->selectedRows())
        if (const uint32_t id = m_model->IdAt(index.row()))
            ids.push_back(id);
    if (ids.empty())
        return;
    // Used only to word the question. The pointer leads into the book's own list, so it must not
    // be kept past a removal.
    const Contact* first = m_book.Find(ids.front());
    const QString what = ids.size() == 1 && first ? QStringLiteral("the contact \"%1\"").arg(first->name)
                                                  : QStringLiteral("%1 contacts").arg(ids.size());
    if (m_boxes.Show(this, QStringLiteral("Delete %1?").arg(what), MsgButtons::YesNo, MsgIcon::Question) !=
        MsgAnswer::Yes)
        return;
    for (uint32_t id : ids)
        m_book.Remove(id);
}

// Exports the whole list, whatever is selected.
void CContactsWindow::OnExport()
{
    if (m_book.Contacts().empty())
    {
        m_boxes.Show(this, QStringLiteral("There are no contacts to export."), MsgButtons::Ok,
                     MsgIcon::Information);
        return;
    }
    // The name is stamped in UTC to the minute, so two exports within one minute propose the same
    // file.
    const QString proposed = QDir::home().filePath(
        QStringLiteral("contacts-%1.csv")
            .arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmm"))));
    const QString path = platform::FileDialogs().SaveFileName(this, QStringLiteral("Export Contacts"),
                                                              proposed, QStringLiteral("CSV files (*.csv)"));
    // An empty path means the operator cancelled, so nothing is reported.
    if (path.isEmpty())
        return;
    QStringList written;
    QString error;
    if (!contactexport::Export(m_book.Contacts(), path, written, error))
    {
        m_boxes.Show(this, QStringLiteral("The contacts could not be exported: %1").arg(error),
                     MsgButtons::Ok, MsgIcon::Warning);
        return;
    }
    // The second number counts files, not contacts: three contacts, two of them with chips, give
    // four files, the CSV, the GeoJSON and two pictures. The path goes in last, since a later arg
    // would take a %1 inside it for a place mark.
    m_boxes.Show(this,
                 QStringLiteral("%1 contacts exported: %2 files written, beginning with\n%3")
                     .arg(m_book.Contacts().size())
                     .arg(written.size())
                     .arg(written.isEmpty() ? path : written.front()),
                 MsgButtons::Ok, MsgIcon::Information);
}
