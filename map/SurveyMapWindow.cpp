/*
 * Puts the survey map in a window, with buttons above the view and a status row below it. Charts
 * are read by the loader: AddChart starts a reading, and OnLoaded or OnFailed ends it on the way
 * to the view. The coverage is exported at once, the track on a worker thread, and both end in
 * Exported. What the window keeps between runs goes through State and Save, and comes back through
 * Restore. Everything except the writing of the track happens on the GUI thread.
 */
#include "map/SurveyMapWindow.h"

#include "controls/ShadeButton.h"
#include "map/ChartLoader.h"
#include "map/MapExport.h"
#include "map/MapView.h"
#include "map/SurveyMap.h"
#include "platform/ColourRef.h"
#include "platform/Dialogs.h"
#include "platform/MessageBoxService.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QVBoxLayout>
#include <cmath>
#include <numbers>

namespace
{
// The map works in degrees, while the positionText hook is given radians.
constexpr double Rad = std::numbers::pi / 180.0;
const char* const ChartFilter =
    "Charts (*.tif *.tiff *.geotiff *.png *.jpg *.jp2 *.kap *.ecw *.vrt *.geojson "
    "*.json *.shp *.gpkg *.000 *.kml *.gml *.gpx);;All files (*)";
} // namespace

// Builds the controls first and connects them afterwards, since the connections look the buttons
// up by id. The map, the message boxes and the hooks' store are used for as long as the window
// lives, so they must outlast it.
CSurveyMapWindow::CSurveyMapWindow(CSurveyMap& map, IMessageBoxService& boxes, Hooks hooks, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMinMaxButtonsHint | Qt::CustomizeWindowHint),
      m_map(map), m_boxes(boxes), m_hooks(std::move(hooks))
{
    setWindowTitle(QStringLiteral("Survey Map"));
    setModal(false);
    setWindowIcon(QApplication::windowIcon());
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSize(9);
    setFont(font);

    m_view = new CMapView(map, this);
    // The decimal id serves as the object name, which is how Control finds a widget again. A
    // control without it would be looked up as null.
    m_view->setObjectName(QString::number(IdView));
    m_view->SetContactOpener(
        [this](uint32_t id)
        {
            // Tested at the click, so a window without this hook simply ignores the request.
            if (m_hooks.openContact)
                m_hooks.openContact(id);
        });
    m_loader = new CChartLoader(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    auto* row = new QHBoxLayout;
    column->addLayout(row);
    // One row for each button. A null handler marks a button that is connected by hand below,
    // because it needs the view or its own check state.
    struct ButtonLook
    {
        int id;
        const char* caption;
        std::uint32_t colour;
        void (CSurveyMapWindow::*handler)();
        bool check;
    };
    const ButtonLook buttons[] = {
        {IdAddChart, "Add chart...", colour::Rgb(25, 85, 25), &CSurveyMapWindow::OnAddChart, false},
        {IdRemoveCharts, "Remove charts", colour::Rgb(25, 25, 25), &CSurveyMapWindow::OnRemoveCharts, false},
        {IdClear, "Clear", colour::Rgb(85, 25, 25), &CSurveyMapWindow::OnClear, false},
        {IdExportTrack, "Export track...", colour::Rgb(25, 85, 25), &CSurveyMapWindow::OnExportTrack, false},
        {IdExportCoverage, "Export coverage...", colour::Rgb(25, 85, 25), &CSurveyMapWindow::OnExportCoverage,
         false},
        {IdShowAll, "Show all", colour::Rgb(55, 55, 255), nullptr, false},
        {IdHf, "HF", colour::Rgb(30, 110, 235), nullptr, true},
        {IdLf, "LF", colour::Rgb(240, 130, 20), nullptr, true},
        {IdFollow, "Follow vehicle", colour::Rgb(255, 90, 0), nullptr, true},
    };
    for (const ButtonLook& look : buttons)
    {
        auto* b = new CShadeButton(QString::fromLatin1(look.caption), this,
                                   look.check ? CShadeButton::CheckBox : CShadeButton::Push);
        b->setObjectName(QString::number(look.id));
        // Push buttons in a QDialog are auto-default, so without this the Enter key could press
        // one of them.
        b->setAutoDefault(false);
        b->setMinimumHeight(26);
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text()) + 24);
        row->addWidget(b);
        b->SetShade(8, 8, 20, 5, look.colour);
        if (look.handler)
            connect(b, &QPushButton::clicked, this, look.handler);
        // The check boxes start ticked; Restore may change HF and LF afterwards, but not Follow.
        if (look.check)
            b->SetCheck(1);
    }
    row->addStretch(1);
    connect(static_cast<CShadeButton*>(Control(IdShowAll)), &QPushButton::clicked, this,
            [this] { m_view->ShowAll(); });
    // The cast is unchecked, so it may be used only with ids given to a CShadeButton.
    auto check = [this](int id) { return static_cast<CShadeButton*>(Control(id)); };
    connect(check(IdHf), &QPushButton::clicked, this,
            [this, check]
            {
                // Coverage index 0 is HF and 1 is LF, here as in State, Restore and the read-out.
                // The switch is saved at once.
                m_view->SetCoverageShown(0, check(IdHf)->GetCheck() != 0);
                Save();
            });
    connect(check(IdLf), &QPushButton::clicked, this,
            [this, check]
            {
                m_view->SetCoverageShown(1, check(IdLf)->GetCheck() != 0);
                Save();
            });
    // Following is not part of the saved state, so nothing is saved here.
    connect(check(IdFollow), &QPushButton::clicked, this,
            [this, check] { m_view->SetFollow(check(IdFollow)->GetCheck() != 0); });
    // The view can stop following by itself; the box is then unticked to agree with it.
    connect(m_view, &CMapView::FollowStopped, this, [check] { check(IdFollow)->SetCheck(0); });

    column->addWidget(m_view, 1);

    auto* status = new QHBoxLayout;
    column->addLayout(status);
    m_pointer = new QLabel(this);
    m_pointer->setObjectName(QString::number(IdPointer));
    m_pointer->setMinimumWidth(420);
    m_pointer->setTextInteractionFlags(Qt::TextSelectableByMouse);
    status->addWidget(m_pointer, 0);
    m_message = new QLabel(this);
    m_message->setObjectName(QString::number(IdMessage));
    m_message->setWordWrap(true);
    status->addWidget(m_message, 1);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QString::number(IdProgress));
    m_progress->setRange(0, 100);
    m_progress->setMaximumWidth(160);
    m_progress->hide();
    status->addWidget(m_progress);
    m_cancel = new CShadeButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QString::number(IdCancel));
    m_cancel->setAutoDefault(false);
    m_cancel->SetShade(8, 8, 20, 5, colour::Rgb(85, 25, 25));
    m_cancel->hide();
    status->addWidget(m_cancel);
    // Goes straight to the loader; the bar and this button are hidden later by OnLoaded or
    // OnFailed.
    connect(m_cancel, &QPushButton::clicked, m_loader, &CChartLoader::Cancel);

    connect(m_loader, &CChartLoader::Loaded, this, &CSurveyMapWindow::OnLoaded);
    connect(m_loader, &CChartLoader::Failed, this, &CSurveyMapWindow::OnFailed);
    connect(m_loader, &CChartLoader::Progress, this, &CSurveyMapWindow::OnProgress);
    connect(m_view, &CMapView::PointerMoved, this, &CSurveyMapWindow::OnPointer);
    connect(&m_map, &CSurveyMap::FrameChosen, this, &CSurveyMapWindow::OnFrameChosen);
    // The count of fixes left out is told when it grows.
    auto* tally = new QTimer(this);
    connect(tally, &QTimer::timeout, this, &CSurveyMapWindow::RefreshTally);
    tally->start(1000);
    resize(1000, 720);
    // Fills the read-out before the pointer has moved over the view.
    OnPointer(false, 0, 0);
}

