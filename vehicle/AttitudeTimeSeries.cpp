/*
 * Builds and runs a window that plots seven attitude and rate series on two charts, with check
 * boxes, colour swatches, an update rate list and menus beside them. The constructor lays
 * everything out, loads the stored settings into members and pushes them to the two plots. After
 * that each user action changes a member, passes it to the plot concerned and writes the members
 * back through StoreSettings. Navigation records take a separate path: OnNavigation hands their
 * values to the plots and asks for a redraw. A series is known throughout by its index in
 * SeriesTable, which also selects its check box, its swatch and its stored colour and visibility.
 */
#include "vehicle/AttitudeTimeSeries.h"

#include "controls/ColourStatic.h"
#include "controls/CustomValueDlg.h"
#include "displays/WindowPlace.h"
#include "platform/Dialogs.h"
#include "platform/MoveResizeWatcher.h"
#include "vehicle/ChartPanes.h"
#include "vehicle/NavigationText.h"
#include "vehicle/TimeSeriesPlot.h"
#include "vehicle/WindowPlace.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>
#include <QSplitter>
#include <algorithm>
#include <cstddef>
#include <cstring>

namespace
{
// Which chart colour a menu item sets.
enum ChartColour
{
    Background,
    Axes,
    Text
};

// Pixels of a place in the template, in dialog units, below the menu bar.
QRect Units(int top, int x, int y, int w, int h)
{
    // Only the vertical position is shifted by top, which is already in pixels; the other four
    // values are dialog units and scale with the dialog font.
    const QSize pos = place::FromDialogUnits(x, y);
    const QSize size = place::FromDialogUnits(w, h);
    return QRect(pos.width(), top + pos.height(), size.width(), size.height());
}
} // namespace

// Each row holds the check box id, its label, the chart (0 or 1), the line within that chart
// counted from 1, and the colour menu id. The row order is also the order of the stored show and
// colour arrays and of the swatch ids, so moving a row would give a series another one's saved
// settings. The line numbers must agree with the AddValue calls in OnNavigation.
const std::array<CAttitudeTimeSeries::Series, CAttitudeTimeSeries::SeriesCount>
    CAttitudeTimeSeries::SeriesTable = {{{IdRoll, "Roll", 0, 1, IdRollColour},
                                         {IdPitch, "Pitch", 0, 2, IdPitchColour},
                                         {IdRollRate, "Roll Rate", 0, 3, IdRollRateColour},
                                         {IdPitchRate, "Pitch Rate", 0, 4, IdPitchRateColour},
                                         {IdEastRate, "East. Rate", 1, 1, IdEastRateColour},
                                         {IdNorthRate, "North. Rate", 1, 2, IdNorthRateColour},
                                         {IdDepthRate, "Depth Rate", 1, 3, IdDepthRateColour}}};

CAttitudeTimeSeries::CAttitudeTimeSeries(TSettingsSection<AttitudeSettings>& settings,
                                         CTimeSeriesPlot& series1, CTimeSeriesPlot& series2, QWidget* parent)
    : CDisplayWindow(3, parent), m_settings(settings), m_series1(series1), m_series2(series2)
{
    // Until it has opened the window cannot be made smaller than this.
    setMinimumSize(300, 380);
    // The watcher is created after Open, so the sizing and placing done while opening do not reach
    // OnMoveResizeEnd and are not stored as a user's move.
    Open();
    m_watcher = new CMoveResizeWatcher(this, [this] { OnMoveResizeEnd(); });
}

CAttitudeTimeSeries::~CAttitudeTimeSeries()
{
    // The plots are held by reference and outlive this body, so only their resources are given up
    // here. The views that show them are child widgets and are destroyed afterwards, by the base
    // class.
    m_series1.ReleaseResources();
    m_series2.ReleaseResources();
}

