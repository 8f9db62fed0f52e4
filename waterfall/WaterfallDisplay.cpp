/*
 * Turns sonar lines into a picture on a canvas and lets the operator mark contacts on it. A line
 * goes through AddRow into m_image and its ping, in step, into m_rows; ShowPicture then asks for a
 * paint, and the canvas's paint callback draws picture and markers. Since m_rows ties a place in
 * the picture to a ping, both clicks (MarkAt) and markers (MarkerPosition) read it, and it must
 * follow every change of the picture's rows. Menu choices and the dialog's messages change the
 * image and the values that SaveSettings writes with the window's place.
 */
#include "waterfall/WaterfallDisplay.h"

#include "contacts/ContactBook.h"
#include "displays/DisplayManager.h"
#include "displays/WindowPlace.h"
#include "platform/AppMessage.h"
#include "platform/MoveResizeWatcher.h"
#include "waterfall/ContactLabel.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QFontMetricsF>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QToolTip>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace
{
// Limited before the cast: 4,000,000,000 becomes 100, where casting first would give a negative
// percent.
int StoredPercent(uint32_t v)
{
    // A damaged file must not push the sliders out of their range.
    return int(std::min<uint32_t>(v, 100));
}

// The chip of the picture kept with a contact, pixels each way.
constexpr int ChipSize = 96;

// The line's length as the picture took it: the history keeps at most maxLineBytes of a line.
uint32_t TakenLength(int count, uint32_t maxLineBytes)
{
    // A limit of 0 means no limit. With a limit of 65,536 a line of 70,000 samples counts as
    // 65,536, so places are worked out from the samples kept.
    const uint32_t n = uint32_t(count);
    return maxLineBytes > 0 ? std::min(n, maxLineBytes) : n;
}
} // namespace

CWaterfallDisplay::Layout CWaterfallDisplay::SideScanLayout()
{
    // After the palettes come, in Layout's field order, the scaling menu, 65,536 bytes a line, 100
    // lines of history, draw interval 2 and orientation 0, the one orientation in which PictureAt
    // finds a place.
    return Layout{MenuResource,
                  IdProperties,
                  "Brightness && Contrast...",
                  {{IdGreyscale, "Greyscale", CWaterfallImage::Greyscale},
                   {IdInverseGrey, "Inverse Grey", CWaterfallImage::InverseGrey},
                   {IdRed, "Red", CWaterfallImage::Red},
                   {IdGreen, "Green", CWaterfallImage::Green},
                   {IdBlue, "Blue", CWaterfallImage::Blue},
                   {IdRust, "Rust", CWaterfallImage::Rust},
                   {IdMoss, "Moss", CWaterfallImage::Moss},
                   {IdSoil, "Soil", CWaterfallImage::Soil}},
                  true,
                  65536,
                  100,
                  2,
                  0,
                  QSize(200, 225),
                  true};
}

CWaterfallDisplay::CWaterfallDisplay(int index, TSettingsSection<WaterfallSettings>& settings,
                                     QWidget* parent)
    : CWaterfallDisplay(index, settings, SideScanLayout(), parent)
{
}

// m_canvas must stay declared before m_surface, because members are built in that order and the
// surface is given the canvas pointer. The canvas is a child of the window, which deletes it.
CWaterfallDisplay::CWaterfallDisplay(int index, TSettingsSection<WaterfallSettings>& settings,
                                     const Layout& layout, QWidget* parent)
    : CDisplayWindow(index, parent), m_settings(settings), m_layout(layout),
      m_canvas(new CWaterfallCanvas(this)), m_surface(m_canvas), m_properties(this)
{
    // The template's size, 302 x 257 dialog units, until a stored place says otherwise.
    resize(453, 418);
    setSizeGripEnabled(false);
    setMinimumSize(m_layout.minimumSize);
    m_canvas->onPaint = [this](QPainter& painter)
    {
        // Once the images are released there is nothing to draw, and the markers are left out too.
        if (m_released)
        {
            painter.fillRect(m_canvas->rect(), Qt::black);
            return;
        }
        const ImageRect a = m_surface.Area();
        m_surface.Paint(painter, m_image.ShownImage(), m_image.Orientation(),
                        QRect(a.left, a.top, a.Width(), a.Height()));
        PaintMarkers(painter);
    };
    Open();
    m_canvas->installEventFilter(this);
    m_watcher = new CMoveResizeWatcher(this, [this] { OnMoveResizeEnd(); });
}