// Waits for a track still being written. Destroying a joinable std::thread ends the program, and
// the worker uses this window to report its result. A report still queued is dropped by Qt along
// with the window.
CSurveyMapWindow::~CSurveyMapWindow()
{
    if (m_exporter.joinable())
        m_exporter.join();
}

QWidget* CSurveyMapWindow::Control(int id) const
{
    return findChild<QWidget*>(QString::number(id));
}

void CSurveyMapWindow::ShowMessage(const QString& text, bool problem)
{
    m_message->setText(text);
    QPalette pal = m_message->palette();
    // The label keeps its palette between messages, so an ordinary message must put the window's
    // own colour back after a red one.
    pal.setColor(QPalette::WindowText, problem ? QColor(170, 0, 0) : palette().color(QPalette::WindowText));
    m_message->setPalette(pal);
}

QString CSurveyMapWindow::Message() const
{
    return m_message->text();
}

QString CSurveyMapWindow::PointerText() const
{
    return m_pointer->text();
}

// Starts a reading and returns; the chart reaches the view later, in OnLoaded. The map's zone goes
// along so that the chart is made for that frame. Zone 0 tells the loader that there is none yet,
// and OnLoaded then settles the frame from the chart.
void CSurveyMapWindow::AddChart(const QString& path)
{
    const CSurveyFrame& f = m_map.Frame();
    m_loader->Load(path, f.IsSet() ? f.Zone() : 0, f.IsSet() ? f.North() : true);
    m_progress->setValue(0);
    m_progress->show();
    m_cancel->show();
    ShowMessage(QStringLiteral("Reading %1...").arg(QFileInfo(path).fileName()), false);
}