void CAttitudeTimeSeries::Open()
{
    setWindowIcon(QApplication::windowIcon());
    setFont(place::DialogFont());
    // The menu has to come first, because BuildControls places everything below the height the
    // filled menu bar asks for.
    BuildMenu();
    BuildControls();

    // The template's size (301 x 202 dialog units) below the menu bar; a stored size is not applied.
    const int top = m_menuBar->sizeHint().height();
    const QSize client = place::FromDialogUnits(301, 202);
    // The provisional minimum is lifted first; otherwise resize could not go below 300 x 380
    // pixels when the template comes out smaller.
    setMinimumSize(0, 0);
    resize(client.width(), client.height() + top);
    m_menuBar->setGeometry(0, 0, width(), top);

    // The fields are taken even when the file could not be opened: the record in memory then holds them.
    const AttitudeSettings r = m_settings.Get();
    windowplace::MoveTo(*this, r.left, r.top);

    // These two rectangles are the reference for PlaceSplitter, so they are taken once the window
    // has its template size and the chart area its geometry.
    m_initialClientRect = rect();
    m_initialPaneRect = m_chartArea->geometry();
    // The template size becomes the lower limit, so the user can enlarge the window but not
    // squeeze the controls.
    setMinimumSize(size());
    PlaceSplitter();
    // The upper pane starts 130 pixels high; the lower one takes the rest.
    m_splitter->setSizes({130, std::max(50, m_initialPaneRect.height() - 130 - m_splitter->handleWidth())});

    ApplySettings();
    m_series1.Update();
    m_series2.Update();
    // From here on resizeEvent may move the splitter; earlier the reference rectangles would not
    // have been ready.
    m_opened = true;
}

void CAttitudeTimeSeries::BuildMenu()
{
    m_menuBar = new QMenuBar(this);
    // Keeps the bar inside the window on platforms that would move it to a system-wide menu bar,
    // since the layout reserves room for it.
    m_menuBar->setNativeMenuBar(false);
    // Enters every item in m_actions under its id, which is how MarkScale and OnOtherScale find it
    // again.
    auto add = [this](QMenu* menu, int id, const char* text)
    {
        QAction* a = menu->addAction(QString::fromUtf8(text));
        a->setObjectName(QString::number(id));
        m_actions.insert(id, a);
        return a;
    };
    for (int chart = 0; chart < 2; ++chart)
    {
        QMenu* menu = m_menuBar->addMenu(chart == 0 ? QStringLiteral("Time Series 1")
                                                    : QStringLiteral("Time Series 2"));
        connect(add(menu, chart == 0 ? IdAxes1 : IdAxes2, "Axes"), &QAction::triggered, this,
                [this, chart] { OnChartColour(chart, Axes); });
        connect(add(menu, chart == 0 ? IdBackground1 : IdBackground2, "Background"), &QAction::triggered,
                this, [this, chart] { OnChartColour(chart, Background); });
        QMenu* history = menu->addMenu(QStringLiteral("History"));
        // Indexed like SeriesTable, so both must keep the same order; the wording differs in
        // places from the check box labels.
        static const char* const names[SeriesCount] = {
            "Roll", "Pitch", "RollRate", "Pitch Rate", "Easting Rate", "Northing Rate", "Depth Rate"};
        for (int s = 0; s < SeriesCount; ++s)
            if (SeriesTable[size_t(s)].chart == chart)
                connect(add(history, SeriesTable[size_t(s)].colourMenuId, names[s]), &QAction::triggered,
                        this, [this, s] { OnSeriesColour(s); });
        connect(add(menu, chart == 0 ? IdText1 : IdText2, "Text"), &QAction::triggered, this,
                [this, chart] { OnChartColour(chart, Text); });
    }
    QMenu* scale = m_menuBar->addMenu(QStringLiteral("Scale"));
    for (int chart = 0; chart < 2; ++chart)
    {
        QMenu* menu =
            scale->addMenu(chart == 0 ? QStringLiteral("Time Series 1") : QStringLiteral("Time Series 2"));
        // The id arrays run parallel to Scales: ids[i] is the item for Scales[i]. ApplySettings
        // relies on the same pairing to find the item to mark.
        const auto& ids = chart == 0 ? Scale1Ids : Scale2Ids;
        for (size_t i = 0; i < Scales.size(); ++i)
        {
            QAction* a = add(menu, ids[i], QString::asprintf("+/- %d", Scales[i]).toUtf8().constData());
            a->setCheckable(true);
            // Copies for the lambda, which runs long after the loop variables have gone.
            const int value = Scales[i], id = ids[i];
            connect(a, &QAction::triggered, this, [this, chart, value, id] { OnScale(chart, value, id); });
        }
        QAction* other = add(menu, chart == 0 ? IdScale1Other : IdScale2Other, "Other...");
        other->setCheckable(true);
        connect(other, &QAction::triggered, this, [this, chart] { OnOtherScale(chart); });
    }
}

