/*
 * Runs a waterfall window: menu, canvas, image and properties dialog. Open copies the window's
 * slot of the settings record into members and hands them to the image and the dialog; menu
 * choices and dialog messages then change both image and members, and SaveSettings copies the
 * members back. Lines go straight to the image, which draws through the surface on the canvas, and
 * a repaint of the canvas asks the image to draw again. A Layout holds what differs between the
 * kinds of window.
 */
#include "waterfall/WaterfallDisplay.h"

#include "platform/AppMessage.h"
#include "platform/MoveResizeWatcher.h"
#include "settings/DryEndConfig.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>

namespace
{
// The limit is applied while the value is still unsigned: 4294967295 becomes 100, where a cast
// first would give -1.
int StoredPercent(uint32_t v)
{
    // A damaged file must not push the sliders out of their range.
    return int(std::min<uint32_t>(v, 100));
}
} // namespace

CWaterfallDisplay::Layout CWaterfallDisplay::SideScanLayout()
{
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
                  true,
                  true};
}

CWaterfallDisplay::CWaterfallDisplay(int index, CDryEndConfig& config, QWidget* parent)
    : CWaterfallDisplay(index, config, SideScanLayout(), parent)
{
}

// Members are built in the order the class declares them, so m_canvas must stay ahead of
// m_surface, which is made from it. The layout is copied because the callers pass a temporary. The
// configuration is held by reference and must outlive the window, whose destructor still saves to
// it.
CWaterfallDisplay::CWaterfallDisplay(int index, CDryEndConfig& config, const Layout& layout, QWidget* parent)
    : CDisplayWindow(index, parent), m_config(config), m_layout(layout), m_canvas(new CWaterfallCanvas(this)),
      m_surface(m_canvas), m_properties(this)
{
    // The template's size, 302 x 257 dialog units, until a stored place says otherwise.
    resize(453, 418);
    setSizeGripEnabled(false);
    setMinimumSize(m_layout.minimumSize);
    m_canvas->onPaint = [this](QPainter& painter)
    {
        // A released image no longer draws, so the canvas is filled here instead.
        if (m_released)
        {
            painter.fillRect(m_canvas->rect(), Qt::black);
            return;
        }
        CWidgetSurface::PaintScope scope(m_surface, painter);
        m_image.Draw();
    };
    Open();
    // Made after Open, so the geometry restored there cannot set off OnMoveResizeEnd on a
    // half-built window.
    m_watcher = new CMoveResizeWatcher(this, [this] { OnMoveResizeEnd(); });
}

CWaterfallDisplay::~CWaterfallDisplay()
{
    SaveSettings();
}

// The pointers lead into the configuration's own record, so writing through them changes it. Any
// index other than 1 or 2 gets the high-frequency fields.
CWaterfallDisplay::Slot CWaterfallDisplay::SettingsSlot() const
{
    ConfigRecord& r = m_config.Record();
    switch (DisplayIndex())
    {
    case 1:
        return {&r.lfRect, &r.lfPalette, &r.lfBrightness, &r.lfContrast};
    case 2:
        return {&r.sbpRect, &r.sbpPalette, &r.sbpBrightness, &r.sbpContrast};
    default:
        return {&r.hfRect, &r.hfPalette, &r.hfBrightness, &r.hfContrast};
    }
}

// The order matters: the menu exists before its palette item is marked and before the layout asks
// for its height, the canvas has its size before Init reads the drawing area, and Init comes
// before the palette because it resets the colours to grey.
void CWaterfallDisplay::Open()
{
    setWindowIcon(QApplication::windowIcon());
    BuildMenu();

    // The fields are taken even when the file could not be opened: the record in memory then holds them.
    if (m_layout.loadsSettings)
        m_config.Load();
    const Slot slot = SettingsSlot();
    const ConfigRect stored = *slot.rect;
    // An empty rectangle (never saved) keeps the template's size.
    if (stored.right > stored.left && stored.bottom > stored.top)
        setGeometry(stored.left, stored.top, stored.right - stored.left, stored.bottom - stored.top);
    // A code that matches no menu item leaves them all unmarked.
    m_paletteCode = int(*slot.palette);
    m_brightnessPercent = StoredPercent(*slot.brightness);
    m_contrastPercent = StoredPercent(*slot.contrast);
    // The check mark shows the palette the window opened with; later choices do not move it.
    for (const PaletteItem& item : m_layout.palettes)
        if (item.code == m_paletteCode)
        {
            QAction* a = m_actions.value(item.id);
            a->setCheckable(true);
            a->setChecked(true);
        }

    LayOutChildren();
    m_image.Init(&m_surface, m_layout.maxLineBytes, m_layout.historyLines, m_layout.drawInterval,
                 m_layout.orientation);
    // The slot has no field for the reduction rule, so a window opens with Mean.
    m_image.SetPaletteAndScaling(m_paletteCode, CWaterfallImage::Mean);
    m_image.SetBrightness(m_brightnessPercent);
    m_image.SetContrast(m_contrastPercent);

    // The dialog opens against the right edge of the window frame: a frame at x 100 and 460 wide
    // puts it at 560. This is worked out once and does not follow later moves.
    const QRect frame = frameGeometry();
    m_properties.SetPosition(frame.x() + frame.width(), frame.y());
    m_properties.SetOwner(this);
    m_properties.SetValues(m_brightnessPercent, m_contrastPercent);
    m_properties.Create();
    m_properties.hide();
}