void CSurveyMapWindow::OnAddChart()
{
    const QString path = platform::FileDialogs().OpenFileName(this, QStringLiteral("Add chart"),
                                                              QString::fromLatin1(ChartFilter));
    // An empty path means that the dialog was cancelled.
    if (!path.isEmpty())
        AddChart(path);
}

void CSurveyMapWindow::OnRemoveCharts()
{
    // Reading is stopped first, since a chart arriving later would put itself and its path back
    // through OnLoaded.
    m_loader->Cancel();
    m_view->RemoveCharts();
    m_chartPaths.clear();
    Save();
    ShowMessage(QString(), false);
}

void CSurveyMapWindow::OnClear()
{
    m_map.Clear();
    m_shownLeftOut = 0;
    ShowMessage(QString(), false);
}

void CSurveyMapWindow::OnExportTrack()
{
    Export(true);
}

void CSurveyMapWindow::OnExportCoverage()
{
    Export(false);
}

// Writes the track when true, else the coverage. An empty layer is refused before a file name is
// asked for.
void CSurveyMapWindow::Export(bool track)
{
    if (track ? m_map.Track().Empty() : m_map.Coverage().Grid().TileCount() == 0)
    {
        m_boxes.Show(this,
                     track ? QStringLiteral("There is no track to export.")
                           : QStringLiteral("There is no coverage to export."),
                     MsgButtons::Ok, MsgIcon::Information);
        return;
    }
    const QString path = platform::FileDialogs().SaveFileName(
        this, track ? QStringLiteral("Export track") : QStringLiteral("Export coverage"),
        track ? QStringLiteral("track.geojson") : QStringLiteral("coverage.geojson"),
        QStringLiteral("GeoJSON (*.geojson *.json)"));
    if (path.isEmpty())
        return;
    if (!track)
    {
        // The outline of a day's coverage takes a fraction of a second.
        QString error;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const bool ok = mapexport::WriteCoverage(m_map, path, error);
        // The cursor is restored before Exported, which may open a message box and wait for the
        // user.
        QApplication::restoreOverrideCursor();
        Exported(path, ok, error);
        return;
    }
    // A day's track takes seconds to write: a copy of it is written on a worker while the map goes on.
    if (m_exporter.joinable())
        m_exporter.join();
    // Both buttons stay disabled until Exported, so that a second export cannot start while the
    // worker runs.
    for (int id : {IdExportTrack, IdExportCoverage})
        Control(id)->setEnabled(false);
    ShowMessage(QStringLiteral("Writing %1...").arg(QFileInfo(path).fileName()), false);
    // The captures are made here on the GUI thread, before the worker starts, so fixes added later
    // do not touch what it reads. The frame must be a copy too: it then has PROJ objects of its
    // own, and one frame may be used by one thread only.
    m_exporter = std::thread(
        [this, path, copy = m_map.Track(), frame = m_map.Frame()]
        {
            QString error;
            const bool ok = mapexport::WriteTrack(copy, frame, path, error);
            // The queued call brings the result back to the GUI thread, where labels, buttons and
            // message boxes may be used.
            QMetaObject::invokeMethod(
                this, [this, path, ok, error] { Exported(path, ok, error); }, Qt::QueuedConnection);
        });
}