void CAttitudeTimeSeries::BuildControls()
{
    const int top = m_menuBar->sizeHint().height();
    // The boxes are made before the check boxes and swatches, so these later siblings are stacked
    // above the frames.
    auto group = [this, top](const char* title, int y, int h)
    {
        auto* box = new QGroupBox(QString::fromUtf8(title), this);
        box->setGeometry(Units(top, 4, y, 82, h));
        // Clicks on the frame pass on to the window, which moves.
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
    };
    group("Series 1", 2, 64);
    group("Series 2", 68, 52);
    group("Update Rate", 122, 30);

    for (int s = 0; s < SeriesCount; ++s)
    {
        const Series& series = SeriesTable[size_t(s)];
        const int row = series.chart == 0 ? 13 + 12 * (series.line - 1) : 79 + 12 * (series.line - 1);
        auto* check = new QCheckBox(QString::fromUtf8(series.text), this);
        check->setObjectName(QString::number(series.checkId));
        check->setGeometry(Units(top, 9, row, 58, 10));
        connect(check, &QCheckBox::clicked, this, [this, s] { OnCheckBox(s); });
        m_checks[size_t(s)] = check;
        m_controls.insert(series.checkId, check);

        auto* swatch = new CColourStatic(this);
        // Swatch ids are counted up from IdRollSwatch, so they must stay consecutive and in
        // SeriesTable order.
        swatch->setObjectName(QString::number(IdRollSwatch + s));
        swatch->setFrameStyle(QFrame::Box | QFrame::Plain);
        swatch->setGeometry(Units(top, 70, row + 1, 10, 8));
        m_swatches[size_t(s)] = swatch;
        m_controls.insert(IdRollSwatch + s, swatch);
    }

    m_updateRate = new QComboBox(this);
    m_updateRate->setObjectName(QString::number(IdUpdateRate));
    m_updateRate->addItems({QStringLiteral("1 record"), QStringLiteral("2 records"),
                            QStringLiteral("3 records"), QStringLiteral("5 records"),
                            QStringLiteral("8 records"), QStringLiteral("13 records")});
    m_updateRate->setGeometry(Units(top, 9, 134, 70, 13));
    // The signal activated comes only from a user's choice, so setting the index in ApplySettings
    // does not store anything.
    connect(m_updateRate, &QComboBox::activated, this, [this](int position) { OnUpdateRate(position); });
    m_controls.insert(IdUpdateRate, m_updateRate);

    // This frame is never filled: it stays hidden and only supplies the template rectangle from
    // which the splitter's margins are worked out.
    m_chartArea = new QFrame(this);
    m_chartArea->setObjectName(QString::number(IdChartArea));
    m_chartArea->setGeometry(Units(top, 90, 4, 207, 194));
    m_chartArea->hide();
    m_controls.insert(IdChartArea, m_chartArea);

    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setObjectName(QString::number(IdSplitter));
    // Together with the minimum sizes below, this stops either pane from being dragged down to
    // nothing.
    m_splitter->setChildrenCollapsible(false);
    m_rollView = new CRollView(m_series1, m_splitter);
    m_pitchView = new CPitchView(m_series2, m_splitter);
    m_rollView->setMinimumSize(50, 20);
    m_pitchView->setMinimumSize(50, 20);
    m_splitter->addWidget(m_rollView);
    m_splitter->addWidget(m_pitchView);
    m_controls.insert(IdSplitter, m_splitter);
}

void CAttitudeTimeSeries::PlaceSplitter()
{
    const QRect client = rect();
    const QRect p = m_initialPaneRect;
    // The right and bottom margins stay as they were at opening while the top left corner is
    // fixed. If the client's right edge was 999 and the pane's 979, the margin is 20, and a client
    // edge of 1199 puts the pane's at 1179.
    const int right = m_initialClientRect.right() - p.right();
    const int bottom = m_initialClientRect.bottom() - p.bottom();
    m_splitter->setGeometry(QRect(p.topLeft(), QPoint(client.right() - right, client.bottom() - bottom)));
}

void CAttitudeTimeSeries::resizeEvent(QResizeEvent* event)
{
    CDisplayWindow::resizeEvent(event);
    // A resize can arrive before the controls exist, hence the checks on the pointers.
    if (m_menuBar)
        m_menuBar->setGeometry(0, 0, width(), m_menuBar->sizeHint().height());
    if (m_splitter && m_opened && m_splitter->isVisible())
        PlaceSplitter();
}