CWaterfallDisplay::~CWaterfallDisplay()
{
    // Done in the destructor's body, while the widget still exists and its place can be read. The
    // settings section is held by reference, so it must outlive the window.
    SaveSettings();
}

void CWaterfallDisplay::Open()
{
    setWindowIcon(QApplication::windowIcon());
    // The menu comes first: the check mark below looks up its action in m_actions, and
    // LayOutChildren needs the menu bar.
    BuildMenu();

    // The fields are taken even when the file could not be opened: the record in memory then holds them.
    const WaterfallSettings stored = m_settings.Get();
    // An empty rectangle (never saved) keeps the template's size; any other lands on a screen.
    windowplace::Restore(*this, stored.rect);
    m_paletteCode = int(stored.palette);
    m_brightnessPercent = StoredPercent(stored.brightness);
    m_contrastPercent = StoredPercent(stored.contrast);
    // The check mark shows the palette the window opened with; later choices do not move it.
    for (const PaletteItem& item : m_layout.palettes)
        if (item.code == m_paletteCode)
        {
            // Not null, since BuildMenu has made an action for each palette of the layout. A
            // stored code that matches no palette leaves the menu without a mark.
            QAction* a = m_actions.value(item.id);
            a->setCheckable(true);
            a->setChecked(true);
        }

    // The canvas gets its geometry before the image is set up from the surface's area.
    LayOutChildren();
    m_image.Init(m_surface.Area(), m_layout.maxLineBytes, m_layout.historyLines, m_layout.drawInterval,
                 m_layout.orientation);
    m_image.SetPaletteAndScaling(m_paletteCode, CWaterfallImage::Mean);
    m_image.SetBrightness(m_brightnessPercent);
    m_image.SetContrast(m_contrastPercent);
    ShowPicture();

    const QRect frame = frameGeometry();
    // The dialog opens against the window's right edge: a frame at x 100 that is 453 wide puts it
    // at 553.
    m_properties.SetPosition(frame.x() + frame.width(), frame.y());
    m_properties.SetOwner(this);
    m_properties.SetValues(m_brightnessPercent, m_contrastPercent);
    m_properties.Create();
    m_properties.hide();
}

void CWaterfallDisplay::BuildMenu()
{
    m_menuBar = new QMenuBar(this);
    m_menuBar->setNativeMenuBar(false);
    QMenu* image = m_menuBar->addMenu(QStringLiteral("Image"));
    QAction* props = image->addAction(QString::fromUtf8(m_layout.propertiesText));
    m_actions.insert(m_layout.propertiesId, props);
    connect(props, &QAction::triggered, this, [this] { ToggleProperties(); });

    QMenu* palette = m_menuBar->addMenu(QStringLiteral("Palette"));
    for (const PaletteItem& item : m_layout.palettes)
    {
        QAction* a = palette->addAction(QString::fromUtf8(item.text));
        m_actions.insert(item.id, a);
        const int code = item.code;
        connect(a, &QAction::triggered, this,
                [this, a, code]
                {
                    // A checkable item would flip its own mark; the mark stays as the window opened.
                    if (a->isCheckable())
                        a->setChecked(true);
                    OnPalette(code);
                });
    }

    if (m_layout.scalingMenu)
    {
        QMenu* scaling = m_menuBar->addMenu(QStringLiteral("Scaling"));
        const std::pair<int, const char*> items[] = {{IdMean, "Mean"}, {IdPeak, "Peak"}, {IdRms, "RMS"}};
        // The table must stand in the order of the image's scaling codes, because the code is
        // counted and not looked up: Peak gets Mean + 1 and RMS Mean + 2.
        int mode = CWaterfallImage::Mean;
        for (auto [id, text] : items)
        {
            QAction* a = scaling->addAction(QString::fromUtf8(text));
            m_actions.insert(id, a);
            connect(a, &QAction::triggered, this, [this, mode] { OnScaling(mode); });
            ++mode;
        }
    }
    // Only the two side-scan windows get this menu. Its entry stays disabled until SetContacts
    // brings a book.
    if (DisplayIndex() == 0 || DisplayIndex() == 1)
    {
        QMenu* contacts = m_menuBar->addMenu(QStringLiteral("Contacts"));
        QAction* list = contacts->addAction(QStringLiteral("Contact List..."));
        list->setEnabled(false);
        m_actions.insert(IdContacts, list);
        connect(list, &QAction::triggered, this,
                [this]
                {
                    if (m_showList)
                        m_showList();
                });
    }
    // Each action carries its menu number as its object name, such as "32810", so it can also be
    // found by name.
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it)
        it.value()->setObjectName(QString::number(it.key()));
}