void CWaterfallDisplay::BuildMenu()
{
    m_menuBar = new QMenuBar(this);
    // Keeps the bar inside the window even where the platform has a global menu bar;
    // LayOutChildren sets aside room for it.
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
        // The mode counts up with the items, so Mean, Peak and Rms must stay consecutive values in
        // the order of this list.
        int mode = CWaterfallImage::Mean;
        for (auto [id, text] : items)
        {
            QAction* a = scaling->addAction(QString::fromUtf8(text));
            m_actions.insert(id, a);
            connect(a, &QAction::triggered, this, [this, mode] { OnScaling(mode); });
            ++mode;
        }
    }
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it)
        it.value()->setObjectName(QString::number(it.key()));
}

void CWaterfallDisplay::LayOutChildren()
{
    const int menuHeight = m_menuBar->sizeHint().height();
    m_menuBar->setGeometry(0, 0, width(), menuHeight);
    // A window lower than its menu bar gets a canvas of height 0, not a negative one.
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

// A resize rebuilds the picture from the stored lines, while a plain move only redraws it. With
// the side-scan history of 100 lines full and 300 rows to fill, 99 lines come back and the other
// rows stay cleared.
void CWaterfallDisplay::OnMoveResizeEnd()
{
    m_canvas->update();
    if (m_sizing)
    {
        m_image.Resize();
        m_sizing = false;
    }
    else
        m_image.Draw();
    SaveSettings();
}

// Drops the image's answer; TakeLine is the variant that returns it.
void CWaterfallDisplay::AddLine(const unsigned char* samples, int count)
{
    m_image.AddLine(samples, count);
}

// There is no way back: the image lets go of its surface and refuses further lines, and m_released
// is never cleared.
void CWaterfallDisplay::ReleaseImages()
{
    m_image.Release();
    m_released = true;
}

void CWaterfallDisplay::OnPalette(int code)
{
    m_paletteCode = code;
    m_image.SetPalette(code);
    SaveSettings();
}

// Rows already on screen keep the rule they were reduced with until a resize rebuilds them; new
// lines use the new one.
void CWaterfallDisplay::OnScaling(int mode)
{
    m_image.SetScaling(mode);
    SaveSettings();
}

// Hiding from the menu is neither OK nor Cancel. The picture keeps the released slider values, and
// the next show makes them the point Cancel returns to.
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

// Application messages end here, even those OnPropertiesMessage ignores. The type is tested before
// the cast, and the value is cut to 100 while unsigned, so it cannot turn negative.
bool CWaterfallDisplay::event(QEvent* event)
{
    if (event->type() == CAppMessageEvent::EventType())
    {
        const auto* msg = static_cast<CAppMessageEvent*>(event);
        OnPropertiesMessage(msg->Message(), int(std::min<std::uintptr_t>(msg->WParam(), 100)));
        return true;
    }
    return CDisplayWindow::event(event);
}

// Slider messages change the picture at once, but the member that gets saved follows only if the
// layout says so. In the sub-bottom window a slider released at 60 after 40 shows 60, while a
// window move still saves 40 until OK.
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
        CloseProperties(m_properties.Brightness(), m_properties.Contrast());
        SaveSettings();
        break;
    case CDisplayPropertiesDlg::MsgCancel:
        // Cancel has to undo what the slider messages did to the picture. It does not save; the
        // record follows at the next SaveSettings.
        CloseProperties(m_properties.ShownBrightness(), m_properties.ShownContrast());
        break;
    default:
        break;
    }
}

// The image maps its untouched raw pixels afresh, so going back from 60 to 40 gives exactly the
// earlier picture.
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
    const Slot slot = SettingsSlot();
    // Right and bottom are stored one past the last pixel, unlike QRect::right(), because Open
    // subtracts to get the size: left 100 and width 453 store 553 and give 453 again.
    const QRect g = geometry();
    *slot.rect = ConfigRect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    *slot.palette = uint32_t(m_paletteCode);
    *slot.brightness = uint32_t(m_brightnessPercent);
    *slot.contrast = uint32_t(m_contrastPercent);
    m_config.Save();
}