void CAttitudeTimeSeries::ApplySettings()
{
    const AttitudeSettings r = m_settings.Get();
    for (int s = 0; s < SeriesCount; ++s)
    {
        // Only the low 24 bits are kept, so 0xFF102030 becomes 0x102030.
        m_seriesColour[size_t(s)] = r.colour[size_t(s)] & 0xFFFFFF;
        const Series& series = SeriesTable[size_t(s)];
        // SetLineColour takes the line last, while SetLineEnabled takes it first; swapped integers
        // would still compile.
        Chart(series.chart).SetLineColour(m_seriesColour[size_t(s)], series.line);
        static_cast<CColourStatic*>(m_swatches[size_t(s)])->SetBackgroundColour(m_seriesColour[size_t(s)]);
    }
    m_backgroundColour = {r.background[0] & 0xFFFFFF, r.background[1] & 0xFFFFFF};
    m_axesColour = {r.axes[0] & 0xFFFFFF, r.axes[1] & 0xFFFFFF};
    m_textColour = {r.text[0] & 0xFFFFFF, r.text[1] & 0xFFFFFF};
    // A damaged file cannot ask for more than the chart can show.
    m_scale = {std::clamp<int>(r.scale[0], 0, 180), std::clamp<int>(r.scale[1], 0, 180)};
    for (int chart = 0; chart < 2; ++chart)
    {
        CTimeSeriesPlot& plot = Chart(chart);
        plot.SetBackgroundColour(m_backgroundColour[size_t(chart)]);
        plot.SetAxesColour(m_axesColour[size_t(chart)]);
        plot.SetTextColour(m_textColour[size_t(chart)]);
        plot.SetScale(m_scale[size_t(chart)]);
        const auto& ids = chart == 0 ? Scale1Ids : Scale2Ids;
        // Other is assumed until a preset equals the stored scale, so a custom value is marked as
        // Other after loading.
        int item = chart == 0 ? IdScale1Other : IdScale2Other;
        for (size_t i = 0; i < Scales.size(); ++i)
            if (Scales[i] == m_scale[size_t(chart)])
                item = ids[i];
        MarkScale(chart, item);
    }
    for (int s = 0; s < SeriesCount; ++s)
    {
        m_enabled[size_t(s)] = r.show[size_t(s)] != 0;
        // setChecked does not emit clicked, so loading does not run OnCheckBox and flip the flag
        // again.
        m_checks[size_t(s)]->setChecked(m_enabled[size_t(s)]);
        const Series& series = SeriesTable[size_t(s)];
        Chart(series.chart).SetLineEnabled(series.line, m_enabled[size_t(s)]);
    }
    // A stored position above 5 has no entry in the list and falls back to 0, the first one; 7
    // becomes 0, while 5 stays.
    m_updatePosition = r.updateRate <= 5 ? r.updateRate : 0;
    m_updateRate->setCurrentIndex(int(m_updatePosition));
    m_series1.SetUpdateInterval(m_updatePosition);
    m_series2.SetUpdateInterval(m_updatePosition);
}

void CAttitudeTimeSeries::StoreSettings()
{
    // Starts from the current record, so the fields not set here, such as the window's place, keep
    // their values.
    AttitudeSettings r = m_settings.Get();
    for (int s = 0; s < SeriesCount; ++s)
    {
        r.show[size_t(s)] = m_enabled[size_t(s)] ? 1u : 0u;
        r.colour[size_t(s)] = m_seriesColour[size_t(s)];
    }
    r.background = m_backgroundColour;
    r.axes = m_axesColour;
    r.text = m_textColour;
    r.scale = {m_scale[0], m_scale[1]};
    r.updateRate = m_updatePosition;
    m_settings.Set(r);
}

void CAttitudeTimeSeries::OnNavigation(const QvNavigation& nav)
{
    // Angles and angular rates in degrees; the metre values as they come.
    m_series1.AddValue(float(nav.roll * navtext::RadToDeg), 1);
    m_series1.AddValue(float(nav.pitch * navtext::RadToDeg), 2);
    m_series1.AddValue(float(nav.rollRate * navtext::RadToDeg), 3);
    m_series1.AddValue(float(nav.pitchRate * navtext::RadToDeg), 4);
    m_series2.AddValue(nav.eastingRate, 1);
    m_series2.AddValue(nav.northingRate, 2);
    m_series2.AddValue(nav.depthRate, 3);
    // Redraws are requested after all seven values are in, so both charts show the complete
    // record. Values are passed on for switched-off series too.
    m_series1.Update();
    m_series2.Update();
}

QWidget* CAttitudeTimeSeries::Control(int id) const
{
    // Finds controls only; menu items are kept in m_actions, and an unknown id gives null. The
    // window keeps ownership of the result.
    return m_controls.value(id, nullptr);
}

void CAttitudeTimeSeries::OnCheckBox(int s)
{
    // The member is the authority: it is flipped and the box is then set to match, rather than the
    // box being read.
    m_enabled[size_t(s)] = !m_enabled[size_t(s)];
    m_checks[size_t(s)]->setChecked(m_enabled[size_t(s)]);
    const Series& series = SeriesTable[size_t(s)];
    Chart(series.chart).SetLineEnabled(series.line, m_enabled[size_t(s)]);
    Chart(series.chart).Update();
    StoreSettings();
}

