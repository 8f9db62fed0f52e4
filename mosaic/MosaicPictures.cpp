/*
 * Turns a survey's changed tiles into pictures and keeps them per layer for whoever draws. Publish
 * reads the survey and builds whole pictures without the lock, then takes it to number them, add
 * their overviews and replace the status. Readers take the same lock only to look up and copy
 * shared pointers, so a picture in hand outlives its eviction. A lookup that misses a whole
 * picture leaves its key behind, and the next Publish draws that tile again.
 */
#include "mosaic/MosaicPictures.h"

#include "mosaic/MosaicSurvey.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
using Key = CMosaicPictures::Key;
using Picture = CMosaicPictures::Picture;

// Rank 0 marks an empty cell and becomes 0; a filled cell whose value is 0 is raised to 1, so that
// in a picture 0 can mean only "nothing here".
std::shared_ptr<Picture> MosaicPicture(const CSideScanMosaic::Tile& t, double cell)
{
    auto p = std::make_shared<Picture>();
    p->key = {t.key.x, t.key.y};
    p->cellSize = cell;
    p->values.resize(t.cells.size());
    for (size_t i = 0; i < t.cells.size(); ++i)
        p->values[i] = t.cells[i].rank ? std::max<uint8_t>(t.cells[i].value, 1) : 0;
    return p;
}

// A cell without soundings becomes NaN rather than 0, because 0 is itself a number a mean could
// take; readers must test with isnan.
std::shared_ptr<Picture> DepthPicture(const CDepthGrid::Tile& t, double cell)
{
    auto p = std::make_shared<Picture>();
    p->key = {t.key.x, t.key.y};
    p->cellSize = cell;
    p->depths.resize(t.cells.size());
    for (size_t i = 0; i < t.cells.size(); ++i)
        p->depths[i] = t.cells[i].count ? t.cells[i].mean : std::numeric_limits<float>::quiet_NaN();
    return p;
}

// One cell in OverviewStep each way: the mean of the cells below it that hold something.
std::shared_ptr<Picture> MakeOverview(const Picture& full)
{
    // With a step of 8, overview cell (1, 0) covers x 8 to 15 and y 0 to 7 of the whole picture.
    // The sum is divided by the filled cells alone: values 40 and 60 among 62 empty ones give 50,
    // so sparse coverage does not darken the overview.
    constexpr int S = CMosaicPictures::Side, O = CMosaicPictures::OverviewSide,
                  K = CMosaicPictures::OverviewStep;
    auto p = std::make_shared<Picture>();
    p->key = full.key;
    p->side = O;
    p->cellSize = full.cellSize * K;
    // The filled vector tells which kind of picture this is; the other one stays empty in the
    // overview too.
    const bool depth = !full.depths.empty();
    (depth ? p->depths.resize(size_t(O) * O) : p->values.resize(size_t(O) * O));
    for (int oy = 0; oy < O; ++oy)
        for (int ox = 0; ox < O; ++ox)
        {
            double sum = 0;
            int n = 0;
            for (int y = oy * K; y < oy * K + K; ++y)
                for (int x = ox * K; x < ox * K + K; ++x)
                {
                    const size_t i = size_t(y) * S + size_t(x);
                    if (depth ? !std::isnan(full.depths[i]) : full.values[i] != 0)
                    {
                        sum += depth ? full.depths[i] : full.values[i];
                        ++n;
                    }
                }
            const size_t o = size_t(oy) * O + size_t(ox);
            if (depth)
                p->depths[o] = n ? float(sum / n) : std::numeric_limits<float>::quiet_NaN();
            else
                p->values[o] = n ? uint8_t(std::max(1.0, std::round(sum / n))) : 0;
        }
    return p;
}
} // namespace

// The budget is never below 4, even when 0 is passed, so the picture Keep has just put at the
// front is not the one it evicts.
CMosaicPictures::CMosaicPictures(size_t fullTilesPerLayer)
    : m_fullTiles(std::max<size_t>(fullTilesPerLayer, 4))
{
}