// Ends both kinds of export. For a track, the join is short, as posting this call was the worker's
// last step; for the coverage there is normally no thread to join, and enabling the buttons
// changes nothing.
void CSurveyMapWindow::Exported(const QString& path, bool ok, const QString& error)
{
    if (m_exporter.joinable())
        m_exporter.join();
    for (int id : {IdExportTrack, IdExportCoverage})
        Control(id)->setEnabled(true);
    if (!ok)
    {
        // Removes the "Writing" message before the box opens.
        ShowMessage(QString(), false);
        m_boxes.Show(this, QStringLiteral("The file could not be written: %1").arg(error), MsgButtons::Ok,
                     MsgIcon::Warning);
        return;
    }
    ShowMessage(QStringLiteral("Written: %1").arg(QFileInfo(path).fileName()), false);
}

// Stays true after the worker has finished, until Exported has joined it and the result is known.
bool CSurveyMapWindow::Exporting() const
{
    return m_exporter.joinable();
}

void CSurveyMapWindow::OnLoaded(std::shared_ptr<const Chart> chart)
{
    // The bar and the Cancel button stay visible while the loader still has charts to read.
    const bool more = m_loader->Busy();
    m_progress->setVisible(more);
    m_cancel->setVisible(more);
    // The first chart before any fix chooses the frame; one read for another frame is read again.
    if (!m_map.Frame().IsSet() && !m_map.EnsureFrame(chart->centreLatitude, chart->centreLongitude))
    {
        OnFailed(chart->path, QStringLiteral("The map's frame cannot be made there"));
        return;
    }
    // Charts requested before there was a frame may come back in different zones. If the first one
    // settles zone 31 and the next was made for 32, the latter is read again, now with zone 31 in
    // the request. The map does not change its frame once set, so that zone stays valid. Returning
    // here leaves m_restoring as it is, since this chart is still on its way.
    if (m_map.Frame().Zone() != chart->zone || m_map.Frame().North() != chart->north)
    {
        AddChart(chart->path);
        return;
    }
    m_view->AddChart(chart);
    FrameArea extent;
    extent.Add(chart->minE, chart->minN);
    extent.Add(chart->maxE, chart->maxN);
    m_view->PlaceOnce(extent);
    // Restore has already listed the stored paths, and a chart may be added twice by hand; either
    // way its path is kept once.
    if (!m_chartPaths.contains(chart->path))
        m_chartPaths << chart->path;
    // While charts are being restored, the list is the stored one, so there is nothing new to
    // save. The flag is cleared below, after this test, so the last restored chart does not save
    // either.
    if (!m_restoring)
        Save();
    if (!more)
        m_restoring = false;
    ShowMessage(QStringLiteral("Chart added: %1").arg(QFileInfo(chart->path).fileName()), false);
}

// Also used by OnLoaded for a chart whose centre gives no frame. The path is not taken out of
// m_chartPaths, so a restored chart that cannot be read now stays listed and is tried again at the
// next Restore.
void CSurveyMapWindow::OnFailed(const QString& path, const QString& why)
{
    const bool more = m_loader->Busy();
    m_progress->setVisible(more);
    m_cancel->setVisible(more);
    // A failure can be the last result of a restore, so it must end the restoring as well;
    // otherwise later charts would not be saved.
    if (!more)
        m_restoring = false;
    ShowMessage(QStringLiteral("Chart not added: %1: %2").arg(QFileInfo(path).fileName(), why), true);
}

void CSurveyMapWindow::OnProgress(const QString&, double fraction)
{
    // The bar runs from 0 to 100: a fraction of 0.374 shows as 37.
    m_progress->setValue(int(std::lround(fraction * 100.0)));
}

void CSurveyMapWindow::OnFrameChosen()
{
    // A chart only joins the view in the map's frame (OnLoaded), so only the read-out changes.
    OnPointer(false, 0, 0);
}