void CAttitudeTimeSeries::OnUpdateRate(int position)
{
    // "5 records" is position 3: the charts redraw on every 4th record.
    m_updatePosition = unsigned(std::clamp(position, 0, 5));
    m_series1.SetUpdateInterval(m_updatePosition);
    m_series2.SetUpdateInterval(m_updatePosition);
    StoreSettings();
}

void CAttitudeTimeSeries::OnScale(int chart, int scale, int itemId)
{
    m_scale[size_t(chart)] = scale;
    Chart(chart).SetScale(scale);
    StoreSettings();
    MarkScale(chart, itemId);
}

void CAttitudeTimeSeries::MarkScale(int chart, int itemId)
{
    // The old mark is cleared before the new one is set. When the marked item is chosen again, Qt
    // has already unchecked it, and this order leaves it checked.
    if (QAction* old = m_actions.value(m_markedScaleItem[size_t(chart)], nullptr))
        old->setChecked(false);
    if (QAction* now = m_actions.value(itemId, nullptr))
        now->setChecked(true);
    m_markedScaleItem[size_t(chart)] = itemId;
}

void CAttitudeTimeSeries::OnOtherScale(int chart)
{
    // Triggering flipped the item's own mark; the marks move only once the dialog has ended.
    const int other = chart == 0 ? IdScale1Other : IdScale2Other;
    // If a preset was marked, Other is unchecked again; if Other was marked, it is checked again.
    // This comes before the early return, so a click while a dialog is already up leaves the marks
    // right too.
    m_actions.value(other)->setChecked(m_markedScaleItem[size_t(chart)] == other);
    if (m_customDlg)
        return;
    auto* dlg = new CCustomValueDlg(this);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    m_customDlg = dlg;
    connect(dlg, &QDialog::finished, this,
            [this, chart, dlg](int result)
            { FinishOtherScale(chart, result == QDialog::Accepted, dlg->GetValue()); });
    // open returns at once, so the result is handled in the finished handler, where the dialog
    // still exists and its value can be read.
    dlg->open();
}

void CAttitudeTimeSeries::FinishOtherScale(int chart, bool confirmed, double value)
{
    if (confirmed)
    {
        // The fraction is cut off before the range is applied: 45.9 gives 45, 200 gives 180 and -3
        // gives 0.
        m_scale[size_t(chart)] = std::clamp(int(value), 0, 180);
        Chart(chart).SetScale(m_scale[size_t(chart)]);
    }
    StoreSettings();
    MarkScale(chart, chart == 0 ? IdScale1Other : IdScale2Other);
}

void CAttitudeTimeSeries::OnSeriesColour(int s)
{
    std::uint32_t chosen = 0;
    // When no colour is picked the members stay as they are, and the store below writes the same
    // values again.
    if (platform::ColourDialogs().PickColour(this, 0, chosen))
    {
        m_seriesColour[size_t(s)] = chosen & 0xFFFFFF;
        const Series& series = SeriesTable[size_t(s)];
        Chart(series.chart).SetLineColour(m_seriesColour[size_t(s)], series.line);
        static_cast<CColourStatic*>(m_swatches[size_t(s)])->SetBackgroundColour(m_seriesColour[size_t(s)]);
        update();
    }
    StoreSettings();
}

void CAttitudeTimeSeries::OnChartColour(int chart, int which)
{
    std::uint32_t chosen = 0;
    if (platform::ColourDialogs().PickColour(this, 0, chosen))
    {
        chosen &= 0xFFFFFF;
        CTimeSeriesPlot& plot = Chart(chart);
        switch (which)
        {
        case Background:
            m_backgroundColour[size_t(chart)] = chosen;
            plot.SetBackgroundColour(chosen);
            break;
        case Axes:
            m_axesColour[size_t(chart)] = chosen;
            plot.SetAxesColour(chosen);
            break;
        // Covers Text, the one remaining value of ChartColour.
        default:
            m_textColour[size_t(chart)] = chosen;
            plot.SetTextColour(chosen);
            break;
        }
    }
    StoreSettings();
}

void CAttitudeTimeSeries::OnMoveResizeEnd()
{
    // The frame rectangle includes the title bar and borders. Change edits just these four fields,
    // so colours, scales and the rest of the record are left alone.
    const QRect frame = frameGeometry();
    m_settings.Change(
        [&frame](AttitudeSettings& a)
        {
            a.left = frame.x();
            a.top = frame.y();
            a.width = frame.width();
            a.height = frame.height();
        });
}
