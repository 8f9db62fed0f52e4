/*
 * Builds the console window at fixed pixel positions and hands each button press to the object
 * that does the work: the state, the display buttons, the report views, the size steps or the
 * alarm. Controls are registered by id while they are built, and the other methods find them again
 * through Control(). The constructor makes the controls and their helpers; PrepareWindow,
 * PrepareTabs, StartClock and ApplySettings then bring the window to its working state.
 * PrepareTabs has to come before StartClock, which matches the tabs to the mode. The quit button,
 * the keys and the title bar's close all end in AskQuit, and m_closing keeps the question from
 * being put again once it has been answered with yes.
 */
#include "console/ConsoleDlg.h"

#include "console/AboutDlg.h"
#include "controls/ColourStatic.h"
#include "controls/ConsoleTabCtrl.h"
#include "controls/ForwardingListCtrl.h"
#include "controls/LampStatic.h"
#include "controls/ShadeButton.h"
#include "displays/DisplayManager.h"
#include "platform/AppMessage.h"
#include "platform/Clock.h"
#include "platform/ColourRef.h"
#include "platform/MessageBox.h"
#include "platform/MoveResizeWatcher.h"
#include "platform/Sound.h"
#include "settings/Settings.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>

namespace
{
// Display index -> its button on the console.
constexpr int DisplayButtonId[CDisplayButtons::Count] = {
    ConsoleId::ViewSssHf, ConsoleId::ViewSssLf,   ConsoleId::ViewSbp,        ConsoleId::ViewAttitudes,
    ConsoleId::ViewDepth, ConsoleId::ViewHeading, ConsoleId::ViewNavigation, ConsoleId::ViewDataTable,
    ConsoleId::ViewBathy, ConsoleId::ViewWedge};

// The report's view buttons, with their captions.
constexpr std::pair<int, const char*> ReportButtons[] = {{ConsoleId::ReportGeneral, "General"},
                                                         {ConsoleId::ReportRunlist, "Runlist"},
                                                         {ConsoleId::ReportModules, "Modules"},
                                                         {ConsoleId::ReportHealth, "Health"}};
// In the same order as ReportButtons: BuildControls takes lamp i and button i for one row, so a
// new view needs an entry at the same place in both.
constexpr int ReportLamps[] = {ConsoleId::LampGeneral, ConsoleId::LampRunlist, ConsoleId::LampModules,
                               ConsoleId::LampHealth};

// The console's fixed layout, in pixels. The size steps cut the window at the heights of the two
// frames: step 2 keeps the command strip, step 1 adds the system report, step 0 the settings pages.
constexpr int ConsoleWidth = 820;
// The top of the "System Report" group, which starts at y = 178, so this step cuts exactly above
// it.
constexpr int Step2Height = 178;
// Also the top of the settings pages. The report group ends at 178 + 206 = 384, which leaves 8
// pixels between them.
constexpr int Step1Height = 392;
// Holds the pages, 776 - 392 - 46 = 338 pixels high, and below them a strip of 46 for the map
// button and the bitmap.
constexpr int Step0Height = 776;

void Shade(QWidget* w, int type, int granularity, int highlight, int colouring, int r, int g, int b)
{
    ShadeLook(w, type, granularity, highlight, colouring, r, g, b);
}

// Does nothing for null or for a widget that is not a lamp, because qobject_cast then gives null.
void SetLamp(QWidget* w, int colour, int state, int shape)
{
    if (auto* lamp = qobject_cast<CLampStatic*>(w))
        lamp->SetLamp(colour, state, shape);
}

// Minutes and seconds are padded to two digits, the hour is not: 9, 5, 7 gives "9:05:07".
QString Hms(int h, int m, int s)
{
    return QString::asprintf("%d:%02d:%02d", h, m, s);
}
} // namespace

const char* const CConsoleDlg::QuitQuestion = "    Are you absolutely sure you want to quit?";