void CWaterfallDisplay::LayOutChildren()
{
    const int menuHeight = m_menuBar->sizeHint().height();
    m_menuBar->setGeometry(0, 0, width(), menuHeight);
    // A window lower than its menu bar gives the canvas height 0, not a negative one.
    m_canvas->setGeometry(0, menuHeight, width(), std::max(0, height() - menuHeight));
}

void CWaterfallDisplay::resizeEvent(QResizeEvent* event)
{
    LayOutChildren();
    // Only a resize of the shown window by its border rebuilds the buffers when it ends; maximising
    // stretches the picture as it is.
    if (isVisible() && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        m_sizing = true;
    CDisplayWindow::resizeEvent(event);
}

// Runs after a move as well as a resize, so the new place is saved in both cases; the buffers are
// rebuilt only if resizeEvent has set m_sizing.
void CWaterfallDisplay::OnMoveResizeEnd()
{
    if (m_sizing)
    {
        // Only the rows the history brought back still show their pings.
        m_rows.KeepNewest(m_image.Resize(m_surface.Area()));
        m_sizing = false;
    }
    // The whole canvas is updated on the next line, so a paint that is already due is used up here
    // and not asked for a second time.
    m_image.TakePaint();
    m_canvas->update();
    SaveSettings();
}

void CWaterfallDisplay::ShowPicture()
{
    // TakePaint uses up the due paint as it reports it, so one due paint leads to one request.
    if (m_image.TakePaint())
        m_surface.RequestPaint();
}

void CWaterfallDisplay::OnSideScan(const SideScanLine& line)
{
    if (line.sonar != DisplayIndex())
        return;
    AddPing(line.samples, line.count, line.ping);
    // Counts to 5 and starts again, so the caption changes on the 5th, 10th and 15th line of this
    // sonar.
    if (++m_captionPings == 5)
    {
        m_captionPings = 0;
        SonarStatusValues values{};
        values.range = line.ping.rangeMetres;
        setWindowTitle(CDisplayManager::SonarStatusCaption(DisplayIndex(), values));
    }
}

void CWaterfallDisplay::AddLine(const unsigned char* samples, int count)
{
    AddRow(samples, count, nullptr);
}

void CWaterfallDisplay::AddPing(const unsigned char* samples, int count, const SonarPing& ping)
{
    AddRow(samples, count, &ping);
}

void CWaterfallDisplay::AddRow(const unsigned char* samples, int count, const SonarPing* ping)
{
    // A line the image did not take must not enter m_rows. One extra row there would shift the
    // others, and clicks and markers would then land on the wrong pings.
    if (!m_image.AddLine(samples, count))
        return;
    m_rows.Push(ping, TakenLength(count, m_layout.maxLineBytes));
    ShowPicture();
}

void CWaterfallDisplay::SetContacts(CContactBook* book, std::function<void()> showList)
{
    // The old book is let go first. Otherwise its changes would still repaint this window, and
    // setting the same book twice would connect it twice.
    if (m_book)
        disconnect(m_book, nullptr, this, nullptr);
    m_book = book;
    m_showList = std::move(showList);
    if (QAction* a = m_actions.value(IdContacts, nullptr))
        a->setEnabled(m_book != nullptr);
    if (m_book)
        connect(m_book, &CContactBook::Changed, this, [this] { m_canvas->update(); });
    m_canvas->update();
}

// Goes from a canvas place to a fraction of the picture, then to a row and a sample. In a picture
// 400 wide, a place 100 from its left edge is 0.25, which in a line of 2,000 samples is sample
// 500. A row without a ping gives false, so after true m_rows.At(row) is not null.
bool CWaterfallDisplay::PictureAt(QPointF p, uint32_t& row, uint32_t& lineSample) const
{
    const ImageRect area = m_surface.Area();
    const CDibBuffer& picture = m_image.ShownImage();
    const double w = area.Width(), h = area.Height();
    if (picture.Empty() || w <= 0 || h <= 0 || m_image.Orientation() != 0)
        return false;
    const double x = (p.x() - area.left) / w, y = (p.y() - area.top) / h;
    if (!(x >= 0.0 && x < 1.0 && y >= 0.0 && y < 1.0))
        return false;
    // The fraction is below 1, but the limit keeps a product that rounds up from naming a row past
    // the last.
    row = std::min(uint32_t(y * picture.Rows()), picture.Rows() - 1);
    const CPingRows::Row* r = m_rows.At(row);
    if (!r || r->lineLength == 0)
        return false;
    // The line is spread over the picture's width whatever its stride: sample s covers s/n .. (s+1)/n.
    lineSample = std::min(uint32_t(x * r->lineLength), r->lineLength - 1);
    return true;
}

// The reverse of PictureAt, aimed at the middle of the sample and the row: sample 500 of 2,000 in
// a picture 400 wide lies 500.5 * 400 / 2,000 = 100.1 from its left edge. The lower limits of 1
// keep the divisions from dividing by zero.
QPointF CWaterfallDisplay::CanvasPoint(uint32_t row, double lineSample, uint32_t lineLength) const
{
    const ImageRect area = m_surface.Area();
    const uint32_t rows = std::max<uint32_t>(m_image.ShownImage().Rows(), 1);
    return QPointF(area.left + (lineSample + 0.5) * area.Width() / std::max<uint32_t>(lineLength, 1),
                   area.top + (row + 0.5) * area.Height() / rows);
}

// Cuts a square out of the picture around the contact and returns it as PNG bytes, empty when
// there is no picture or no line. It reads pixel by pixel through Row(), because the rows lie in
// the block in ring order.
QByteArray CWaterfallDisplay::Chip(uint32_t row, uint32_t lineSample, uint32_t lineLength) const
{
    const CDibBuffer& picture = m_image.ShownImage();
    if (picture.Empty() || !picture.ColourTable() || lineLength == 0)
        return {};
    const int stride = int(picture.Stride()), rows = int(picture.Rows());
    // A picture column is one byte, so the stride serves as the width: sample 500 of 2,000 at
    // stride 400 is column 100.
    const int cx = int((lineSample + 0.5) * stride / lineLength), cy = int(row);
    // Never larger than the picture, which also keeps the upper limits of the two clamps below
    // from going negative.
    const int size = std::min({ChipSize, stride, rows});
    // Near an edge the square is pushed inwards, not cut: with size 96 and stride 400, column 100
    // gives left 52, while column 10 gives 0.
    const int left = std::clamp(cx - size / 2, 0, stride - size),
              top = std::clamp(cy - size / 2, 0, rows - size);
    QImage chip(size, size, QImage::Format_RGB32);
    const uint8_t* table = picture.ColourTable();
    for (int y = 0; y < size; ++y)
    {
        const uint8_t* src = picture.Row(uint32_t(top + y)) + left;
        auto* dst = reinterpret_cast<QRgb*>(chip.scanLine(y));
        // A colour entry is stored blue, green, red, so red is at offset 2.
        for (int x = 0; x < size; ++x)
            dst[x] = qRgb(table[src[x] * 4 + 2], table[src[x] * 4 + 1], table[src[x] * 4]);
    }
    // The contact itself, marked as on screen.
    QPainter painter(&chip);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(255, 220, 0), 1.5));
    // Measured from the square's corner, because a square pushed in from an edge no longer has the
    // contact at its centre.
    painter.drawEllipse(QPointF(cx - left + 0.5, cy - top + 0.5), 6.0, 6.0);
    // Painting must end before the image is saved below.
    painter.end();
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    chip.save(&out, "PNG");
    return png;
}

