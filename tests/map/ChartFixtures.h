// Small charts made with GDAL itself, for the map's tests.
#pragma once

#include "map/GdalSupport.h"

#include <QFile>
#include <QString>
#include <cstdint>
#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>
#include <string>
#include <vector>

namespace chartfixtures
{
// A CRS from "EPSG:n", WKT or empty (none), longitude first.
inline bool SrsOf(const std::string& crs, OGRSpatialReference& srs)
{
    srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return !crs.empty() && srs.SetFromUserInput(crs.c_str()) == OGRERR_NONE;
}

// An RGB GeoTIFF of width x height pixels from (west, north) at pixel size; pixel (x, y) is colour(x, y)
// as 0xRRGGBB.
template <class Colour>
bool GeoTiff(const QString& path, const std::string& crs, double west, double north, double pixel, int width,
             int height, Colour colour, char** options = nullptr)
{
    gdalsupport::Init();
    GDALDriver* drv = GetGDALDriverManager()->GetDriverByName("GTiff");
    GDALDataset* ds = drv->Create(QFile::encodeName(path).constData(), width, height, 3, GDT_Byte, options);
    if (!ds)
        return false;
    double gt[6] = {west, pixel, 0, north, 0, -pixel};
    ds->SetGeoTransform(gt);
    OGRSpatialReference srs;
    if (SrsOf(crs, srs))
        ds->SetSpatialRef(&srs);
    std::vector<uint8_t> row(static_cast<size_t>(width));
    bool ok = true;
    for (int b = 0; b < 3 && ok; ++b)
        for (int y = 0; y < height && ok; ++y)
        {
            for (int x = 0; x < width; ++x)
                row[size_t(x)] = uint8_t(colour(x, y) >> (16 - 8 * b));
            ok = ds->GetRasterBand(b + 1)->RasterIO(GF_Write, 0, y, width, 1, row.data(), width, 1, GDT_Byte,
                                                    0, 0, nullptr) == CE_None;
        }
    GDALClose(ds);
    return ok;
}

// A vector file through driver ("GeoJSON", "ESRI Shapefile", "GPKG") with one layer of polygons, each a
// ring of (x, y) in crs (empty: no CRS at all).
inline bool Polygons(const QString& path, const char* driver, const std::string& crs,
                     const std::vector<std::vector<std::pair<double, double>>>& rings)
{
    gdalsupport::Init();
    GDALDriver* drv = GetGDALDriverManager()->GetDriverByName(driver);
    QFile::remove(path);
    GDALDataset* ds = drv->Create(QFile::encodeName(path).constData(), 0, 0, 0, GDT_Unknown, nullptr);
    if (!ds)
        return false;
    OGRSpatialReference srs;
    const bool hasSrs = SrsOf(crs, srs);
    OGRLayer* layer = ds->CreateLayer("chart", hasSrs ? &srs : nullptr, wkbPolygon, nullptr);
    bool ok = layer != nullptr;
    for (const auto& points : rings)
    {
        if (!ok)
            break;
        OGRLinearRing ring;
        for (const auto& [x, y] : points)
            ring.addPoint(x, y);
        ring.closeRings();
        OGRPolygon polygon;
        polygon.addRing(&ring);
        OGRFeature f(layer->GetLayerDefn());
        f.SetGeometry(&polygon);
        ok = layer->CreateFeature(&f) == OGRERR_NONE;
    }
    GDALClose(ds);
    return ok;
}

// n points in a GeoPackage, in one transaction.
inline bool Points(const QString& path, int n, double lon0, double lat0)
{
    gdalsupport::Init();
    QFile::remove(path);
    GDALDataset* ds = GetGDALDriverManager()->GetDriverByName("GPKG")->Create(
        QFile::encodeName(path).constData(), 0, 0, 0, GDT_Unknown, nullptr);
    if (!ds)
        return false;
    OGRSpatialReference srs;
    SrsOf("EPSG:4326", srs);
    OGRLayer* layer = ds->CreateLayer("points", &srs, wkbPoint, nullptr);
    bool ok = layer && layer->StartTransaction() == OGRERR_NONE;
    for (int k = 0; k < n && ok; ++k)
    {
        OGRFeature f(layer->GetLayerDefn());
        OGRPoint p(lon0 + (k % 1000) * 1e-5, lat0 + (k / 1000) * 1e-5);
        f.SetGeometry(&p);
        ok = layer->CreateFeature(&f) == OGRERR_NONE;
    }
    ok = ok && layer->CommitTransaction() == OGRERR_NONE;
    GDALClose(ds);
    return ok;
}
} // namespace chartfixtures