// BuildControls has to run first, since the helpers made after it are given pointers and
// references to its controls. The button handlers connected in there already name those helpers,
// but they read the members only when pressed, by which time the constructor has filled them.
CConsoleDlg::CConsoleDlg(CSettings& settings, CConsoleState& state, CAlarmAlert& alert,
                         CDisplayManager& displays, QWidget* parent)
    : QDialog(parent), m_settings(settings.Console()), m_state(state), m_displays(displays),
      m_sizes(*this, settings.Console())
{
    setModal(false);
    BuildControls();
    std::array<QWidget*, CDisplayButtons::Count> buttons{};
    // The array is indexed by display, not by position on the console, so DisplayButtonId must
    // keep the order of the display indices.
    for (int i = 0; i < CDisplayButtons::Count; ++i)
        buttons[size_t(i)] = Control(DisplayButtonId[i]);
    m_displayButtons = std::make_unique<CDisplayButtons>(settings.Displays(), displays, buttons);
    m_firstPlacement = std::make_unique<CFirstPlacement>(displays, settings, *this);
    m_displayButtons->SetBeforeShow([this](int index) { m_firstPlacement->BeforeShow(index); });
    m_reportViews = std::make_unique<CReportViewButtons>([this](int id) { return Control(id); }, state);
    m_lossView = std::make_unique<CLostRecordsView>(*static_cast<QLabel*>(Control(ConsoleId::LostRecords)));
    m_alarm = new CAlarmPanel(*this, *static_cast<CLampStatic*>(Control(ConsoleId::AlarmLamp)),
                              *Control(ConsoleId::AlarmView));
    // The handler keeps a reference to alert, not a copy, so the alert has to live as long as this
    // dialog.
    connect(static_cast<QPushButton*>(Control(ConsoleId::Mute)), &QPushButton::clicked, this,
            [&alert] { alert.Mute(); });
    connect(static_cast<QPushButton*>(Control(ConsoleId::AlarmView)), &QPushButton::clicked, this,
            [this] { m_alarm->ToggleAlarmDisplay(); });
    // Only set up here; it starts ticking in StartClock and is stopped when quitting is confirmed.
    m_clock = new QTimer(this);
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, [this] { UpdateClock(); });
}

CConsoleDlg::~CConsoleDlg() = default;

void CConsoleDlg::SetReport(CSystemReport* report)
{
    m_reportViews->SetReport(report);
}

