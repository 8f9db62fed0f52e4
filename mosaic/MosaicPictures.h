#pragma once

#include "map/TileGrid.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class CMosaicSurvey;

// The finished pictures of a survey's tiles, from the worker that fills them to whoever draws them: each
// changed tile as a picture of all its cells (the most recent of them, up to a budget) and as an
// overview of one cell in eight each way (all of them: 1/64 of the cells). A drawing that needs a tile
// no longer kept whole asks for it, and the worker hands it over at its next batch. Published pictures
// never change: a newer one replaces them. Publish on the worker's thread, the rest on any other.
class CMosaicPictures
{
public:
    enum Layer
    {
        Hf = 0,
        Lf = 1,
        Depth = 2,
        LayerCount = 3
    };
    using Key = CTileGrid<uint8_t>::Key;
    static constexpr int Side = CTileGrid<uint8_t>::Side;
    static constexpr int OverviewStep = 8;
    static constexpr int OverviewSide = Side / OverviewStep;
    static constexpr size_t DefaultFullTiles = 96;

    struct Picture
    {
        Key key;
        int side = Side;             // Side, or OverviewSide
        double cellSize = 0.0;       // m, of the picture's cells
        uint64_t version = 0;        // the publication that made it
        std::vector<uint8_t> values; // side x side, row 0 the southern; 0 where nothing fell
        std::vector<float> depths;   // the depth grid's: m, NaN where no sounding fell
    };
    using PicturePtr = std::shared_ptr<const Picture>;

    // What the survey says of itself, for the operator.
    struct Status
    {
        uint64_t laid[2] = {0, 0}, refused[2] = {0, 0}; // side-scan pings, HF and LF
        uint64_t soundings = 0;
        bool full = false;
        std::string fullReason;
        bool depthKnown = false;
        float shallowest = 0.0f, deepest = 0.0f;
        int zone = 0; // of the survey's frame, 0 before it is chosen
        bool north = true;
    };

    explicit CMosaicPictures(size_t fullTilesPerLayer = DefaultFullTiles);

    // Worker: what changed in the survey since the last call, and what was asked for.
    void Publish(CMosaicSurvey& survey);

    // Grows with every publication that changed a picture.
    uint64_t Version() const;
    // The whole picture of a tile, or null (then asked for).
    PicturePtr Full(Layer layer, Key key);
    PicturePtr Overview(Layer layer, Key key) const;
    // The tiles with a picture that overlap a rectangle of the frame.
    std::vector<Key> TilesIn(Layer layer, double minE, double minN, double maxE, double maxN) const;
    // The cell size of a layer's full pictures (0 before the first).
    double CellSize(Layer layer) const;
    Status GetStatus() const;
    size_t FullCount(Layer layer) const;

private:
    struct KeyLess
    {
        bool operator()(const Key& a, const Key& b) const { return a.x != b.x ? a.x < b.x : a.y < b.y; }
    };
    struct LayerStore
    {
        double cellSize = 0.0;
        std::map<Key, PicturePtr, KeyLess> overviews;
        std::map<Key, std::pair<PicturePtr, std::list<Key>::iterator>, KeyLess> full;
        std::list<Key> recent; // most recently published or asked for first
        std::set<Key, KeyLess> wanted;
    };

    void Keep(LayerStore& store, PicturePtr picture);

    size_t m_fullTiles;
    mutable std::mutex m_lock;
    LayerStore m_layers[LayerCount];
    uint64_t m_version = 0;
    Status m_status;
};
