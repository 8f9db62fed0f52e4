#pragma once

#include "map/Chart.h"
#include "map/MapWindowState.h"

#include <QDialog>
#include <QRect>
#include <QStringList>
#include <functional>
#include <memory>
#include <thread>

class CChartLoader;
class CMapView;
class CShadeButton;
class CSurveyMap;
class IMessageBoxService;
class QLabel;
class QProgressBar;

// The "Survey Map" window: the map view, its switches and its read-outs, the charts beneath it and the
// exports. It takes the map, the places to report to and the state store from the program.
class CSurveyMapWindow : public QDialog
{
    Q_OBJECT
public:
    enum Id
    {
        IdView = 1,
        IdAddChart = 2,
        IdRemoveCharts = 3,
        IdClear = 4,
        IdExportTrack = 5,
        IdExportCoverage = 6,
        IdShowAll = 7,
        IdHf = 8,
        IdLf = 9,
        IdFollow = 10,
        IdPointer = 11,
        IdMessage = 12,
        IdProgress = 13,
        IdCancel = 14
    };

    struct Hooks
    {
        // A position (radians) as the navigation log writes it, in its chosen format: latitude, longitude.
        // Without it, decimal degrees.
        std::function<QString(double latitude, double longitude)> positionText;
        // Opens a contact in the contact list.
        std::function<void(uint32_t)> openContact;
        // Keeps the window's state; may be null (nothing kept).
        IMapWindowStore* store = nullptr;
    };

    CSurveyMapWindow(CSurveyMap& map, IMessageBoxService& boxes, Hooks hooks, QWidget* parent = nullptr);
    ~CSurveyMapWindow() override;

    QWidget* Control(int id) const;
    CMapView& View() { return *m_view; }
    CChartLoader& Loader() { return *m_loader; }

    // Loads a chart (off the GUI thread); the window tells how it went.
    void AddChart(const QString& path);
    void OnAddChart();
    void OnRemoveCharts();
    void OnClear();
    void OnExportTrack();
    void OnExportCoverage();
    // Takes the kept state: the charts (loaded again) and the switches.
    void Restore();
    MapWindowState State() const;
    // The message line's text (a chart that could not be read, an export, bad fixes left out).
    QString Message() const;
    QString PointerText() const;
    // A track export is being written.
    bool Exporting() const;

signals:
    // The window was shown or hidden (its close box hides it).
    void ShownChanged(bool shown);

protected:
    void hideEvent(QHideEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void OnLoaded(std::shared_ptr<const Chart> chart);
    void OnFailed(const QString& path, const QString& why);
    void OnProgress(const QString& path, double fraction);
    void OnPointer(bool valid, double e, double n);
    void OnFrameChosen();
    void ShowMessage(const QString& text, bool problem);
    void Save();
    void Export(bool track);
    void Exported(const QString& path, bool ok, const QString& error);
    void RefreshTally();

    CSurveyMap& m_map;
    IMessageBoxService& m_boxes;
    Hooks m_hooks;
    CMapView* m_view = nullptr;
    CChartLoader* m_loader = nullptr;
    QLabel* m_pointer = nullptr;
    QLabel* m_message = nullptr;
    QProgressBar* m_progress = nullptr;
    CShadeButton* m_cancel = nullptr;
    QStringList m_chartPaths; // the charts kept for the next start, in the order added
    bool m_restoring = false;
    size_t m_shownLeftOut = 0;
    std::thread m_exporter;
};