// Every control is a child of the dialog, so Qt deletes it with the window. The local helpers
// below create, place and register the controls.
void CConsoleDlg::BuildControls()
{
    // Laid out by hand like the template: the size steps cut the window at fixed heights.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    resize(ConsoleWidth, Step0Height);
    // Metric-compatible with the template's small sans serif; keeps the captions inside their buttons.
    QFont font(QStringLiteral("Liberation Sans"));
    // Set before the children are made: the lost-records field, the clock and the playback time
    // start from the font they inherit and change only its weight or size. The clock becomes 9 + 9
    // = 18 points.
    font.setPointSize(9);
    setFont(font);

    // Returns the widget so that a call can go straight on to hide(). An id of 0 leaves the widget
    // out of the lookup, and a second widget under one id would replace the first there.
    auto add = [this](int id, QWidget* w, int x, int y, int width, int height)
    {
        w->setGeometry(x, y, width, height);
        if (id)
            m_controls.insert(id, w);
        return w;
    };
    auto button = [this, add](int id, const QString& text, int x, int y, int width, int height,
                              QWidget* parent = nullptr)
    {
        auto* b = new CShadeButton(text, parent ? parent : this);
        // Push buttons in a QDialog are auto-default, so without this Enter would press one of
        // them.
        b->setAutoDefault(false);
        // Reached with Tab, but a mouse click leaves the focus where it was.
        b->setFocusPolicy(Qt::TabFocus);
        add(id, b, x, y, width, height);
        return b;
    };
    // The box is only a frame behind its controls, which are its siblings and not its children.
    // Later siblings lie on top, so each group has to be made before the controls drawn inside it.
    auto group = [this](const QString& title, int x, int y, int width, int height)
    {
        auto* g = new QGroupBox(title, this);
        g->setGeometry(x, y, width, height);
        return g;
    };
    auto lamp = [this, add](int id, int x, int y)
    {
        auto* l = new CLampStatic(this);
        add(id, l, x, y, 16, 16);
        return l;
    };

    // Logging / playback.
    connect(button(ConsoleId::Record, QStringLiteral("Record"), 10, 12, 100, 36), &QPushButton::clicked, this,
            [this] { m_state.Record(); });
    connect(button(ConsoleId::Stop, QStringLiteral("Stop"), 10, 54, 100, 36), &QPushButton::clicked, this,
            [this] { m_state.Stop(); });

    group(QStringLiteral("Alarm/Status"), 120, 4, 172, 88);
    lamp(ConsoleId::AlarmLamp, 136, 40);
    button(ConsoleId::AlarmView, QStringLiteral("View"), 166, 24, 114, 28);
    button(ConsoleId::Mute, QStringLiteral("Mute"), 166, 56, 114, 28);

    group(QStringLiteral("Mode"), 302, 4, 136, 88);
    m_modeBox = new QComboBox(this);
    m_modeBox->addItems({QStringLiteral("Collect"), QStringLiteral("Playback")});
    add(ConsoleId::Mode, m_modeBox, 314, 38, 112, 28);
    auto* lost = new CColourStatic(this);
    lost->setAlignment(Qt::AlignCenter);
    QFont lostFont = lost->font();
    lostFont.setBold(true);
    lost->setFont(lostFont);
    lost->setToolTip(QStringLiteral("Records the console could not keep up with"));
    add(ConsoleId::LostRecords, lost, 314, 69, 112, 18)->hide();

    auto* clock = new CColourStatic(QStringLiteral("0:00:00"), this);
    clock->setAlignment(Qt::AlignCenter);
    QFont clockFont = clock->font();
    clockFont.setPointSize(clockFont.pointSize() + 9);
    clockFont.setBold(true);
    clock->setFont(clockFont);
    add(ConsoleId::Clock, clock, 450, 10, 186, 44);
    auto* playTime = new CColourStatic(QStringLiteral("SYSTEM IDLE"), this);
    playTime->setAlignment(Qt::AlignCenter);
    QFont playFont = playTime->font();
    playFont.setBold(true);
    playTime->setFont(playFont);
    add(ConsoleId::PlaybackTime, playTime, 450, 60, 186, 30);

    connect(button(ConsoleId::ViewAll, QStringLiteral("View All"), 648, 12, 162, 36), &QPushButton::clicked,
            this, [this] { m_displays.BringDisplaysToTop(); });
    auto* smaller = button(ConsoleId::Smaller, QString(), 648, 54, 40, 36);
    smaller->SetIcon(183, CShadeButton::IconAbove);
    smaller->setToolTip(QStringLiteral("Smaller"));
    connect(smaller, &QPushButton::clicked, this, [this] { m_sizes.Smaller(); });
    auto* larger = button(ConsoleId::Larger, QString(), 692, 54, 40, 36);
    larger->SetIcon(184, CShadeButton::IconAbove);
    larger->setToolTip(QStringLiteral("Larger"));
    connect(larger, &QPushButton::clicked, this, [this] { m_sizes.Larger(); });
    connect(button(ConsoleId::Quit, QStringLiteral("QUIT"), 736, 54, 74, 36), &QPushButton::clicked, this,
            [this] { AskQuit(); });

    // Display toggles.
    struct DisplayButton
    {
        // The display index, as DisplayButtonId and Toggle() use it; the place in the arrays below
        // gives only the column.
        int index;
        const char* caption;
    };
    const DisplayButton sonar[] = {{0, "SSS HF"}, {1, "SSS LF"}, {2, "SBP"}, {8, "2D Bathy"}, {9, "Wedge"}};
    const DisplayButton vehicle[] = {
        {3, "Attitudes"}, {4, "Depth"}, {6, "Navigation"}, {5, "Heading"}, {7, "Data Table"}};
    group(QStringLiteral("Sonar data"), 10, 96, 396, 76);
    group(QStringLiteral("Vehicle Data"), 414, 96, 396, 76);
    for (int i = 0; i < 5; ++i)
    {
        for (int side = 0; side < 2; ++side)
        {
            const DisplayButton& d = side == 0 ? sonar[i] : vehicle[i];
            // The right-hand group lies 414 - 10 = 404 pixels further on, and columns are 77 apart
            // for buttons 72 wide. "Navigation" is side 1, column 2: 18 + 404 + 154 = 576.
            auto* b = button(DisplayButtonId[d.index], QString::fromLatin1(d.caption),
                             18 + side * 404 + i * 77, 122, 72, 38);
            // Copied for the handler, which outlives the local arrays that d refers to.
            const int index = d.index;
            connect(b, &QPushButton::clicked, this, [this, index] { m_displayButtons->Toggle(index); });
        }
    }

    // System report.
    group(QStringLiteral("System Report"), 10, 178, 800, 206);
    auto* list = new CForwardingListCtrl(this);
    list->setRootIsDecorated(false);
    list->SetOwner(this);
    add(ConsoleId::ReportList, list, 20, 200, 650, 174);
    for (int i = 0; i < 4; ++i)
    {
        // The lamp sits 6 pixels below the top of its button, which centres 16 pixels against 28.
        // Row 2 has its lamp at y = 274 and its button at 268.
        lamp(ReportLamps[i], 682, 206 + i * 34);
        const int id = ReportButtons[i].first;
        connect(button(id, QString::fromLatin1(ReportButtons[i].second), 704, 200 + i * 34, 96, 28),
                &QPushButton::clicked, this, [this, id] { m_reportViews->Press(id); });
    }
    lamp(ConsoleId::LampRefresh, 682, 348)->hide();
    connect(button(ConsoleId::RefreshReport, QStringLiteral("Refresh"), 704, 342, 96, 28),
            &QPushButton::clicked, this, [this] { m_state.RefreshReport(); });

    // Settings pages.
    m_tabs = new CConsoleTabCtrl(this);
    add(ConsoleId::Tabs, m_tabs, 10, Step1Height, 800, Step0Height - Step1Height - 46);

    // The frames whose heights are the heights of steps 1 and 2.
    auto* frame1 = new QFrame(this);
    // Never meant to be seen: a hidden widget keeps its geometry, and StartClock reads the step
    // heights from these two frames.
    add(ConsoleId::FrameStep1, frame1, 0, 0, ConsoleWidth, Step1Height)->hide();
    auto* frame2 = new QFrame(this);
    add(ConsoleId::FrameStep2, frame2, 0, 0, ConsoleWidth, Step2Height)->hide();
    frame1->lower();
    frame2->lower();

    // The survey map's button, in the strip below the pages where the template has nothing, left of the
    // bitmap; like the display toggles, it is cut away with the pages in the smaller steps.
    connect(button(ConsoleId::ViewMap, QStringLiteral("Survey Map"), 10, Step0Height - 40, 110, 32),
            &QPushButton::clicked, this, &CConsoleDlg::MapButtonPressed);

    auto* hidden = button(ConsoleId::Hidden, QString(), 0, 0, 1, 1);
    hidden->hide();

    // Connected after the items were added: adding the first one moves the index from -1 to 0,
    // which would otherwise reach ChangeMode during construction.
    connect(m_modeBox, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_state.ChangeMode(index); });
}