contactgeo::Refusal CWaterfallDisplay::MarkAt(QPoint canvasPosition, uint32_t* id)
{
    if (!m_book)
        return contactgeo::Refusal::OutsidePicture;
    uint32_t row = 0, lineSample = 0;
    contactgeo::Refusal refusal = contactgeo::Refusal::OutsidePicture;
    uint32_t made = 0;
    // Half a pixel is added so that the middle of the clicked pixel is looked up, not its corner.
    if (PictureAt(QPointF(canvasPosition) + QPointF(0.5, 0.5), row, lineSample))
    {
        const CPingRows::Row& r = *m_rows.At(row);
        ContactMark mark;
        mark.sonar = DisplayIndex();
        mark.ping = r.ping;
        const uint32_t port = r.ping.portSamples;
        // The line runs from port far range to starboard far range, so port samples are counted
        // backwards from the middle. With 1,000 port samples, line sample 999 is port sample 0,
        // line sample 0 is port sample 999, and line sample 1,000 is starboard sample 0.
        if (lineSample < port)
        {
            mark.side = -1;
            mark.sample = port - 1 - lineSample;
        }
        else
        {
            mark.side = 1;
            mark.sample = lineSample - port;
        }
        mark.chip = Chip(row, lineSample, r.lineLength);
        refusal = m_book->Mark(mark, &made);
    }
    if (refusal == contactgeo::Refusal::None)
    {
        m_lastRefusal.clear();
        if (id)
            *id = made;
    }
    else
    {
        m_lastRefusal = QString::fromUtf8(contactgeo::RefusalText(refusal));
        // Told at the pointer, not in a box: a click that missed needs no answer.
        if (isVisible())
            QToolTip::showText(m_canvas->mapToGlobal(canvasPosition), m_lastRefusal, m_canvas);
    }
    return refusal;
}