// Files a picture as the most recent of its layer and evicts from the other end of the list. The
// caller must hold m_lock. Map and list must hold the same keys, since each map entry carries the
// iterator of its list node.
void CMosaicPictures::Keep(LayerStore& store, PicturePtr picture)
{
    const Key k = picture->key;
    auto it = store.full.find(k);
    if (it != store.full.end())
    {
        // The list node goes first, while the map entry that knows its position still exists.
        store.recent.erase(it->second.second);
        store.full.erase(it);
    }
    store.recent.push_front(k);
    store.full.emplace(k, std::make_pair(std::move(picture), store.recent.begin()));
    while (store.full.size() > m_fullTiles)
    {
        // The key is passed by reference from the list node, so the node may be popped only after
        // the map erase. Overviews are untouched, which is what lets Full recognise the tile and
        // ask for it again.
        store.full.erase(store.recent.back());
        store.recent.pop_back();
    }
}

// Runs in three steps: take the requests under the lock, read the survey without it, then store
// everything under the lock, so that drawing is not held up while tiles are read.
void CMosaicPictures::Publish(CMosaicSurvey& survey)
{
    // What to draw again: the changed tiles, and those asked for (their pictures made outside the lock).
    std::vector<Key> wanted[LayerCount];
    {
        std::lock_guard<std::mutex> g(m_lock);
        for (int l = 0; l < LayerCount; ++l)
        {
            wanted[l].assign(m_layers[l].wanted.begin(), m_layers[l].wanted.end());
            // A request that arrives after this point stays in the set for the next call.
            m_layers[l].wanted.clear();
        }
    }
    std::vector<std::shared_ptr<Picture>> made[LayerCount];
    for (int l = Hf; l <= Lf; ++l)
        if (CSideScanMosaic* m = survey.Mosaic(l))
        {
            // A tile both changed and asked for is listed twice and drawn twice; Keep then
            // replaces the first copy with the second.
            std::vector<CSideScanMosaic::Key> keys = m->TakeChanged();
            for (const Key& k : wanted[l])
                keys.push_back({k.x, k.y});
            CSideScanMosaic::Tile scratch;
            for (const auto& k : keys)
                if (const CSideScanMosaic::Tile* t = m->Cells().Read(k, scratch))
                    made[l].push_back(MosaicPicture(*t, m->CellSize()));
        }
    // An inverted range stands for "no sounding seen": the first depth replaces both ends, and
    // shallowest <= deepest below tells whether there was one.
    float shallowest = std::numeric_limits<float>::infinity(), deepest = -shallowest;
    if (CDepthGrid* d = survey.Depth())
    {
        std::vector<CDepthGrid::Key> keys = d->TakeChanged();
        for (const Key& k : wanted[Depth])
            keys.push_back({k.x, k.y});
        CDepthGrid::Tile scratch;
        for (const auto& k : keys)
            if (const CDepthGrid::Tile* t = d->Cells().Read(k, scratch))
            {
                made[Depth].push_back(DepthPicture(*t, d->CellSize()));
                for (const DepthCell& c : t->cells)
                    if (c.count)
                    {
                        shallowest = std::min(shallowest, c.mean);
                        deepest = std::max(deepest, c.mean);
                    }
            }
    }

    Status status;
    if (survey.Frame().IsSet())
    {
        status.zone = survey.Frame().Zone();
        status.north = survey.Frame().North();
    }
    for (int l = Hf; l <= Lf; ++l)
        if (const CSideScanMosaic* m = survey.Mosaic(l))
        {
            status.laid[l] = m->Laid();
            status.refused[l] = m->RefusedTotal();
            if (m->Full())
            {
                status.full = true;
                // One reason is kept: LF overwrites HF, and the depth grid overwrites both.
                status.fullReason = m->FullReason();
            }
        }
    if (const CDepthGrid* d = survey.Depth())
    {
        status.soundings = d->Soundings();
        if (d->Full())
        {
            status.full = true;
            status.fullReason = d->FullReason();
        }
    }

    std::lock_guard<std::mutex> g(m_lock);
    // Tiles redrawn on request count as well, so a painter comparing versions notices that the
    // whole picture it lacked has come. A change of status alone does not raise the version.
    const bool changed = !made[Hf].empty() || !made[Lf].empty() || !made[Depth].empty();
    if (changed)
        ++m_version;
    for (int l = 0; l < LayerCount; ++l)
        for (std::shared_ptr<Picture>& p : made[l])
        {
            p->version = m_version;
            m_layers[l].cellSize = p->cellSize;
            // The overview must be made before Keep, which moves the picture out of p.
            auto overview = MakeOverview(*p);
            overview->version = m_version;
            m_layers[l].overviews[p->key] = std::move(overview);
            Keep(m_layers[l], std::move(p));
        }
    // The range only widens, and is read from the old status before that is replaced: 12 to 30 m
    // followed by a batch of 15 to 34 m gives 12 to 34 m. Until depthKnown is true both ends are
    // infinite, so check it before using them.
    status.depthKnown = m_status.depthKnown || shallowest <= deepest;
    status.shallowest = m_status.depthKnown ? std::min(m_status.shallowest, shallowest) : shallowest;
    status.deepest = m_status.depthKnown ? std::max(m_status.deepest, deepest) : deepest;
    m_status = status;
}