void CConsoleDlg::PrepareWindow()
{
    // The About item lives in the context menu of the console's free area.
    setWindowIcon(QIcon(QStringLiteral(":/res/128.png")));

    // The 32-bit format gives each pixel an alpha value and lets the rows be read as QRgb. If the
    // picture cannot be loaded the image stays null, the loop does not run and paintEvent leaves
    // it out.
    m_bitmap186 = QImage(QStringLiteral(":/res/186.png")).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < m_bitmap186.height(); ++y)
    {
        // Grey C0C0C0 is the background colour of the picture; it is compared without its alpha
        // and made fully transparent, so the window shows through.
        auto* row = reinterpret_cast<QRgb*>(m_bitmap186.scanLine(y));
        for (int x = 0; x < m_bitmap186.width(); ++x)
            if ((row[x] & 0xFFFFFF) == 0xC0C0C0)
                row[x] = 0;
    }

    auto* clock = static_cast<CColourStatic*>(Control(ConsoleId::Clock));
    clock->SetTextColour(colour::Rgb(0, 255, 55));
    clock->SetBackgroundColour(colour::Rgb(0, 35, 0));
    auto* playTime = static_cast<CColourStatic*>(Control(ConsoleId::PlaybackTime));
    playTime->SetTextColour(colour::Rgb(255, 0, 0));
    playTime->SetBackgroundColour(colour::Rgb(0, 35, 0));
    playTime->setText(QStringLiteral("SYSTEM IDLE"));
    playTime->hide();
    auto* lost = static_cast<CColourStatic*>(Control(ConsoleId::LostRecords));
    lost->SetTextColour(colour::Rgb(255, 0, 0));
    lost->SetBackgroundColour(colour::Rgb(0, 35, 0));
    {
        // Without the blocker, showing the current mode would count as a choice by the user and
        // call ChangeMode.
        const QSignalBlocker block(m_modeBox);
        m_modeBox->setCurrentIndex(m_state.ConsoleMode());
    }
}

