#pragma once

#include <QString>

class CSurveyFrame;
class CSurveyMap;
class CSurveyTrack;

// The map's layers as GeoJSON (longitude, latitude on WGS 84), written through OGR to a temporary file
// beside the path and moved over it whole. False, with why in error, when nothing could be written
// (the file at path is then as it was).
namespace mapexport
{
// One LineString a segment of the track, with its fixes' times ("times": ISO 8601 UTC, one a vertex)
// and its first and last ("start", "end").
bool WriteTrack(const CSurveyMap& map, const QString& path, QString& error);
// The same of a copy of the track, on any thread (the frame a copy of its own there).
bool WriteTrack(const CSurveyTrack& track, const CSurveyFrame& frame, const QString& path, QString& error);

// The outline of the seabed each sonar has seen: polygons (holes for gaps) with "sonar" "HF" or "LF",
// traced over the coverage's cells.
bool WriteCoverage(const CSurveyMap& map, const QString& path, QString& error);

// The time a track's fix carries, as the export writes it.
QString TimeText(double seconds);
} // namespace mapexport
