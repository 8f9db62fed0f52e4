#pragma once

#include "contacts/ContactBook.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

// The contact list as files other tools read: CSV (one header line, one line a contact, RFC 4180
// quoting) and GeoJSON (a FeatureCollection of points, WGS 84 longitude and latitude in degrees), and
// each contact's chip of the waterfall as PNG beside them.
namespace contactexport
{
// chipNames[i]: the file name contact i's chip is written under (empty or missing: no chip).
QByteArray Csv(const std::vector<Contact>& contacts, const QStringList& chipNames);
QByteArray GeoJson(const std::vector<Contact>& contacts, const QStringList& chipNames);

// The chip file of a contact beside an export at basePath (the path without its suffix):
// "<base>-contact-<id>.png".
QString ChipPath(const QString& basePath, const Contact& contact);

// Writes <base>.csv, <base>.geojson and the chips, base being csvPath without its ".csv" (or the path
// as given when it has another suffix). False and why in error when a file could not be written; the
// files written are listed in written.
bool Export(const std::vector<Contact>& contacts, const QString& csvPath, QStringList& written,
            QString& error);
} // namespace contactexport