void CConsoleDlg::PrepareTabs()
{
    const char* tabNames[] = {"Setup", "Displays", "SSS HF", "SSS LF", "SBP", "QV System", "Playback"};
    // The playback page is last, so its index is also the number of tabs without it.
    const int tabCount =
        m_state.ConsoleMode() == CConsoleState::ModePlayback ? ConsolePage::Count : ConsolePage::Playback;
    for (int i = 0; i < tabCount; ++i)
        m_tabs->AddTab(QString::fromLatin1(tabNames[i]));
}

void CConsoleDlg::StartClock()
{
    // Taken while the window still has the full height from BuildControls, and before
    // ApplySettings restores a smaller step.
    m_sizes.Take(QRect(pos(), size()), Control(ConsoleId::FrameStep1)->geometry(),
                 Control(ConsoleId::FrameStep2)->geometry());

    SetLamp(Control(ConsoleId::AlarmLamp), CLampStatic::Green, CLampStatic::Dark, CLampStatic::Square);
    for (int id : {ConsoleId::LampGeneral, ConsoleId::LampRunlist, ConsoleId::LampModules,
                   ConsoleId::LampHealth, ConsoleId::LampRefresh})
        SetLamp(Control(id), CLampStatic::Yellow, CLampStatic::Dark, CLampStatic::Circular);

    StyleButtons();
    ShowMode(m_state.ConsoleMode());
    // Goes the same way as a click, so the report starts on its general view.
    m_reportViews->Press(ConsoleId::ReportGeneral);

    m_clock->start();
    UpdateClock(); // the right time from the first paint, not after the first tick
    ShowTitle(m_state.Title());
    // With minimum and maximum equal the border cannot be dragged; the height is left to the size
    // steps.
    setFixedSize(ConsoleWidth, StepHeight(0));
}

// In milliseconds: 1000 while the clock runs, 0 before StartClock and after a confirmed quit.
int CConsoleDlg::ClockPeriod() const
{
    return m_clock->isActive() ? m_clock->interval() : 0;
}

// The numbers are type, granularity, highlight and colouring, then red, green and blue: Record is
// green with 55, 255, 55 and Stop red with 255, 0, 0.
void CConsoleDlg::StyleButtons()
{
    Shade(Control(ConsoleId::Record), 4, 8, 80, 4, 55, 255, 55);
    Shade(Control(ConsoleId::Stop), 4, 8, 80, 4, 255, 0, 0);
    Shade(Control(ConsoleId::AlarmView), 7, 8, 40, 4, 55, 55, 255);
    Shade(Control(ConsoleId::Mute), 4, 8, 40, 14, 255, 255, 55);
    Shade(Control(ConsoleId::ViewAll), 7, 8, 40, 12, 55, 55, 55);
    Shade(Control(ConsoleId::Smaller), 8, 8, 40, 38, 55, 55, 55);
    Shade(Control(ConsoleId::Larger), 8, 8, 40, 38, 55, 55, 55);
    for (auto [id, caption] : ReportButtons)
        Shade(Control(id), 8, 8, 40, 4, 55, 55, 255);
    Shade(Control(ConsoleId::RefreshReport), 8, 8, 60, 8, 155, 155, 0);
    for (int id : DisplayButtonId)
        Shade(Control(id), 7, 8, 40, 4, 55, 55, 255);
    Shade(Control(ConsoleId::ViewMap), 7, 8, 40, 4, 55, 55, 255);
    Shade(Control(ConsoleId::Quit), 7, 8, 40, 12, 55, 55, 55);
}

void CConsoleDlg::ShowMapShown(bool shown)
{
    // The display toggles' two looks.
    if (shown)
        Shade(Control(ConsoleId::ViewMap), 7, 8, 20, 14, 0, 80, 244);
    else
        Shade(Control(ConsoleId::ViewMap), 7, 8, 20, 4, 55, 55, 255);
    if (QWidget* b = Control(ConsoleId::ViewMap))
        b->update();
}