// Searches the shown rows from the newest down for the contact's ping, and turns the side and
// sample back into a line sample as MarkAt split them. No value means that the contact has no
// marker now.
std::optional<QPointF> CWaterfallDisplay::MarkerPosition(const Contact& contact) const
{
    if (contact.sonar != DisplayIndex())
        return std::nullopt;
    // m_rows can hold more rows than the picture is high; those past its last row are not on
    // screen.
    const uint32_t rows = std::min(m_rows.Count(), m_image.ShownImage().Rows());
    for (uint32_t r = 0; r < rows; ++r)
    {
        const CPingRows::Row* row = m_rows.At(r);
        if (!row || !contact.OnPing(DisplayIndex(), row->ping))
            continue;
        const uint32_t port = row->ping.portSamples;
        // Worked in double so that a port sample beyond this row's port side turns negative and is
        // refused below: 1,000 port samples and contact sample 1,200 give -201. Unsigned
        // arithmetic would wrap to a large number.
        const double lineSample =
            contact.side < 0 ? double(port) - 1.0 - contact.sample : double(port) + contact.sample;
        if (lineSample < 0.0 || lineSample >= row->lineLength)
            return std::nullopt;
        return CanvasPoint(r, lineSample, row->lineLength);
    }
    return std::nullopt;
}

void CWaterfallDisplay::PaintMarkers(QPainter& painter)
{
    if (!m_book || m_book->Contacts().empty())
        return;
    // Paired with the restore at the end, so the font, pen and render hint do not leak into later
    // painting.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    font.setPointSize(8);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    for (const Contact& c : m_book->Contacts())
    {
        const std::optional<QPointF> at = MarkerPosition(c);
        if (!at)
            continue;
        // A wide dark ring goes under the thin yellow one, so the marker shows on light and dark
        // palettes alike.
        painter.setPen(QPen(QColor(0, 0, 0, 160), 3.0));
        painter.drawEllipse(*at, 7.0, 7.0);
        painter.setPen(QPen(QColor(255, 220, 0), 1.5));
        painter.drawEllipse(*at, 7.0, 7.0);
        // The whole name, shadow included, on the side where it fits inside the picture.
        const QSizeF text(metrics.horizontalAdvance(c.name) + 2.0, 16.0);
        const ContactLabelPlace place = contactlabel::Place(*at, c.side, text, QRectF(m_canvas->rect()));
        // One less at the right and bottom leaves room for the shadow, which is drawn 1 to the
        // right and 1 down: in a place 42 wide the text gets 41, and its shadow ends at 42.
        const QRectF box = place.box.adjusted(0, 0, -1, -1);
        const int align = (place.leftOfMarker ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        painter.setPen(QColor(0, 0, 0));
        painter.drawText(box.translated(1, 1), align, c.name);
        painter.setPen(QColor(255, 220, 0));
        painter.drawText(box, align, c.name);
    }
    painter.restore();
}

// Tells a click from a drag on the canvas. A press is held back, then either a move of at least
// the drag distance makes it a window move or the release makes it a mark. Without a book the
// mouse events go to the base class unchanged.
bool CWaterfallDisplay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_canvas || !m_book)
        return CDisplayWindow::eventFilter(watched, event);
    switch (event->type())
    {
    case QEvent::MouseButtonPress:
    {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton)
            break;
        m_pressed = true;
        m_pressAt = e->position().toPoint();
        return true;
    }
    case QEvent::MouseMove:
    {
        auto* e = static_cast<QMouseEvent*>(event);
        if (m_pressed &&
            (e->position().toPoint() - m_pressAt).manhattanLength() >= QApplication::startDragDistance())
        {
            // A press that moves is the window's move, as anywhere in a display window.
            m_pressed = false;
            if (windowHandle())
                windowHandle()->startSystemMove();
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
    {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton || !m_pressed)
            break;
        m_pressed = false;
        // The mark goes where the button went down; the pointer may have drifted by less than the
        // drag distance since then.
        MarkAt(m_pressAt);
        return true;
    }
    default:
        break;
    }
    return CDisplayWindow::eventFilter(watched, event);
}

