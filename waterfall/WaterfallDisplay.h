#pragma once

#include "contacts/ContactGeometry.h"
#include "displays/DisplayWindow.h"
#include "intake/RecordSinks.h"
#include "settings/RecordSections.h"
#include "waterfall/DisplayPropertiesDlg.h"
#include "waterfall/PingRows.h"
#include "waterfall/WaterfallImage.h"
#include "waterfall/WidgetSurface.h"

#include <QHash>
#include <QPoint>
#include <QPointF>
#include <QSize>
#include <functional>
#include <optional>
#include <vector>

class QAction;
class QMenuBar;
class CMoveResizeWatcher;
class CContactBook;
struct Contact;

// The side-scan waterfall (display 0 high frequency, 1 low frequency): each ping one line across, port far
// range at the left, starboard far range at the right, the newest ping at the top. Its menu chooses the
// palette and the reduction rule; the properties dialog sets brightness and contrast. It keeps its place,
// palette, brightness and contrast in its section of the settings (the one of its display index).
//
// A side-scan window takes its sonar's lines from the record road and writes the range of every fifth
// ping in its caption. A line asks for a paint when the picture is due one; the paint event draws what the
// picture holds.
//
// Given a contact book, a side-scan window marks a contact where the operator clicks (a press and a
// release without moving; a press that moves still moves the window), shows a marker on each contact
// whose ping is on screen, and its "Contacts" menu opens the contact list.
class CWaterfallDisplay : public CDisplayWindow, public ISideScanSink
{
    Q_OBJECT
public:
    // Menu 151.
    enum MenuId
    {
        IdProperties = 32810,
        IdGreyscale = 32805,
        IdInverseGrey = 32806,
        IdRed = 32771,
        IdGreen = 32803,
        IdBlue = 32804,
        IdRust = 32807,
        IdMoss = 32808,
        IdSoil = 32836,
        IdMean = 32822,
        IdPeak = 32823,
        IdRms = 32824,
        IdContacts = 32900
    };
    static constexpr int MenuResource = 151;

    CWaterfallDisplay(int index, TSettingsSection<WaterfallSettings>& settings, QWidget* parent = nullptr);
    ~CWaterfallDisplay() override;

    // The lines of this window's sonar (0 HF, 1 LF); every fifth of them writes the caption.
    void OnSideScan(const SideScanLine& line) override;
    // One ping of 8-bit samples, with the ping it was made of or without.
    void AddLine(const unsigned char* samples, int count);
    void AddPing(const unsigned char* samples, int count, const SonarPing& ping);
    // Clicks mark contacts in book (not owned, null: none); showList opens the contact list.
    void SetContacts(CContactBook* book, std::function<void()> showList);
    // A click at a place of the canvas: a contact, or why not (also shown at the pointer).
    contactgeo::Refusal MarkAt(QPoint canvasPosition, uint32_t* id = nullptr);
    // Why the last click made no contact; empty after one that did.
    const QString& LastRefusal() const { return m_lastRefusal; }
    // Where a contact's marker is on the canvas, when its ping is on screen.
    std::optional<QPointF> MarkerPosition(const Contact& contact) const;
    const CPingRows& PingRows() const { return m_rows; }
    // Where the picture is drawn, in the canvas's coordinates.
    ImageRect PictureArea() const { return m_surface.Area(); }
    void ReleaseImages() override;

    QAction* MenuAction(int id) const { return m_actions.value(id, nullptr); }
    QMenuBar* MenuBar() const { return m_menuBar; }
    int MenuResourceId() const { return m_layout.menuResource; }
    CWaterfallImage& Image() { return m_image; }
    CDisplayPropertiesDlg& PropertiesDlg() { return m_properties; }
    CWaterfallCanvas* Canvas() const { return m_canvas; }
    CMoveResizeWatcher* MoveResizeWatcher() const { return m_watcher; }
    bool PropertiesShown() const { return m_propertiesShown; }
    bool Sizing() const { return m_sizing; }
    int PaletteCode() const { return m_paletteCode; }
    int BrightnessPercent() const { return m_brightnessPercent; }
    int ContrastPercent() const { return m_contrastPercent; }

protected:
    struct PaletteItem
    {
        int id;
        const char* text;
        int code;
    };
    // What the sub-bottom window does differently.
    struct Layout
    {
        int menuResource;
        int propertiesId;
        const char* propertiesText;
        std::vector<PaletteItem> palettes;
        bool scalingMenu;
        uint32_t maxLineBytes;
        uint32_t historyLines;
        uint32_t drawInterval;
        int orientation;
        QSize minimumSize;
        bool slidersRecordAtOnce; // the side-scan windows record a released slider; the other waits for OK
    };
    CWaterfallDisplay(int index, TSettingsSection<WaterfallSettings>& settings, const Layout& layout,
                      QWidget* parent);

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static Layout SideScanLayout();
    void Open();
    void BuildMenu();
    void LayOutChildren();
    void OnPalette(int code);
    void OnScaling(int mode);
    void ToggleProperties();
    void OnMoveResizeEnd();
    void OnPropertiesMessage(unsigned msg, int value);
    // OK and Cancel: the window takes the values, the picture follows, the dialog goes.
    void CloseProperties(int brightness, int contrast);
    void SaveSettings();
    void AddRow(const unsigned char* samples, int count, const SonarPing* ping);
    // Asks for a paint when the picture is due one.
    void ShowPicture();
    // The picture's row and the line's sample under a canvas place; false outside the picture.
    bool PictureAt(QPointF canvasPosition, uint32_t& row, uint32_t& lineSample) const;
    QPointF CanvasPoint(uint32_t row, double lineSample, uint32_t lineLength) const;
    QByteArray Chip(uint32_t row, uint32_t lineSample, uint32_t lineLength) const;
    void PaintMarkers(QPainter& painter);

    TSettingsSection<WaterfallSettings>& m_settings;
    Layout m_layout;
    QMenuBar* m_menuBar = nullptr;
    CWaterfallCanvas* m_canvas = nullptr;
    CWidgetSurface m_surface;
    CWaterfallImage m_image;
    CDisplayPropertiesDlg m_properties;
    CMoveResizeWatcher* m_watcher = nullptr;
    QHash<int, QAction*> m_actions;
    bool m_propertiesShown = false;
    bool m_sizing = false;
    bool m_released = false;
    int m_paletteCode = 0;
    int m_brightnessPercent = 0;
    int m_contrastPercent = 0;
    CPingRows m_rows;
    CContactBook* m_book = nullptr;
    std::function<void()> m_showList;
    QString m_lastRefusal;
    QPoint m_pressAt;
    bool m_pressed = false;
    int m_captionPings = 0;
};