void CConsoleDlg::ApplySettings()
{
    const ConsoleSettings stored = m_settings.Get();
    m_sizes.Restore(stored.sizeStep);

    // Only where the stored place lies on a screen: a console restored beyond every screen would be lost.
    const QPoint place(stored.left, stored.top);
    bool onScreen = false;
    // The stored corner must lie at least 40 pixels in from the right and bottom edges, so that
    // some of the window can be grasped. On a free 1920 x 1080 screen a left of 1879 passes and
    // 1880 does not; the window then stays where it is.
    for (QScreen* screen : QGuiApplication::screens())
        onScreen = onScreen || screen->availableGeometry().adjusted(0, 0, -40, -40).contains(place);
    if (onScreen)
        move(place);
    raise();

    m_displayButtons->Restore();
    // Made once only, so a further call does not leave two watchers storing the same move.
    if (!m_moveWatcher)
        m_moveWatcher = new CMoveResizeWatcher(this, [this] { OnMoveResizeEnd(); });
}

// pos() is the corner of the window frame, the same point that move() takes in ApplySettings, so
// the console does not creep by the width of its frame from run to run.
void CConsoleDlg::OnMoveResizeEnd()
{
    m_settings.Change(
        [this](ConsoleSettings& c)
        {
            c.left = pos().x();
            c.top = pos().y();
        });
}

// --- The state shown ---

void CConsoleDlg::ShowTitle(const QString& title)
{
    setWindowTitle(title);
}

// May be called again with the same mode: the tab count shows whether the playback page is there,
// so it is neither added twice nor removed twice. When PrepareTabs has already added it, only the
// texts and the time field change.
void CConsoleDlg::ShowMode(int mode)
{
    auto* record = static_cast<QPushButton*>(Control(ConsoleId::Record));
    if (mode == CConsoleState::ModePlayback)
    {
        Control(ConsoleId::PlaybackTime)->show();
        if (m_tabs->TabCount() == ConsolePage::Playback)
            m_tabs->InsertTab(ConsolePage::Playback, QStringLiteral("Playback"));
        // Only the caption changes; the press still goes to m_state.Record() in both modes.
        record->setText(QStringLiteral("Play"));
    }
    else
    {
        Control(ConsoleId::PlaybackTime)->hide();
        if (m_tabs->TabCount() > ConsolePage::Playback)
        {
            // A page is chosen anew only when the tab was really removed, so a repeated call
            // leaves the user's page alone.
            m_tabs->RemoveTab(ConsolePage::Playback);
            m_tabs->ShowPageAfterPlayback();
        }
        record->setText(QStringLiteral("Record"));
    }
}

void CConsoleDlg::EnableModeBox(bool enabled)
{
    m_modeBox->setEnabled(enabled);
}

void CConsoleDlg::UpdateClock()
{
    const SystemTime now = platform::Clock().LocalNow();
    static_cast<CColourStatic*>(Control(ConsoleId::Clock))->setText(Hms(now.hour, now.minute, now.second));
    if (m_state.Playing())
    {
        // In seconds, and held at 0 if the clock is set back behind the start. 3725 s shows as
        // 1:02:05; the hours wrap after a day, so 90000 s shows as 1:00:00.
        const int64_t elapsed = std::max<int64_t>(0, platform::Clock().Now() - m_state.PlaybackStart());
        static_cast<CColourStatic*>(Control(ConsoleId::PlaybackTime))
            ->setText(Hms(int((elapsed / 3600) % 24), int((elapsed / 60) % 60), int(elapsed % 60)));
    }
    Control(ConsoleId::Clock)->update();
    Control(ConsoleId::PlaybackTime)->update();
}

bool CConsoleDlg::event(QEvent* e)
{
    // A press in the report list moves the console as a press on its caption would.
    if (e->type() == CAppMessageEvent::EventType() &&
        static_cast<CAppMessageEvent*>(e)->Message() == AppMsg::ListPress)
    {
        // The window system carries out the drag from here on. There is no window handle until the
        // native window exists, hence the test.
        if (windowHandle())
            windowHandle()->startSystemMove();
        return true;
    }
    return QDialog::event(e);
}

