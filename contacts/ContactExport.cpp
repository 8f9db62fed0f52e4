/*
 * Turns a contact list into files for other tools. Export settles the base path, works out each
 * contact's chip file name, and passes the list and those names to Csv and GeoJson, which only
 * build bytes in memory. WriteFile then puts the bytes on disk, and the first failure ends the
 * run. The chip names run parallel to the contacts by index, so both must keep the same order and
 * an absent chip still needs its empty entry.
 */
#include "contacts/ContactExport.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace contactexport
{
namespace
{
// The order must match the fields list in Csv, as nothing but position ties a heading to its
// value. GeoJson uses the same names as property keys.
const char* const Columns[] = {"id",          "name",          "time",           "sonar",    "ping",
                               "side",        "slant_range_m", "ground_range_m", "latitude", "longitude",
                               "heading_deg", "altitude_m",    "note",           "chip"};

// A list shorter than the contacts is allowed: the rest count as having no chip.
QString ChipName(const QStringList& chipNames, size_t i)
{
    return i < size_t(chipNames.size()) ? chipNames.at(qsizetype(i)) : QString();
}

// RFC 4180: a field with a separator, a quote or a line break goes in quotes, its quotes doubled.
QString CsvField(const QString& text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')))
        return text;
    // Inner quotes are doubled before the outer pair goes on, or the outer pair would be doubled
    // too: 5" pipe, old becomes "5"" pipe, old".
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool WriteFile(const QString& path, const QByteArray& bytes, QStringList& written, QString& error)
{
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and only commit puts it in place, so after a failed
    // open or a short write an older file at path stays whole. The path joins written only once
    // committed.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
    {
        written.append(path);
        return true;
    }
    // Both texts go into one arg call, so a %2 inside the path is not taken for a place mark.
    error = QStringLiteral("the file %1 could not be written (%2)").arg(path, file.errorString());
    return false;
}
} // namespace

QByteArray Csv(const std::vector<Contact>& contacts, const QStringList& chipNames)
{
    QStringList header;
    for (const char* column : Columns)
        header.append(QLatin1String(column));
    QString out = header.join(QLatin1Char(',')) + QLatin1Char('\n');
    for (size_t i = 0; i < contacts.size(); ++i)
    {
        const Contact& c = contacts[i];
        // Only the name, the note and the chip name hold free text and need CsvField;
        // QString::number writes a decimal point whatever the locale. Eight decimals of a degree
        // are about 1 mm on the ground.
        const QStringList fields = {QString::number(c.id),
                                    CsvField(c.name),
                                    c.TimeText(),
                                    c.SonarText(),
                                    QString::number(c.ping),
                                    c.SideText(),
                                    QString::number(c.slantRange, 'f', 2),
                                    QString::number(c.groundRange, 'f', 2),
                                    QString::number(c.latitude, 'f', 8),
                                    QString::number(c.longitude, 'f', 8),
                                    QString::number(c.heading, 'f', 1),
                                    QString::number(c.altitude, 'f', 2),
                                    CsvField(c.note),
                                    CsvField(ChipName(chipNames, i))};
        out += fields.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return out.toUtf8();
}

QByteArray GeoJson(const std::vector<Contact>& contacts, const QStringList& chipNames)
{
    QJsonArray features;
    for (size_t i = 0; i < contacts.size(); ++i)
    {
        const Contact& c = contacts[i];
        QJsonObject properties;
        // A double holds every uint32_t exactly, so large ids and ping numbers come through
        // unchanged.
        properties.insert(QStringLiteral("id"), double(c.id));
        properties.insert(QStringLiteral("name"), c.name);
        properties.insert(QStringLiteral("time"), c.TimeText());
        properties.insert(QStringLiteral("sonar"), c.SonarText());
        properties.insert(QStringLiteral("ping"), double(c.ping));
        properties.insert(QStringLiteral("side"), c.SideText());
        properties.insert(QStringLiteral("slant_range_m"), c.slantRange);
        properties.insert(QStringLiteral("ground_range_m"), c.groundRange);
        properties.insert(QStringLiteral("latitude"), c.latitude);
        properties.insert(QStringLiteral("longitude"), c.longitude);
        properties.insert(QStringLiteral("heading_deg"), c.heading);
        properties.insert(QStringLiteral("altitude_m"), c.altitude);
        properties.insert(QStringLiteral("note"), c.note);
        properties.insert(QStringLiteral("chip"), ChipName(chipNames, i));

        QJsonObject geometry;
        geometry.insert(QStringLiteral("type"), QStringLiteral("Point"));
        // GeoJSON puts longitude first, the reverse of the CSV columns.
        geometry.insert(QStringLiteral("coordinates"), QJsonArray{c.longitude, c.latitude});
        QJsonObject feature;
        feature.insert(QStringLiteral("type"), QStringLiteral("Feature"));
        feature.insert(QStringLiteral("geometry"), geometry);
        feature.insert(QStringLiteral("properties"), properties);
        features.append(feature);
    }
    QJsonObject root;
    root.insert(QStringLiteral("type"), QStringLiteral("FeatureCollection"));
    root.insert(QStringLiteral("features"), features);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// Built from the id, not the name, so renaming a contact does not change its chip's file name:
// base "survey" and id 7 give "survey-contact-7.png".
QString ChipPath(const QString& basePath, const Contact& contact)
{
    return basePath + QStringLiteral("-contact-%1.png").arg(contact.id);
}

bool Export(const std::vector<Contact>& contacts, const QString& csvPath, QStringList& written,
            QString& error)
{
    written.clear();
    error.clear();
    QString base = csvPath;
    // "a.CSV" gives base "a" and so "a.csv", while "a.txt" stays whole and gives "a.txt.csv".
    if (base.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        base.chop(4);
    // Catches a bare ".csv" and a path ending in a slash, which would leave files with no stem.
    if (base.isEmpty() || QFileInfo(base).fileName().isEmpty())
    {
        error = QStringLiteral("no file name was given");
        return false;
    }
    // Names without their folder, so the exported set can be moved together.
    QStringList chipNames;
    for (const Contact& c : contacts)
        chipNames.append(c.chip.isEmpty() ? QString() : QFileInfo(ChipPath(base, c)).fileName());

    // The CSV goes first, so it heads written. Files already committed stay on disk when a later
    // one fails.
    if (!WriteFile(base + QStringLiteral(".csv"), Csv(contacts, chipNames), written, error) ||
        !WriteFile(base + QStringLiteral(".geojson"), GeoJson(contacts, chipNames), written, error))
        return false;
    for (const Contact& c : contacts)
        if (!c.chip.isEmpty() && !WriteFile(ChipPath(base, c), c.chip, written, error))
            return false;
    return true;
}
} // namespace contactexport
