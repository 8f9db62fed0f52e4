/*
 * Checks contact export end to end by writing real files and reading them back. Contacts()
 * supplies four records chosen for awkward text, signs and roundings, and Export turns them into a
 * CSV list, a GeoJSON list and one image file for each contact that has image bytes. The CSV goes
 * through an independent reader, ReadCsv, and the GeoJSON through Qt's parser, so both lists are
 * compared with the source records and with each other. The fixture gives each test its own
 * emptied folder, on which the checks of exact file sets depend. The remaining tests cover how the
 * base name is formed, an empty list and failed writes.
 */
#include "contacts/ContactExport.h"

#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <gtest/gtest.h>

namespace
{
// Serves as the expected column order of the CSV and as the expected set of property keys in
// GeoJSON, so a new column must appear in both outputs. Names are unique, which lets a cell be
// found by its name.
const QStringList Header = {"id",          "name",          "time",           "sonar",    "ping",
                            "side",        "slant_range_m", "ground_range_m", "latitude", "longitude",
                            "heading_deg", "altitude_m",    "note",           "chip"};

// An RFC 4180 reader: fields in quotes may hold separators, line breaks and doubled quotes; a record
// ends at CRLF or LF outside quotes. False for a quote in the wrong place.
bool ReadCsv(const QString& text, std::vector<QStringList>& records)
{
    records.clear();
    QStringList record;
    QString field;
    // quoted means the reader is inside quotes now; wasQuoted stays set after the closing quote
    // until the field ends, so that stray text such as "ab"c is refused.
    bool quoted = false, wasQuoted = false;
    for (qsizetype i = 0; i < text.size(); ++i)
    {
        const QChar ch = text[i];
        if (quoted)
        {
            // Inside quotes only a quote is special. For "The ""big"" one" the first quote of each
            // pair sees another behind it, so one is kept and both are consumed; a lone quote
            // closes the field.
            if (ch != '"')
                field += ch;
            else if (i + 1 < text.size() && text[i + 1] == '"')
                field += text[++i];
            else
                quoted = false;
            continue;
        }
        if (ch == '"')
        {
            // A quote may only open a field, so ab"c is refused.
            if (!field.isEmpty() || wasQuoted)
                return false;
            quoted = wasQuoted = true;
        }
        else if (ch == ',')
        {
            record.append(field);
            field.clear();
            wasQuoted = false;
        }
        else if (ch == '\n' || (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
        {
            // Steps over the CR so that CRLF ends one record, not two.
            if (ch == '\r')
                ++i;
            record.append(field);
            records.push_back(record);
            record.clear();
            field.clear();
            wasQuoted = false;
        }
        else if (wasQuoted || ch == '\r')
            return false; // after a closing quote, or a bare CR: no field of RFC 4180
        else
            field += ch;
    }
    // The text ran out before the closing quote.
    if (quoted)
        return false;
    // Keeps a last record that has no line break. Text ending in a line break leaves both empty,
    // so no extra record is added, while a final "a," still yields two fields.
    if (!field.isEmpty() || !record.isEmpty())
    {
        record.append(field);
        records.push_back(record);
    }
    return true;
}

QByteArray ReadFile(const QString& path)
{
    // A file that can't be opened reads as empty, so comparing it with non-empty expected bytes
    // fails the test.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds the PNG signature followed by a pattern, not a decodable image. Since 13 is odd, 256
// steps pass through every byte value, including NUL, CR and LF, so a write that altered line ends
// would show. The seed makes the chips differ.
QByteArray Chip(int size, int seed)
{
    QByteArray b("\x89PNG\r\n\x1a\n", 8);
    for (int i = 0; b.size() < size; ++i)
        b.append(char((i * 13 + seed) & 0xFF));
    return b;
}

std::vector<Contact> Contacts()
{
    // The loop below runs over this size, so it must match the number of rows.
    std::vector<Contact> list(4);
    // The ids have gaps, so using a list index in place of an id would be noticed. The texts hold
    // commas, quotes, LF, CRLF, a lone CR and non-ASCII letters, and a chip size of 0 means no
    // image.
    const struct
    {
        uint32_t id;
        const char* name;
        const char* note;
        int sonar, side;
        double lat, lon, heading;
        int chip;
    } rows[] = {
        {3, "Wreck, north", "", 0, 1, 50.123456789, -4.000000012, 359.96, 500},
        {7, "The \"big\" one", "two\nlines\r\nand a, comma", 1, -1, -33.9, 18.4, 0.0, 0},
        {8, "\u00c9pave \u00f8 \u6c34", "\"", 0, -1, 0.00000001, 179.99999999, 180.25, 2000},
        {12, "plain", "carriage\rreturn", 1, 1, -89.5, -180.0, 90.0, 0},
    };
    for (size_t i = 0; i < list.size(); ++i)
    {
        Contact& c = list[i];
        c.id = rows[i].id;
        c.name = QString::fromUtf8(rows[i].name);
        c.note = QString::fromUtf8(rows[i].note);
        // 100.5 seconds past midnight UTC is 00:01:40.500, and each further contact adds one
        // second, up to 43.500.
        c.time = 1775779200.0 + 100.5 + double(i);
        c.sonar = rows[i].sonar;
        c.ping = 1000 + uint32_t(i);
        c.side = rows[i].side;
        c.sample = 400 + uint32_t(i);
        // Thirds, sevenths and ninths don't end in decimal, so the rounded CSV cells can be told
        // from the full values in GeoJSON.
        c.slantRange = 20.0 + double(i) / 3.0;
        c.groundRange = 16.0 + double(i) / 7.0;
        c.latitude = rows[i].lat;
        c.longitude = rows[i].lon;
        c.heading = rows[i].heading;
        c.altitude = 12.0 + double(i) / 9.0;
        if (rows[i].chip)
            c.chip = Chip(rows[i].chip, int(i));
    }
    return list;
}

class ContactExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The trailing slash matters: the tests append file names directly.
        m_folder = testenv::Folder() + info->test_suite_name() + "-" + info->name() + "/";
        // Clears what an earlier run left, since no teardown removes the files and leftovers would
        // upset the file count.
        QDir(m_folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(m_folder));
    }
    QString m_folder;
};

TEST_F(ContactExportTest, CsvAndGeoJsonCarryTheSameContacts)
{
    const std::vector<Contact> contacts = Contacts();
    QStringList written;
    QString error;
    // The upper-case suffix must still be recognised and come out as .csv in lower case.
    ASSERT_TRUE(contactexport::Export(contacts, m_folder + "survey.CSV", written, error))
        << error.toStdString();
    const QString base = m_folder + "survey";
    const QStringList expected = {base + ".csv", base + ".geojson", base + "-contact-3.png",
                                  base + "-contact-8.png"};
    // The order counts too: CSV, GeoJSON, then chips in contact order.
    EXPECT_EQ(written, expected);
    EXPECT_EQ(QDir(m_folder).entryList(QDir::Files).size(), 4);

    // The chips beside the lists, under their contact's id.
    EXPECT_EQ(contactexport::ChipPath(base, contacts[0]), base + "-contact-3.png");
    EXPECT_EQ(ReadFile(base + "-contact-3.png"), contacts[0].chip);
    EXPECT_EQ(ReadFile(base + "-contact-8.png"), contacts[2].chip);

    const QByteArray csvBytes = ReadFile(base + ".csv");
    // Checked on the raw bytes because ReadCsv accepts CRLF as well as LF.
    ASSERT_TRUE(csvBytes.startsWith(Header.join(',').toLatin1() + "\n")) << "the header, one LF";
    ASSERT_TRUE(csvBytes.endsWith("\n"));
    std::vector<QStringList> rows;
    ASSERT_TRUE(ReadCsv(QString::fromUtf8(csvBytes), rows));
    // Stops here on a mismatch, as the loop below indexes rows by contact, one past the header.
    ASSERT_EQ(rows.size(), contacts.size() + 1);
    EXPECT_EQ(rows[0], Header);

    const QJsonDocument doc = QJsonDocument::fromJson(ReadFile(base + ".geojson"));
    ASSERT_TRUE(doc.isObject());
    EXPECT_EQ(doc.object().value("type").toString(), "FeatureCollection");
    const QJsonArray features = doc.object().value("features").toArray();
    ASSERT_EQ(size_t(features.size()), contacts.size());

    const QStringList chips = {"survey-contact-3.png", "", "survey-contact-8.png", ""};
    for (size_t i = 0; i < contacts.size(); ++i)
    {
        SCOPED_TRACE(i);
        const Contact& c = contacts[i];
        const QStringList& row = rows[i + 1];
        ASSERT_EQ(row.size(), Header.size());
        const auto column = [&](const char* name) { return row.at(Header.indexOf(QLatin1String(name))); };
        EXPECT_EQ(column("id").toUInt(), c.id);
        EXPECT_EQ(column("name"), c.name);
        EXPECT_EQ(column("note"), c.note);
        EXPECT_EQ(column("time"), QString("2026-04-10T00:01:4%1.500Z").arg(i));
        EXPECT_EQ(column("sonar"), c.sonar ? "LF" : "HF");
        EXPECT_EQ(column("side"), c.side < 0 ? "port" : "starboard");
        EXPECT_EQ(column("ping").toUInt(), c.ping);
        // Half of the eighth decimal: 50.123456789 may be written as 50.12345679, which is 1e-9
        // off.
        EXPECT_NEAR(column("latitude").toDouble(), c.latitude, 5e-9);
        EXPECT_NEAR(column("longitude").toDouble(), c.longitude, 5e-9);
        EXPECT_NEAR(column("slant_range_m").toDouble(), c.slantRange, 0.00501);
        EXPECT_NEAR(column("ground_range_m").toDouble(), c.groundRange, 0.00501);
        // 359.96 has to appear as 360.0; wrapping it to 0.0 would fail.
        EXPECT_NEAR(column("heading_deg").toDouble(), c.heading, 0.0501); // half the last decimal, and a hair
        EXPECT_NEAR(column("altitude_m").toDouble(), c.altitude, 0.00501);
        EXPECT_EQ(column("chip"), chips[i]);

        const QJsonObject f = features.at(qsizetype(i)).toObject();
        EXPECT_EQ(f.value("type").toString(), "Feature");
        const QJsonObject geometry = f.value("geometry").toObject();
        EXPECT_EQ(geometry.value("type").toString(), "Point");
        const QJsonArray point = geometry.value("coordinates").toArray();
        ASSERT_EQ(point.size(), 2);
        // Compared exactly, unlike the CSV cells: the JSON number must read back as the same
        // double, so -4.000000012 may not be rounded.
        EXPECT_EQ(point.at(0).toDouble(), c.longitude) << "longitude first";
        EXPECT_EQ(point.at(1).toDouble(), c.latitude);
        EXPECT_NEAR(point.at(0).toDouble(), column("longitude").toDouble(), 1e-8);
        EXPECT_NEAR(point.at(1).toDouble(), column("latitude").toDouble(), 1e-8);
        const QJsonObject p = f.value("properties").toObject();
        // An equal count plus the presence of each name below means there are no extra keys.
        EXPECT_EQ(p.keys().size(), Header.size());
        for (const QString& key : Header)
            EXPECT_TRUE(p.contains(key)) << key.toStdString();
        EXPECT_EQ(p.value("id").toDouble(), double(c.id));
        EXPECT_EQ(p.value("name").toString(), c.name);
        EXPECT_EQ(p.value("note").toString(), c.note);
        EXPECT_EQ(p.value("time").toString(), column("time"));
        EXPECT_EQ(p.value("sonar").toString(), column("sonar"));
        EXPECT_EQ(p.value("side").toString(), column("side"));
        EXPECT_EQ(p.value("ping").toDouble(), double(c.ping));
        EXPECT_EQ(p.value("slant_range_m").toDouble(), c.slantRange);
        EXPECT_EQ(p.value("heading_deg").toDouble(), c.heading);
        // A null value would read as an empty string too; the loop over Header has already
        // required the key itself.
        EXPECT_EQ(p.value("chip").toString(), chips[i]);
    }
}

TEST_F(ContactExportTest, TheBaseIsThePathWithoutItsCsvSuffix)
{
    const std::vector<Contact> contacts = Contacts();
    QStringList written;
    QString error;
    ASSERT_TRUE(contactexport::Export(contacts, m_folder + "list.txt", written, error));
    // Only a csv suffix is dropped, so .txt stays part of the base name.
    EXPECT_EQ(written.value(0), m_folder + "list.txt.csv");
    EXPECT_EQ(written.value(1), m_folder + "list.txt.geojson");
    EXPECT_EQ(written.value(2), m_folder + "list.txt-contact-3.png");

    // No contacts: a header and an empty collection.
    ASSERT_TRUE(contactexport::Export({}, m_folder + "none.csv", written, error));
    // The list still held the paths of the previous export, so equality also shows that Export
    // replaces it.
    EXPECT_EQ(written, QStringList({m_folder + "none.csv", m_folder + "none.geojson"}));
    EXPECT_EQ(ReadFile(m_folder + "none.csv"), Header.join(',').toLatin1() + "\n");
    const QJsonObject empty = QJsonDocument::fromJson(ReadFile(m_folder + "none.geojson")).object();
    EXPECT_EQ(empty.value("type").toString(), "FeatureCollection");
    // Needed before the emptiness check, because toArray() gives an empty array for a missing
    // value as well.
    EXPECT_TRUE(empty.value("features").isArray());
    EXPECT_TRUE(empty.value("features").toArray().isEmpty());

    // Taking off the suffix leaves just the folder and its slash, which must be refused.
    EXPECT_FALSE(contactexport::Export(contacts, m_folder + ".csv", written, error)) << "no name";
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(ContactExportTest, AFileThatCannotBeWrittenIsNamed)
{
    const std::vector<Contact> contacts = Contacts();
    // The folder is a regular file: nothing can be written under it, whoever runs the test.
    const QString blocker = m_folder + "blocker";
    {
        // The inner scope closes the file before the export tries to use its path as a folder.
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Starts non-empty to prove that a failed export clears the list instead of leaving old paths
    // in it.
    QStringList written{"stale"};
    QString error;
    EXPECT_FALSE(contactexport::Export(contacts, blocker + "/survey.csv", written, error));
    EXPECT_TRUE(error.contains(blocker + "/survey.csv")) << error.toStdString();
    EXPECT_TRUE(written.isEmpty());

    // A chip's name taken by a folder: the lists are written, the chip is not, and it is named.
    ASSERT_TRUE(QDir().mkpath(m_folder + "survey-contact-8.png"));
    EXPECT_FALSE(contactexport::Export(contacts, m_folder + "survey.csv", written, error));
    EXPECT_TRUE(error.contains(m_folder + "survey-contact-8.png")) << error.toStdString();
    // A failure part way still reports what did reach the disk: contact 3 comes before contact 8,
    // so its chip is listed.
    EXPECT_EQ(written, QStringList({m_folder + "survey.csv", m_folder + "survey.geojson",
                                    m_folder + "survey-contact-3.png"}));
}
} // namespace