// Clearing m_rows along with the image means that later clicks and marker searches find no row to
// work on.
void CWaterfallDisplay::ReleaseImages()
{
    m_rows.Clear();
    m_image.Release();
    m_released = true;
}

void CWaterfallDisplay::OnPalette(int code)
{
    m_paletteCode = code;
    m_image.SetPalette(code);
    ShowPicture();
    SaveSettings();
}

void CWaterfallDisplay::OnScaling(int mode)
{
    // The scaling mode is not among the saved values, so a window opens with Mean whatever was
    // chosen before.
    m_image.SetScaling(mode);
    SaveSettings();
}

void CWaterfallDisplay::ToggleProperties()
{
    if (m_properties.isVisible())
    {
        m_properties.hide();
        m_propertiesShown = false;
    }
    else
    {
        m_properties.show();
        m_propertiesShown = true;
    }
}

bool CWaterfallDisplay::event(QEvent* event)
{
    if (event->type() == CAppMessageEvent::EventType())
    {
        const auto* msg = static_cast<CAppMessageEvent*>(event);
        // The slider's percent is limited while still unsigned, so a huge value becomes 100 and
        // not a negative number.
        OnPropertiesMessage(msg->Message(), int(std::min<std::uintptr_t>(msg->WParam(), 100)));
        return true;
    }
    return CDisplayWindow::event(event);
}

// Slider messages change the picture at once. Whether the percent is recorded at once too depends
// on the layout; if not, a save caused by a move or a palette choice still writes the old percent.
void CWaterfallDisplay::OnPropertiesMessage(unsigned msg, int value)
{
    switch (msg)
    {
    case CDisplayPropertiesDlg::MsgBrightness:
        m_image.SetBrightness(value);
        if (m_layout.slidersRecordAtOnce)
            m_brightnessPercent = value;
        break;
    case CDisplayPropertiesDlg::MsgContrast:
        m_image.SetContrast(value);
        if (m_layout.slidersRecordAtOnce)
            m_contrastPercent = value;
        break;
    case CDisplayPropertiesDlg::MsgOk:
        // OK takes the dialog's current values and saves them. Cancel takes its Shown values for
        // window and picture alike and does not save here.
        CloseProperties(m_properties.Brightness(), m_properties.Contrast());
        SaveSettings();
        break;
    case CDisplayPropertiesDlg::MsgCancel:
        CloseProperties(m_properties.ShownBrightness(), m_properties.ShownContrast());
        break;
    default:
        break;
    }
    ShowPicture();
}

void CWaterfallDisplay::CloseProperties(int brightness, int contrast)
{
    m_brightnessPercent = brightness;
    m_contrastPercent = contrast;
    m_image.SetBrightness(brightness);
    m_image.SetContrast(contrast);
    m_properties.hide();
    m_propertiesShown = false;
}

void CWaterfallDisplay::SaveSettings()
{
    // The values go in by position: place, palette, brightness, contrast. The members are written,
    // not the image's state, so a slider change that is not yet recorded stays out.
    m_settings.Set({windowplace::Stored(*this), uint32_t(m_paletteCode), uint32_t(m_brightnessPercent),
                    uint32_t(m_contrastPercent)});
}