// Shows the place under the pointer. Without a valid point, or when the frame cannot convert it
// back, the read-out falls back to the frame's name, or to a note that there is no position yet,
// and the tool tip is emptied. Callers use valid = false just to refresh that fallback.
void CSurveyMapWindow::OnPointer(bool valid, double e, double n)
{
    double lat = 0, lon = 0;
    if (!valid || !m_map.Frame().Inverse(e, n, lat, lon))
    {
        m_pointer->setText(m_map.Frame().IsSet() ? QString::fromStdString(m_map.Frame().Name())
                                                 : QStringLiteral("No position yet"));
        m_view->setToolTip(QString());
        return;
    }
    // Without the hook, latitude and longitude are shown in degrees to six decimals.
    const QString place = m_hooks.positionText
                              ? m_hooks.positionText(lat * Rad, lon * Rad)
                              : QStringLiteral("%1   %2").arg(lat, 0, 'f', 6).arg(lon, 0, 'f', 6);
    QString text = QStringLiteral("%1    E %2 m  N %3 m").arg(place).arg(e, 0, 'f', 1).arg(n, 0, 'f', 1);
    const int hf = m_map.Coverage().Count(0, e, n), lf = m_map.Coverage().Count(1, e, n);
    // Places that neither sonar has covered get no count at all; if one has, both are shown, such
    // as HF 2x, LF 0x.
    if (hf || lf)
        text += QStringLiteral("    seen: HF %1x, LF %2x").arg(hf).arg(lf);
    m_pointer->setText(text);
    m_view->setToolTip(m_view->LayerReadouts(e, n));
}

void CSurveyMapWindow::RefreshTally()
{
    const auto t = m_map.Tally();
    // The three reasons are counted apart, so the sum counts no fix twice: 3 not valid, 2 jumps
    // and 1 beyond the frame make 6.
    const size_t leftOut = t.invalidFixes + t.jumps + t.noFrame;
    // An unchanged total leaves the label alone, so that other messages are not overwritten every
    // second.
    if (leftOut == m_shownLeftOut)
        return;
    m_shownLeftOut = leftOut;
    ShowMessage(QStringLiteral("Fixes left out: %1 (%2 not valid, %3 jumps, %4 beyond the frame)")
                    .arg(leftOut)
                    .arg(t.invalidFixes)
                    .arg(t.jumps)
                    .arg(t.noFrame),
                true);
}

// Collects the state from the widgets themselves, except for the charts, whose paths only this
// window keeps.
MapWindowState CSurveyMapWindow::State() const
{
    MapWindowState s;
    s.shown = isVisible();
    s.place = geometry(); // inside the frame, as the other windows keep theirs
    s.charts = m_chartPaths;
    s.showHf = m_view->CoverageShown(0);
    s.showLf = m_view->CoverageShown(1);
    return s;
}

// Writes the whole state each time, so any call also stores the window's current place. Without a
// store, nothing is kept.
void CSurveyMapWindow::Save()
{
    if (m_hooks.store)
        m_hooks.store->SaveMapState(State());
}

// Brings back the coverage switches and the charts; the stored place and shown flag are not
// applied here. The view and the check boxes are set separately, as the boxes act on the view only
// when clicked.
void CSurveyMapWindow::Restore()
{
    if (!m_hooks.store)
        return;
    const MapWindowState s = m_hooks.store->LoadMapState();
    m_view->SetCoverageShown(0, s.showHf);
    m_view->SetCoverageShown(1, s.showLf);
    static_cast<CShadeButton*>(Control(IdHf))->SetCheck(s.showHf ? 1 : 0);
    static_cast<CShadeButton*>(Control(IdLf))->SetCheck(s.showLf ? 1 : 0);
    // The full list is set before any chart is read, so that a Save during the restore, such as
    // the one in showEvent, does not store a shortened list.
    m_chartPaths = s.charts;
    // With no charts the flag must stay false, because no result would arrive to clear it.
    m_restoring = !s.charts.isEmpty();
    for (const QString& p : s.charts)
        AddChart(p);
}

void CSurveyMapWindow::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Saved after the base class has run and before the signal, so that whoever receives it finds
    // the stored state up to date.
    Save();
    emit ShownChanged(true);
}

void CSurveyMapWindow::hideEvent(QHideEvent* e)
{
    QDialog::hideEvent(e);
    // Qt already counts the window as not visible here, so the state is saved with shown = false.
    Save();
    emit ShownChanged(false);
}

void CSurveyMapWindow::keyPressEvent(QKeyEvent* e)
{
    // Escape does not dismiss the window, as with the display windows.
    if (e->key() == Qt::Key_Escape)
    {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}
