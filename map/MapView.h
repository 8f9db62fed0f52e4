#pragma once

#include "map/Chart.h"
#include "map/MapLayer.h"

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class CSurveyMap;

// The map's picture: charts, the layers others add, the coverage, the track, the contacts and the
// vehicle, with a grid, a scale bar and a north arrow. What lies below the contacts is kept in a picture
// of the view; a frame tick (at most once a display frame) draws again only what changed, and a pan
// moves the kept picture and draws the strips it uncovers. So a redraw costs what the view shows,
// never what the survey holds. Drag to pan, wheel to zoom about the pointer.
class CMapView : public QWidget, public IMapLayerHost
{
    Q_OBJECT
public:
    static constexpr double MinMetresPerPixel = 0.02;
    static constexpr double MaxMetresPerPixel = 5000.0;
    static constexpr double DefaultMetresPerPixel = 0.5;
    // Within this many pixels of a contact's symbol a click opens it.
    static constexpr int ContactHitRadius = 8;
    static constexpr int VehicleSize = 18;

    explicit CMapView(CSurveyMap& map, QWidget* parent = nullptr);
    ~CMapView() override;

    const MapViewport& Viewport() const { return m_view; }
    // Centre and scale (clamped to the limits above); the size stays the widget's.
    void SetViewport(double centreE, double centreN, double metresPerPixel);
    void ZoomAbout(const QPointF& pixel, double factor);
    // The whole of the survey, charts included, in view.
    void ShowAll();
    // Puts the area in view when nothing has placed the view yet (a chart before any fix); following the
    // vehicle goes on.
    void PlaceOnce(const FrameArea& area);

    // Keep the vehicle in view: the view moves when it leaves the middle half.
    void SetFollow(bool on);
    bool Follow() const { return m_follow; }
    // The coverage of each sonar, shown or not.
    void SetCoverageShown(int sonar, bool shown);
    bool CoverageShown(int sonar) const { return m_showCoverage[sonar == 1 ? 1 : 0]; }

    void AddChart(std::shared_ptr<const Chart> chart);
    void RemoveCharts();
    const std::vector<std::shared_ptr<const Chart>>& Charts() const { return m_charts; }

    // What a click on a contact does (open it in the contact list).
    void SetContactOpener(std::function<void(uint32_t)> open) { m_openContact = std::move(open); }
    // The contact under a pixel, 0 for none.
    uint32_t ContactAt(const QPointF& pixel) const;

    // IMapLayerHost
    void AddLayer(IMapLayer* layer) override;
    void RemoveLayer(IMapLayer* layer) override;
    void LayerChanged(IMapLayer* layer, const FrameArea& area) override;
    const CSurveyFrame& Frame() const override;
    const std::vector<IMapLayer*>& Layers() const { return m_layers; }

    // The added layers' words for a frame point, one a line.
    QString LayerReadouts(double e, double n) const;

    // One frame tick: takes what changed, follows the vehicle, and asks for a paint when anything did.
    // The view's own timer calls it, once a display frame; tests and benchmarks may too, with the timer
    // stopped (SetTicking(false)) to count the paints.
    void Tick();
    void SetTicking(bool on);
    // Draws the whole view into painter as a paint event would (for tests and benchmarks).
    void Draw(QPainter& painter);
    // How often the kept picture was drawn again, whole or in part (for tests and benchmarks).
    int FullRenders() const { return m_fullRenders; }
    int PartRenders() const { return m_partRenders; }

signals:
    // The pointer moved over the map (frame metres), or left it (valid false).
    void PointerMoved(bool valid, double e, double n);
    void ViewChanged();
    // The operator dragged the view: following stops.
    void FollowStopped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct TileImage
    {
        QImage image;
        uint64_t drawn = 0; // the tile's clock when drawn
    };
    void EnsureBase();
    void RenderBase(const QRect& pixels);
    void DrawCharts(QPainter& p, const FrameArea& area);
    void DrawCoverage(QPainter& p, const FrameArea& area);
    void DrawTrack(QPainter& p, const FrameArea& area);
    void DrawContacts(QPainter& p);
    void DrawVehicle(QPainter& p);
    double GridStep() const;
    void DrawGridLines(QPainter& p, const FrameArea& area);
    void DrawGrid(QPainter& p);
    void DrawScaleAndNorth(QPainter& p);
    void DrawLegends(QPainter& p);
    const QImage& CoverageImage(const void* tileKey, int64_t tx, int64_t ty);
    QRect PixelsOf(const FrameArea& area) const;
    void FollowVehicle();
    void MarkAll();

    CSurveyMap& m_map;
    MapViewport m_view;
    bool m_follow = true;
    bool m_placed = false; // the view has been put on the survey once
    bool m_showCoverage[2] = {true, true};
    std::vector<std::shared_ptr<const Chart>> m_charts;
    std::vector<QImage> m_chartImages; // for each chart: its picture, or null for shapes
    std::vector<IMapLayer*> m_layers;
    std::function<void(uint32_t)> m_openContact;

    // The kept picture of everything below the contacts, and the view it shows.
    QImage m_base;
    MapViewport m_baseView;
    bool m_baseValid = false;
    QRect m_dirty;
    FrameArea m_dirtyFrame;
    std::unordered_map<uint64_t, TileImage> m_tiles;
    double m_tilesCell = 0.0;
    uint64_t m_seenRevision = 0;
    int m_fullRenders = 0, m_partRenders = 0;

    QTimer m_tick;
    bool m_wantPaint = true;
    bool m_dragging = false, m_dragged = false;
    QPointF m_dragFrom;
};