// --- Quitting ---

bool CConsoleDlg::AskQuit()
{
    if (m_closing)
        return true;
    if (platform::MessageBox(this, QString::fromLatin1(QuitQuestion), MsgButtons::YesNo) != MsgAnswer::Yes)
        return false;
    // Set before the signal and done(), so that a close or quit request arising from either is let
    // through without a second question.
    m_closing = true;
    m_clock->stop();
    m_alarm->SoundAlarm(false);
    emit QuitConfirmed();
    // A hidden console has nothing to dismiss; for it the signal alone announces the quit.
    if (isVisible())
        done(QDialog::Accepted);
    return true;
}

// Escape and Ctrl with Pause or Cancel stop here whatever the answer, while Ctrl+P and Ctrl+F1 go
// on to QDialog if the user declines. Without Ctrl, those four keys are left to QDialog.
void CConsoleDlg::keyPressEvent(QKeyEvent* e)
{
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    switch (e->key())
    {
    case Qt::Key_Escape:
        AskQuit();
        return;
    case Qt::Key_Pause:
    case Qt::Key_Cancel:
        if (ctrl)
        {
            AskQuit();
            return;
        }
        break;
    case Qt::Key_P:
    case Qt::Key_F1:
        // Asked, and the key is passed on as well.
        if (ctrl && AskQuit())
            return;
        break;
    default:
        break;
    }
    QDialog::keyPressEvent(e);
}

void CConsoleDlg::closeEvent(QCloseEvent* e)
{
    if (m_closing)
    {
        QDialog::closeEvent(e);
        return;
    }
    // Refused in either case: on a yes it is done() in AskQuit that takes the window away, and on
    // a no it simply stays.
    e->ignore();
    AskQuit();
}

// Escape asks the quit question in keyPressEvent; nothing else may dismiss the console.
void CConsoleDlg::reject() {}

// --- Painting, moving, menus ---

void CConsoleDlg::paintEvent(QPaintEvent* e)
{
    QDialog::paintEvent(e);
    // The smaller steps cut off the strip that holds the bitmap.
    if (m_sizes.Step() != 0 || m_bitmap186.isNull())
        return;
    QPainter p(this);
    // At full size this is x = 720, y = 736, level with the top of the map button.
    p.drawImage(QPoint(width() - 100, height() - 40), m_bitmap186);
}

void CConsoleDlg::mousePressEvent(QMouseEvent* e)
{
    // Only presses that no child has taken arrive here, so the console can be dragged by its free
    // area.
    if (e->button() == Qt::LeftButton && windowHandle())
    {
        windowHandle()->startSystemMove();
        e->accept();
        return;
    }
    QDialog::mousePressEvent(e);
}

void CConsoleDlg::contextMenuEvent(QContextMenuEvent* e)
{
    // A group box is only a frame, so its inside counts as free area; over other controls the
    // event takes its usual way.
    if (childAt(e->pos()) && !qobject_cast<QGroupBox*>(childAt(e->pos())))
    {
        QDialog::contextMenuEvent(e);
        return;
    }
    if (!m_contextMenu)
    {
        m_contextMenu = new QMenu(this);
        m_contextMenu->setFont(font()); // popups do not take their parent's font
        m_contextMenu->addAction(QStringLiteral("&About Marl Tav..."), this,
                                 [this] { CAboutDlg::Show(this); });
    }
    // popup() returns at once, so the menu must outlive this call; it is made at first use and
    // kept as a child of the console.
    m_contextMenu->popup(e->globalPos());
}

void CConsoleDlg::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::WindowStateChange)
    {
        auto* change = static_cast<QWindowStateChangeEvent*>(e);
        // Only the step out of the minimised state counts, not maximising or activation.
        if ((change->oldState() & Qt::WindowMinimized) && !isMinimized())
        {
            m_displays.BringDisplaysToTop();
            // After the displays, so that the console ends up above them.
            raise();
        }
    }
    QDialog::changeEvent(e);
}

QWidget* CConsoleDlg::Page(int index) const
{
    return m_tabs->Page(index);
}

// Null for an id that was never registered. Callers that cast and use the result directly rely on
// BuildControls having made that control with that type.
QWidget* CConsoleDlg::Control(int id) const
{
    return m_controls.value(id, nullptr);
}