uint64_t CMosaicPictures::Version() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_version;
}

CMosaicPictures::PicturePtr CMosaicPictures::Full(Layer layer, Key key)
{
    std::lock_guard<std::mutex> g(m_lock);
    LayerStore& s = m_layers[layer];
    auto it = s.full.find(key);
    if (it == s.full.end())
    {
        // Only tiles published before are asked for, so keys of empty sea do not pile up in the
        // set.
        if (s.overviews.count(key))
            s.wanted.insert(key);
        return nullptr;
    }
    // Splicing moves the node without invalidating the iterator kept in the map, and spares this
    // tile from the next evictions.
    s.recent.splice(s.recent.begin(), s.recent, it->second.second);
    return it->second.first;
}

CMosaicPictures::PicturePtr CMosaicPictures::Overview(Layer layer, Key key) const
{
    std::lock_guard<std::mutex> g(m_lock);
    const auto& o = m_layers[layer].overviews;
    auto it = o.find(key);
    return it == o.end() ? nullptr : it->second;
}

// Goes through the overviews, since they cover every tile published, whether or not it is still
// kept whole.
std::vector<CMosaicPictures::Key> CMosaicPictures::TilesIn(Layer layer, double minE, double minN, double maxE,
                                                           double maxN) const
{
    std::lock_guard<std::mutex> g(m_lock);
    const LayerStore& s = m_layers[layer];
    std::vector<Key> keys;
    const double tile = s.cellSize * Side;
    // Written as negations so that NaN bounds are turned away too, along with a layer that has no
    // cell size yet.
    if (!(tile > 0.0) || !(minE <= maxE) || !(minN <= maxN))
        return keys;
    // Floor keeps tiles west and south of the origin right: with 100 m tiles, -30 to 100 m gives
    // columns -1 to 1, the last because a touching edge counts. The bounds stay doubles, so a huge
    // rectangle cannot overflow an integer.
    const double x0 = std::floor(minE / tile), x1 = std::floor(maxE / tile);
    const double y0 = std::floor(minN / tile), y1 = std::floor(maxN / tile);
    for (const auto& [k, p] : s.overviews)
        if (k.x >= x0 && k.x <= x1 && k.y >= y0 && k.y <= y1)
            keys.push_back(k);
    return keys;
}

double CMosaicPictures::CellSize(Layer layer) const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_layers[layer].cellSize;
}

CMosaicPictures::Status CMosaicPictures::GetStatus() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_status;
}

size_t CMosaicPictures::FullCount(Layer layer) const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_layers[layer].full.size();
}
