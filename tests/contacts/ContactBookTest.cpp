/*
 * Drives the contact book through real files in a folder per test: a mark is placed from the
 * navigation track, added to the list and written out, and a second book on the same path plays
 * the part of a restart. Parse is also fed damaged JSON directly, one fault at a time. The rest
 * covers what happens when a file cannot be read, moved or written: the list goes on working in
 * memory, the operator is told once, and existing bytes are not overwritten. A track, a scripted
 * message box and a count of Changed signals are shared by the books of a test.
 */
#include "contacts/ContactBook.h"

#include "contacts/NavigationTrack.h"
#include "platform/MessageBoxService.h"
#include "settings/DryEndConfig.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"
#include "tests/contacts/NavFixes.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <numbers>

using contactgeo::Refusal;

namespace
{
using namespace navfixes;

// The two channels differ in length and spacing, so that a side taken for the other shows.
SonarPing Ping(double t, uint32_t number)
{
    // The millimetres follow from sound at 1500 m/s travelling out and back: 60000 ns x 1500 / 2
    // is 0.045 m and 40000 ns gives 0.030 m. Valid samples are 0 to 499 to port and 0 to 999 to
    // starboard.
    SonarPing p;
    p.time = TimeOfDay(t);
    p.number = number;
    p.portSamples = 500;
    p.starboardSamples = 1000;
    p.portIntervalNs = 60000;      // 45 mm a sample
    p.starboardIntervalNs = 40000; // 30 mm a sample
    return p;
}

// Side 1 is starboard and -1 is port; sample counts outward from the middle. By default the mark
// is on sonar 0 and carries no picture.
ContactMark MarkOn(const SonarPing& ping, int side, uint32_t sample, int sonar = 0, QByteArray chip = {})
{
    ContactMark m;
    m.sonar = sonar;
    m.ping = ping;
    m.side = side;
    m.sample = sample;
    m.chip = std::move(chip);
    return m;
}

// Bytes that begin as a PNG does and then take every value.
QByteArray Chip(int size, int seed)
{
    // The length is given, and the loop adds bytes until size is reached. As 31 is odd, 256 steps
    // in a row go through all 256 values, zero bytes included, so a chip of that length or more
    // tests the base64 text fully. The seed shifts the start, which tells one contact's chip from
    // another's.
    QByteArray b("\x89PNG\r\n\x1a\n", 8);
    for (int i = 0; b.size() < size; ++i)
        b.append(char((i * 31 + seed * 7) & 0xFF));
    return b;
}

// A file that cannot be opened reads as empty, so tests that must tell a missing file from an
// empty one ask QFileInfo::exists.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces whatever the file held. Empty bytes count as success and leave an empty file behind.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A contact with every field set, for files made by hand.
Contact Sample(uint32_t id)
{
    // The values have to agree with each other or Parse would refuse them: 18.0225 m is the middle
    // of port sample 400, 400.5 x 0.045, and the ground range is shorter than that. The chip
    // depends on the id, so two contacts that were swapped would show.
    Contact c;
    c.id = id;
    c.name = QStringLiteral("Contact %1").arg(id);
    c.note = QStringLiteral("seen twice");
    c.time = Day + 100.5;
    c.sonar = 1;
    c.ping = 77;
    c.side = -1;
    c.sample = 400;
    c.slantRange = 18.0225;
    c.groundRange = 13.4;
    c.latitude = 50.0001;
    c.longitude = -4.0002;
    c.heading = 35.0;
    c.altitude = 12.0;
    c.chip = Chip(40, int(id));
    return c;
}

void ExpectSameContact(const Contact& a, const Contact& b)
{
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.note, b.note);
    // Rounding to the millisecond moves a time by up to 0.0005 s. The extra 1e-6 covers the
    // spacing of doubles at this size, which is below half a microsecond.
    EXPECT_NEAR(a.time, b.time, 0.0005 + 1e-6); // kept to the millisecond (and the double nearest it)
    EXPECT_EQ(a.sonar, b.sonar);
    EXPECT_EQ(a.ping, b.ping);
    EXPECT_EQ(a.side, b.side);
    EXPECT_EQ(a.sample, b.sample);
    // The measured values are compared exactly, so the JSON text must carry enough digits to give
    // back the same double.
    EXPECT_EQ(a.slantRange, b.slantRange);
    EXPECT_EQ(a.groundRange, b.groundRange);
    EXPECT_EQ(a.latitude, b.latitude);
    EXPECT_EQ(a.longitude, b.longitude);
    EXPECT_EQ(a.heading, b.heading);
    EXPECT_EQ(a.altitude, b.altitude);
    EXPECT_EQ(a.chip, b.chip);
}

// Each test has a folder of its own; the track has two fixes around t = 100.5 s.
class ContactBookTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The folder is named after the suite and the test, so tests do not meet in one file. A
        // slash in a test name would make a subfolder and is replaced.
        m_folder =
            testenv::Folder() + info->test_suite_name() + "-" + QString(info->name()).replace('/', '-') + "/";
        // Files left by an earlier run would be loaded as contacts or counted in the folder, so
        // the test starts from nothing.
        QDir(m_folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(m_folder));
        m_path = m_folder + "MarlContacts.json";
        // Halfway between these fixes, at 100.5 s, the heading is 35 degrees and the altitude 12
        // m, which are the numbers the tests below expect.
        m_track.AddFix(Nav(100, 50.0, -4.0, 30.0, 10.0));
        m_track.AddFix(Nav(101, 50.0, -4.0, 40.0, 14.0));
    }

    // Creates a book without loading it; a test calls Load itself when it wants the file read. The
    // count of changes lives in the fixture and runs on across books, so a test sets it to 0
    // before it counts.
    std::unique_ptr<CContactBook> Book(const QString& path)
    {
        auto book = std::make_unique<CContactBook>(m_track, m_boxes, path);
        QObject::connect(book.get(), &CContactBook::Changed, [this] { ++m_changes; });
        return book;
    }
    std::unique_ptr<CContactBook> Book() { return Book(m_path); }

    // The list the file at path holds now.
    std::vector<Contact> FileContacts(const QString& path, uint32_t* nextId = nullptr)
    {
        // Reads with the book's own Parse, so a file it would refuse fails the test here and comes
        // back as an empty list. nextId may be left out.
        std::vector<Contact> list;
        uint32_t next = 0;
        QString error;
        bool later = false;
        EXPECT_TRUE(CContactBook::Parse(ReadFile(path), list, next, error, later)) << error.toStdString();
        if (nextId)
            *nextId = next;
        return list;
    }

    QString m_folder, m_path;
    CNavigationTrack m_track;
    CScriptedMessageBox m_boxes;
    int m_changes = 0;
};

TEST_F(ContactBookTest, MarkPlacesTheEchoFromTheTrackAtThePingsTime)
{
    auto book = Book();
    ASSERT_TRUE(book->Load()) << "no file yet is an empty list";
    // Only what Mark emits is to be counted, not anything from the load.
    m_changes = 0;
    const QByteArray chip = Chip(300, 1);

    uint32_t id = 0;
    ASSERT_EQ(book->Mark(MarkOn(Ping(100.5, 4242), 1, 800, 1, chip), &id), Refusal::None);
    EXPECT_EQ(id, 1u);
    ASSERT_EQ(book->Contacts().size(), 1u);
    const Contact& c = book->Contacts()[0];
    EXPECT_EQ(c.id, 1u);
    EXPECT_EQ(c.name, "Contact 1");
    EXPECT_TRUE(c.note.isEmpty());
    EXPECT_DOUBLE_EQ(c.time, Day + 100.5);
    EXPECT_EQ(c.sonar, 1);
    EXPECT_EQ(c.ping, 4242u);
    EXPECT_EQ(c.side, 1);
    EXPECT_EQ(c.sample, 800u);
    // The starboard channel's spacing; the pose halfway between the fixes.
    EXPECT_NEAR(c.slantRange, 800.5 * 0.03, 1e-9);
    EXPECT_NEAR(c.altitude, 12.0, 1e-9);
    // The slant range is the long side of a right triangle with the altitude: 24.015 m and 12 m
    // give about 20.80 m along the bottom.
    EXPECT_NEAR(c.groundRange, std::sqrt(c.slantRange * c.slantRange - 144.0), 1e-9);
    EXPECT_NEAR(c.heading, 35.0, 1e-5);
    contactgeo::Place place;
    // The expected place comes from the same geometry function, so this checks which pose, side
    // and range the book hands to it, not the geometry itself.
    ASSERT_EQ(contactgeo::Locate({Rad(50.0), Rad(-4.0), Rad(35.0), 12.0}, 1, c.slantRange, place),
              Refusal::None);
    EXPECT_NEAR(c.latitude, place.latitude, 1e-9);
    EXPECT_NEAR(c.longitude, place.longitude, 1e-9);
    EXPECT_EQ(c.chip, chip);
    // One mark gives one signal.
    EXPECT_EQ(m_changes, 1);
    EXPECT_TRUE(book->Saved());
    EXPECT_TRUE(m_boxes.shown.empty());

    // The file already holds it.
    const std::vector<Contact> stored = FileContacts(m_path);
    ASSERT_EQ(stored.size(), 1u);
    ExpectSameContact(stored[0], c);

    // Port: its own spacing, the place to the left of the heading.
    ASSERT_EQ(book->Mark(MarkOn(Ping(100.5, 4242), -1, 400), &id), Refusal::None);
    EXPECT_EQ(id, 2u);
    // Looked up by id rather than through c, because adding a contact may move the list's
    // elements.
    const Contact* port = book->Find(2);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->name, "Contact 2");
    EXPECT_EQ(port->sonar, 0);
    // Port sample 400 is measured to its middle with the port spacing: 400.5 x 0.045 is 18.0225 m.
    EXPECT_NEAR(port->slantRange, 400.5 * 0.045, 1e-9);
    ASSERT_EQ(contactgeo::Locate({Rad(50.0), Rad(-4.0), Rad(35.0), 12.0}, -1, port->slantRange, place),
              Refusal::None);
    EXPECT_NEAR(port->latitude, place.latitude, 1e-9);
    EXPECT_NEAR(port->longitude, place.longitude, 1e-9);
    EXPECT_TRUE(port->chip.isEmpty());
    EXPECT_EQ(FileContacts(m_path).size(), 2u);
}

TEST_F(ContactBookTest, RefusedClicksLeaveTheListAndTheFileAlone)
{
    struct Case
    {
        const char* what;
        ContactMark mark;
        Refusal refusal;
    };
    // Starts from a ping that would be accepted and breaks one thing in it, so the refusal can
    // only come from that.
    const auto ping = [](std::function<void(SonarPing&)> change)
    {
        SonarPing p = Ping(100.5, 1);
        change(p);
        return p;
    };
    // Each mark has one expected reason. Samples 1000 and 500 are the first ones past their
    // channels, since counting starts at 0. The mark with side 0 uses sample 10, which lies close
    // to the middle, yet the answer is OutsidePicture and not NadirGap: the side is judged before
    // the range.
    const Case cases[] = {
        {"long after the last fix", MarkOn(Ping(110, 1), 1, 800), Refusal::NoNavigation},
        {"long before the first fix", MarkOn(Ping(90, 1), 1, 800), Refusal::NoNavigation},
        {"a ping time that does not exist", MarkOn(ping([](SonarPing& p) { p.time.hours = 25; }), 1, 800),
         Refusal::NoNavigation},
        {"no starboard spacing", MarkOn(ping([](SonarPing& p) { p.starboardIntervalNs = 0; }), 1, 800),
         Refusal::NoSampleInterval},
        {"no port spacing", MarkOn(ping([](SonarPing& p) { p.portIntervalNs = 0; }), -1, 400),
         Refusal::NoSampleInterval},
        {"past the starboard channel", MarkOn(Ping(100.5, 1), 1, 1000), Refusal::OutsidePicture},
        {"past the port channel", MarkOn(Ping(100.5, 1), -1, 500), Refusal::OutsidePicture},
        {"no side", MarkOn(Ping(100.5, 1), 0, 10), Refusal::OutsidePicture},
        {"the sub-bottom", MarkOn(Ping(100.5, 1), 1, 800, 2), Refusal::OutsidePicture},
        {"in the water column", MarkOn(Ping(100.5, 1), 1, 350), Refusal::NadirGap}, // 10.5 m, altitude 12
    };
    auto book = Book();
    for (const Case& c : cases)
    {
        // The 99 shows that a refused Mark leaves the caller's id untouched.
        uint32_t id = 99;
        EXPECT_EQ(book->Mark(c.mark, &id), c.refusal) << c.what;
        EXPECT_EQ(id, 99u) << c.what;
    }
    EXPECT_TRUE(book->Contacts().empty());
    EXPECT_EQ(m_changes, 0);
    // A refusal does not even create the file.
    EXPECT_FALSE(QFileInfo::exists(m_path));
    EXPECT_TRUE(m_boxes.shown.empty());

    // A recorder's -1 for an altitude it does not know.
    m_track.Clear();
    m_track.AddFix(Nav(100, 50.0, -4.0, 30.0, -1.0));
    // A single fix half a second from the ping is near enough to be used, so the refusal is about
    // the altitude. A negative one is not taken for a small altitude that would put the echo
    // outside the water column.
    EXPECT_EQ(book->Mark(MarkOn(Ping(100.5, 1), 1, 800)), Refusal::BadAltitude);

    // No navigation at all yet.
    m_track.Clear();
    EXPECT_EQ(book->Mark(MarkOn(Ping(100.5, 1), 1, 800)), Refusal::NoNavigation);
    // The first contact after them all still gets the first id.
    m_track.AddFix(Nav(100, 50.0, -4.0, 30.0, 10.0));
    uint32_t id = 0;
    EXPECT_EQ(book->Mark(MarkOn(Ping(100.5, 1), 1, 800), &id), Refusal::None);
    EXPECT_EQ(id, 1u);
}

TEST_F(ContactBookTest, RenameNoteAndRemoveByIdAndKeepTheFile)
{
    auto book = Book();
    ASSERT_EQ(book->Mark(MarkOn(Ping(100.5, 1), 1, 800)), Refusal::None);
    ASSERT_EQ(book->Mark(MarkOn(Ping(100.6, 2), -1, 400)), Refusal::None);
    // Both contacts are in place as ids 1 and 2; from here the count belongs to the edits.
    m_changes = 0;

    // Quotes, a comma and a line break have to survive the file, as the reloaded note further down
    // shows.
    EXPECT_TRUE(book->Rename(1, QStringLiteral("Wreck, \"north\"")));
    EXPECT_TRUE(book->SetNote(2, QStringLiteral("Anchor chain?\nCheck on the next line.")));
    EXPECT_EQ(m_changes, 2);
    EXPECT_TRUE(book->Rename(1, QStringLiteral("Wreck, \"north\""))) << "no change is no failure";
    EXPECT_EQ(m_changes, 2) << "and no news";

    EXPECT_FALSE(book->Rename(7, QStringLiteral("x")));
    EXPECT_FALSE(book->SetNote(7, QStringLiteral("x")));
    EXPECT_FALSE(book->Remove(7));
    EXPECT_FALSE(book->Rename(2, QString(CContactBook::MaxNameLength + 1, 'n')))
        << "the file could not hold it";
    EXPECT_FALSE(book->SetNote(1, QString(CContactBook::MaxNoteLength + 1, 'n')));
    // The limit itself is allowed; one character more was refused above.
    EXPECT_TRUE(book->Rename(2, QString(CContactBook::MaxNameLength, 'n')));
    // Two edits and this one. The unknown ids and the texts that were too long sent no signal.
    EXPECT_EQ(m_changes, 3);
    EXPECT_EQ(book->Find(1)->note, QString());

    EXPECT_TRUE(book->Remove(1));
    EXPECT_EQ(m_changes, 4);
    EXPECT_EQ(book->Find(1), nullptr);
    EXPECT_FALSE(book->Remove(1));
    EXPECT_EQ(book->Contacts().size(), 1u);

    // A restart sees the same, and gives no id twice.
    auto again = Book();
    ASSERT_TRUE(again->Load());
    ASSERT_EQ(again->Contacts().size(), 1u);
    ExpectSameContact(again->Contacts()[0], book->Contacts()[0]);
    EXPECT_EQ(again->Contacts()[0].note, "Anchor chain?\nCheck on the next line.");
    uint32_t id = 0;
    ASSERT_EQ(again->Mark(MarkOn(Ping(100.7, 3), 1, 800), &id), Refusal::None);
    // The reloaded list holds just contact 2, yet the next id is 3.
    EXPECT_EQ(id, 3u);
    // Contact 3 was the newest. With it gone from the file, the greatest id left is 2, so a next
    // id worked out from the contacts would give 3 again; the file's own nextId is what makes it
    // 4.
    ASSERT_TRUE(again->Remove(3));
    auto third = Book();
    ASSERT_TRUE(third->Load());
    ASSERT_EQ(third->Mark(MarkOn(Ping(100.7, 3), 1, 800), &id), Refusal::None);
    EXPECT_EQ(id, 4u) << "the id of a removed last contact is not given again";
    EXPECT_TRUE(m_boxes.shown.empty());
}

TEST_F(ContactBookTest, ARestartLosesNothing)
{
    auto book = Book();
    ASSERT_TRUE(book->Load());
    // A mark with the name and note it is then given. fix is null for marks that the two fixes of
    // SetUp can place.
    struct Marked
    {
        ContactMark mark;
        QString name, note;
        const QvNavigation* fix = nullptr; // the track's fix at the ping, for one far from the others
    };
    // 40.0625 s and 10.0625 s are floats exactly half a millisecond off the file's millisecond; after 2038
    // the double nearest that millisecond lies a little more than half of one from the ping.
    SonarPing far = Ping(0, 14);
    far.time.year = 2040;
    far.time.day = 61;
    far.time.hours = 12;
    far.time.seconds = 10.0625f;
    // This ping is years after the other fixes, so it needs a fix of its own at the same moment or
    // it would be refused for lack of navigation. The altitude of 5 m keeps port sample 499, about
    // 22.5 m out, clear of the water column.
    QvNavigation farFix;
    farFix.stamp = far.time;
    farFix.latitude = Rad(10.0);
    farFix.altitude = 5.0;
    // The texts cover accents, characters beyond 16 bits, both kinds of line break, quotes, and
    // blanks that must not be trimmed. Samples 999 and 499 are the last of their channels.
    const Marked marks[] = {
        {MarkOn(Ping(100.5, 11), 1, 800, 0, Chip(5000, 1)), QStringLiteral("Épave \u00f8 \u6c34 \U0001F41F"),
         QStringLiteral("two\r\nlines, \"quoted\"")},
        {MarkOn(Ping(100.25, 12), -1, 450, 1), QStringLiteral("Contact 2"), QString()},
        {MarkOn(Ping(100.0625, 13), 1, 999, 1, Chip(9, 2)), QStringLiteral(" spaces "), QStringLiteral("\t")},
        {MarkOn(far, -1, 499), QStringLiteral("far"), QString(), &farFix},
    };
    for (const Marked& m : marks)
    {
        // Added only when its mark comes, so the marks before it are placed from the two near
        // fixes alone.
        if (m.fix)
            m_track.AddFix(*m.fix);
        uint32_t id = 0;
        ASSERT_EQ(book->Mark(m.mark, &id), Refusal::None);
        // For the second mark the name equals the one Mark gave it, "Contact 2", and the note is
        // empty as before; an edit without a change still has to return true.
        ASSERT_TRUE(book->Rename(id, m.name));
        ASSERT_TRUE(book->SetNote(id, m.note));
    }

    auto again = Book();
    ASSERT_TRUE(again->Load());
    ASSERT_EQ(again->Contacts().size(), std::size(marks));
    for (size_t i = 0; i < std::size(marks); ++i)
    {
        SCOPED_TRACE(i);
        const Contact& c = again->Contacts()[i];
        ExpectSameContact(c, book->Contacts()[i]);
        const ContactMark& m = marks[i].mark;
        // The stored time is rounded to the millisecond, so the comparison has to allow for that
        // rounding or a contact would vanish from its own ping after a restart.
        EXPECT_TRUE(c.OnPing(m.sonar, m.ping)) << "still found on its ping";
        // 1 - sonar is the other of the two sonars 0 and 1.
        EXPECT_FALSE(c.OnPing(1 - m.sonar, m.ping));
        SonarPing next = m.ping;
        ++next.number;
        EXPECT_FALSE(c.OnPing(m.sonar, next));
        SonarPing later = m.ping;
        // Two milliseconds are more than rounding can explain, so this counts as another ping even
        // with the same number.
        later.time.seconds += 0.002f;
        EXPECT_FALSE(c.OnPing(m.sonar, later));
    }
    EXPECT_TRUE(m_boxes.shown.empty());
    EXPECT_EQ(again->SetAsidePath(), QString());
}

TEST_F(ContactBookTest, ParseRefusesEveryFieldOutOfItsRange)
{
    using Change = std::function<void(QJsonObject & root, QJsonObject & contact)>;
    // The change gets the root object and the second contact, and alters one of them.
    struct Case
    {
        const char* what;
        Change change;
    };
    // set puts a value into the contact, top into the root, and drop removes a field from the
    // contact, so a line in the table names just its fault.
    const auto set = [](const char* key, QJsonValue v) -> Change
    { return [key, v](QJsonObject&, QJsonObject& c) { c.insert(QLatin1String(key), v); }; };
    const auto top = [](const char* key, QJsonValue v) -> Change
    { return [key, v](QJsonObject& r, QJsonObject&) { r.insert(QLatin1String(key), v); }; };
    const auto drop = [](const char* key) -> Change
    { return [key](QJsonObject&, QJsonObject& c) { c.remove(QLatin1String(key)); }; };
    // Valid base64 that decodes to one byte more than allowed, so that the size is the only thing
    // wrong with it.
    const QByteArray tooLargeChip = QByteArray(CContactBook::MaxChipBytes + 1, 'x').toBase64();
    // The numbers sit close past their limits: 4294967296 is one more than 32 bits can hold, id 10
    // equals the file's nextId and must be below it, and a ground range of 30 m exceeds the slant
    // range of 18.0225 m.
    const Case cases[] = {
        {"another format", top("format", "Somebody's contacts")},
        {"no format", [](QJsonObject& r, QJsonObject&) { r.remove("format"); }},
        {"version as text", top("version", "1")},
        {"version not whole", top("version", 1.5)},
        {"version 0", top("version", 0)},
        {"nextId 0", top("nextId", 0)},
        {"nextId past 32 bits", top("nextId", 4294967296.0)},
        {"contacts not a list", top("contacts", QJsonObject())},
        {"a contact not an object", top("contacts", QJsonArray{1})},
        {"id 0", set("id", 0)},
        {"id not below nextId", set("id", 10)},
        {"id as text", set("id", "3")},
        {"latitude past 90", set("latitude", 90.5)},
        {"longitude past -180", set("longitude", -180.001)},
        {"heading past 360", set("heading", 360.5)},
        {"heading below 0", set("heading", -0.1)},
        {"slant range below 0", set("slantRange", -1)},
        {"ground range beyond the slant range", set("groundRange", 30.0)},
        {"altitude below 0", set("altitude", -0.1)},
        {"latitude as text", set("latitude", "50")},
        {"sample not whole", set("sample", 1.5)},
        {"sample past 32 bits", set("sample", 4294967296.0)},
        {"ping below 0", set("ping", -1)},
        {"side unknown", set("side", "left")},
        {"sonar unknown", set("sonar", "SBP")},
        {"name too long", set("name", QString(CContactBook::MaxNameLength + 1, 'n'))},
        {"note too long", set("note", QString(CContactBook::MaxNoteLength + 1, 'n'))},
        {"name as a number", set("name", 5)},
        {"chip not base64", set("chip", "not*base64!")},
        {"chip too large", set("chip", QString::fromLatin1(tooLargeChip))},
        {"time without its zone", set("time", "2026-04-10T00:01:40.500")},
        {"time not a date", set("time", "2026-13-40T00:01:40.500Z")},
        {"time past 2200", set("time", "2202-01-01T00:00:00.000Z")},
        {"time before 1970", set("time", "1969-12-31T23:59:59.000Z")},
        {"no note", drop("note")},
        {"no chip", drop("chip")},
        {"no time", drop("time")},
    };

    const QJsonObject base =
        QJsonDocument::fromJson(CContactBook::Serialise({Sample(3), Sample(5)}, 10)).object();
    const auto parse = [](const QJsonObject& root, QString& error, bool& later)
    {
        // The list and the number 42 are markers. A refused file must leave both in place, so
        // Parse may hand over its result only once everything has been read.
        std::vector<Contact> list{Sample(1)};
        uint32_t next = 42;
        const bool ok = CContactBook::Parse(QJsonDocument(root).toJson(), list, next, error, later);
        EXPECT_TRUE(ok || (list.size() == 1 && next == 42)) << "a refusal leaves the list as it was";
        return ok;
    };
    QString error;
    // Starts as true, so the check after the first parse shows that Parse sets it rather than
    // leaving it.
    bool later = true;
    ASSERT_TRUE(parse(base, error, later)) << error.toStdString();
    EXPECT_FALSE(later);

    for (const Case& c : cases)
    {
        QJsonObject root = base;
        QJsonArray list = root.value("contacts").toArray();
        // The second contact is the one damaged: the first has been read without trouble by then,
        // and must not reach the caller either.
        QJsonObject second = list.at(1).toObject();
        c.change(root, second);
        // The changed contact is put back only if the list still has its two entries. Where the
        // case itself replaced the list, with an object or with one number, writing it back would
        // undo the fault.
        if (root.value("contacts").toArray().size() == 2)
        {
            list[1] = second;
            root.insert("contacts", list);
        }
        // Cleared so that each refusal has to give a reason of its own.
        error.clear();
        EXPECT_FALSE(parse(root, error, later)) << c.what;
        EXPECT_FALSE(later) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
    }

    // Ids given twice.
    const QByteArray twice = CContactBook::Serialise({Sample(3), Sample(3)}, 10);
    std::vector<Contact> list;
    uint32_t next = 0;
    EXPECT_FALSE(CContactBook::Parse(twice, list, next, error, later));
    // More contacts than a list may hold: refused before any of them is read.
    QJsonArray many;
    for (int i = 0; i <= CContactBook::MaxContacts; ++i)
        many.append(QJsonObject());
    // The loop above ran to MaxContacts inclusive, so the list is one entry too long.
    QJsonObject root = base;
    root.insert("contacts", many);
    EXPECT_FALSE(parse(root, error, later));

    // The edges of the ranges are in them; a field this version does not know is no damage.
    QJsonObject edge = base;
    QJsonArray edgeList = edge.value("contacts").toArray();
    QJsonObject e = edgeList.at(0).toObject();
    e.insert("latitude", -90.0);
    e.insert("longitude", 180.0);
    e.insert("heading", 360.0);
    e.insert("altitude", 0.0);
    e.insert("chip", "");
    e.insert("name", "");
    e.insert("colour", "red");
    // 9 is the highest id that nextId 10 allows. It also stands before id 5 in the list, so ids
    // need not be in rising order.
    e.insert("id", 9);
    edgeList[0] = e;
    edge.insert("contacts", edgeList);
    ASSERT_TRUE(parse(edge, error, later)) << error.toStdString();

    // A later version is told apart from damage.
    root = base;
    // The version is compared with what this code writes; the separate flag lets a caller tell a
    // newer file from a broken one, though both are refused.
    root.insert("version", CContactBook::FileVersion + 1);
    error.clear();
    EXPECT_FALSE(parse(root, error, later));
    EXPECT_TRUE(later);
    EXPECT_TRUE(error.contains("later version")) << error.toStdString();
}

// The kinds of file that cannot be read: each is set aside with its bytes, reported once, never written
// over, and a new list begun in its place.
TEST_F(ContactBookTest, AnUnreadableFileIsSetAsideAndANewListBegun)
{
    const QByteArray good = CContactBook::Serialise({Sample(1), Sample(2)}, 3);
    QJsonObject later = QJsonDocument::fromJson(good).object();
    later.insert("version", 2);
    QJsonObject other = QJsonDocument::fromJson(good).object();
    other.insert("format", "Marl Tav waypoints");
    QByteArray badField = good;
    badField.replace("\"latitude\": 50.0001", "\"latitude\": 95.0001");
    // The replacement depends on the exact spelling of the JSON text. If that changed, nothing
    // would be replaced and a good file would be tested as a bad one; this stops it.
    ASSERT_NE(badField, good);
    // why is a piece of text the message to the operator must contain. The damaged bytes are given
    // with their length because they begin with a zero byte, which would otherwise end the string.
    struct Case
    {
        const char* what;
        QByteArray bytes;
        const char* why;
    } const cases[] = {
        {"damaged", QByteArray("\x00\xff{not json at all", 18), "damaged"},
        {"cut short", good.left(good.size() / 2), "cut short"},
        {"empty", QByteArray(), "damaged"},
        {"from a later version", QJsonDocument(later).toJson(), "later version"},
        {"another format", QJsonDocument(other).toJson(), "not a Marl Tav contacts file"},
        {"with a latitude past the pole", badField, "latitude"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A folder for each case, so the files can be counted at the end.
        const QString folder = m_folder + QString(c.what).replace(' ', '-') + "/";
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + "MarlContacts.json";
        ASSERT_TRUE(WriteFile(path, c.bytes));
        m_boxes.Reset();

        auto book = Book(path);
        // The time of the load is bracketed with a second to spare on both sides.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        EXPECT_FALSE(book->Load());
        const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(1);
        EXPECT_TRUE(book->Contacts().empty());

        // Under a new name beside it, stamped with the time (UTC) it was set aside.
        const QString aside = book->SetAsidePath();
        // The path is escaped because it contains characters, such as the dot, that mean something
        // in a pattern.
        const QRegularExpression name(QRegularExpression::escape(path) + "\\.unreadable-(\\d{8}-\\d{6})$");
        const QRegularExpressionMatch match = name.match(aside);
        ASSERT_TRUE(match.hasMatch()) << aside.toStdString();
        QDateTime stamp = QDateTime::fromString(match.captured(1), "yyyyMMdd-HHmmss");
        // The parsed time carries no zone and would count as local. This declares it to be UTC
        // without shifting the hours.
        stamp.setTimeSpec(Qt::UTC);
        // The stamp has whole seconds, so the lower bound loses its milliseconds too; otherwise a
        // stamp in the same second could seem to come before it.
        EXPECT_GE(stamp, before.addMSecs(-before.time().msec()));
        EXPECT_LE(stamp, after);
        EXPECT_EQ(ReadFile(aside), c.bytes);
        // The file was moved, not copied, which leaves the name free for the new list.
        EXPECT_FALSE(QFileInfo::exists(path));

        ASSERT_EQ(m_boxes.shown.size(), 1u);
        const auto& box = m_boxes.shown[0];
        EXPECT_EQ(box.icon, MsgIcon::Warning);
        EXPECT_EQ(box.buttons, MsgButtons::Ok);
        EXPECT_TRUE(box.text.contains(path)) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(aside)) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(c.why)) << box.text.toStdString();

        // The new list has a file of its own; the one set aside stays as it was.
        uint32_t id = 0;
        ASSERT_EQ(book->Mark(MarkOn(Ping(100.5, 1), 1, 800), &id), Refusal::None);
        // Numbering begins again at 1, even where the file set aside held contacts 1 and 2.
        EXPECT_EQ(id, 1u);
        EXPECT_TRUE(book->Saved());
        EXPECT_EQ(FileContacts(path).size(), 1u);
        EXPECT_EQ(ReadFile(aside), c.bytes);
        EXPECT_EQ(m_boxes.shown.size(), 1u);
        // The new file and the one set aside, with no temporary file left over.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);
    }
}

TEST_F(ContactBookTest, ATakenSetAsideNameIsNotReplaced)
{
    ASSERT_TRUE(WriteFile(m_path, "{damaged"));
    // Whatever second the book sets the file aside in, its first name is taken.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The names for this second and the next two are taken, which covers a load that begins a
    // little later.
    QStringList taken;
    for (int s = 0; s < 3; ++s)
    {
        taken.append(m_path + ".unreadable-" + now.addSecs(s).toString("yyyyMMdd-HHmmss"));
        ASSERT_TRUE(WriteFile(taken.back(), "taken"));
    }
    auto book = Book();
    EXPECT_FALSE(book->Load());
    // Without its last two characters, "-2", the chosen name must be one of the taken ones: the
    // book kept the stamp and added a number.
    EXPECT_TRUE(taken.contains(book->SetAsidePath().chopped(2))) << book->SetAsidePath().toStdString();
    EXPECT_TRUE(book->SetAsidePath().endsWith("-2"));
    EXPECT_EQ(ReadFile(book->SetAsidePath()), "{damaged");
    for (const QString& t : taken)
        EXPECT_EQ(ReadFile(t), "taken");
}

TEST_F(ContactBookTest, AFileThatCannotBeSetAsideIsNeverWrittenOver)
{
    // A name so long that the set-aside name passes the file system's limit: no rename can make it.
    const QString path = m_folder + QString(240, 'c') + ".json";
    // JSON that breaks off after nextId, so the load has to refuse it.
    const QByteArray bytes = "{\"format\": \"Marl Tav contacts\", \"version\": 1, \"nextId\": ";
    ASSERT_TRUE(WriteFile(path, bytes));
    auto book = Book(path);
    EXPECT_FALSE(book->Load());
    // An empty path tells that no copy was set aside. From then on the book must not save, because
    // the unreadable file still has the name it would write to.
    EXPECT_TRUE(book->SetAsidePath().isEmpty());
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_EQ(m_boxes.shown[0].icon, MsgIcon::Warning);
    EXPECT_TRUE(m_boxes.shown[0].text.contains(path));
    EXPECT_TRUE(m_boxes.shown[0].text.contains("memory only")) << m_boxes.shown[0].text.toStdString();

    // The list works, in memory; the file stays as it was.
    ASSERT_EQ(book->Mark(MarkOn(Ping(100.5, 1), 1, 800)), Refusal::None);
    ASSERT_TRUE(book->Rename(1, "Kept in memory"));
    // The edits count in memory although they are not written.
    EXPECT_EQ(book->Contacts().size(), 1u);
    EXPECT_EQ(ReadFile(path), bytes);
    EXPECT_EQ(m_boxes.shown.size(), 1u) << "told once";
    // Just the original file: the attempts left neither a new list nor a temporary file.
    EXPECT_EQ(QDir(m_folder).entryList(QDir::Files).size(), 1);
}

TEST_F(ContactBookTest, AFileTooLargeIsSetAsideUnread)
{
    {
        // The inner block closes the file before the book opens it.
        QFile f(m_path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(CContactBook::MaxFileBytes + 1)); // sparse: costs no disk
    }
    auto book = Book();
    EXPECT_FALSE(book->Load());
    // The size shows that the whole file was moved, including the byte that takes it over the
    // limit.
    EXPECT_EQ(QFileInfo(book->SetAsidePath()).size(), CContactBook::MaxFileBytes + 1);
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_TRUE(m_boxes.shown[0].text.contains("larger than 64 MB")) << m_boxes.shown[0].text.toStdString();
}

TEST_F(ContactBookTest, AnUnwritableFileIsReportedOnceAndTheListGoesOn)
{
    // The folder is a regular file: nothing can be written under it, whoever runs the test.
    const QString blocker = m_folder + "blocker";
    ASSERT_TRUE(WriteFile(blocker, "a file"));
    const QString path = blocker + "/MarlContacts.json";
    auto book = Book(path);
    // A file that does not exist counts as an empty list, so the trouble with the folder stays
    // unnoticed until the first save.
    EXPECT_TRUE(book->Load());
    EXPECT_TRUE(book->Saved());

    ASSERT_EQ(book->Mark(MarkOn(Ping(100.5, 1), 1, 800)), Refusal::None);
    // The mark itself succeeded. A failed save shows in Saved and in the box, not in the result of
    // Mark.
    EXPECT_FALSE(book->Saved());
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_EQ(m_boxes.shown[0].icon, MsgIcon::Warning);
    EXPECT_TRUE(m_boxes.shown[0].text.contains(path)) << m_boxes.shown[0].text.toStdString();
    ASSERT_EQ(book->Mark(MarkOn(Ping(100.6, 2), -1, 400)), Refusal::None);
    // Edits go on succeeding while the file cannot be written, and the operator is not told a
    // second time.
    EXPECT_TRUE(book->Rename(1, "Still here"));
    EXPECT_EQ(book->Contacts().size(), 2u);
    EXPECT_EQ(m_boxes.shown.size(), 1u) << "not at every change";

    // The folder comes back: the next change writes the whole list.
    ASSERT_TRUE(QFile::remove(blocker));
    ASSERT_TRUE(QDir().mkpath(blocker));
    EXPECT_TRUE(book->SetNote(2, "written at last"));
    EXPECT_TRUE(book->Saved());
    const std::vector<Contact> stored = FileContacts(path);
    // Both contacts are there, with the name changed during the failure: each save writes the full
    // list, so nothing has to be caught up.
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].name, "Still here");

    // And a failure after that is told again.
    ASSERT_TRUE(QDir(blocker).removeRecursively());
    ASSERT_TRUE(WriteFile(blocker, "a file"));
    // Remove returns true because the contact is gone from the list, although the save fails.
    EXPECT_TRUE(book->Remove(1));
    EXPECT_FALSE(book->Saved());
    // The successful save in between is what lets a new failure be reported.
    EXPECT_EQ(m_boxes.shown.size(), 2u);
}

TEST_F(ContactBookTest, AFullListRefusesMoreMarks)
{
    // The last id there is has been given.
    ASSERT_TRUE(WriteFile(m_path, CContactBook::Serialise({}, std::numeric_limits<uint32_t>::max())));
    auto book = Book();
    ASSERT_TRUE(book->Load());
    // The list is empty, so it is the supply of ids that has run out. Going on would wrap to 0,
    // which Parse refuses as an id.
    EXPECT_EQ(book->Mark(MarkOn(Ping(100.5, 1), 1, 800)), Refusal::ListFull);
    EXPECT_TRUE(book->Contacts().empty());

    // As many contacts as a list may hold.
    std::vector<Contact> full(size_t(CContactBook::MaxContacts), Sample(1));
    for (size_t i = 0; i < full.size(); ++i)
    {
        full[i].id = uint32_t(i + 1);
        // Without chips the file stays small, so the refusal below comes from the number of
        // contacts and not from the file's size.
        full[i].chip.clear();
    }
    // nextId is one above the last id, as the file demands.
    ASSERT_TRUE(WriteFile(m_path, CContactBook::Serialise(full, uint32_t(full.size() + 1))));
    book = Book();
    ASSERT_TRUE(book->Load());
    ASSERT_EQ(book->Contacts().size(), full.size());
    EXPECT_EQ(book->Mark(MarkOn(Ping(100.5, 1), 1, 800)), Refusal::ListFull);
    EXPECT_EQ(book->Contacts().size(), full.size());
}

TEST_F(ContactBookTest, AMarkThatWouldMakeTheFileTooLargeIsRefused)
{
    // Contacts with the largest chips, until one more would pass the file's bound.
    std::vector<Contact> list;
    // Base64 turns 3 bytes into 4 characters, so a chip takes a third more room in the file than
    // in memory. The contact's other fields come on top and are not counted here.
    const qint64 perContact = qint64(CContactBook::MaxChipBytes) * 4 / 3;
    for (uint32_t id = 1; (qint64(id) + 1) * perContact < CContactBook::MaxFileBytes; ++id)
    {
        list.push_back(Sample(id));
        list.back().chip = Chip(CContactBook::MaxChipBytes, int(id));
    }
    const QByteArray bytes = CContactBook::Serialise(list, uint32_t(list.size() + 1));
    // Makes sure the prepared file is itself within the bound; otherwise the load would set it
    // aside and the test would check something else.
    ASSERT_LE(bytes.size(), CContactBook::MaxFileBytes);
    ASSERT_TRUE(WriteFile(m_path, bytes));
    auto book = Book();
    ASSERT_TRUE(book->Load());
    ASSERT_EQ(book->Contacts().size(), list.size());

    EXPECT_EQ(book->Mark(MarkOn(Ping(100.5, 1), 1, 800, 0, Chip(CContactBook::MaxChipBytes, 0))),
              Refusal::ListFull);
    EXPECT_EQ(book->Contacts().size(), list.size());
    // The refused mark changed neither the list nor a byte of the file.
    EXPECT_EQ(ReadFile(m_path), bytes);
    // Without its chip it fits.
    uint32_t id = 0;
    EXPECT_EQ(book->Mark(MarkOn(Ping(100.5, 1), 1, 800), &id), Refusal::None);
    // The id follows directly on the loaded contacts, so the refused mark used none up.
    EXPECT_EQ(id, uint32_t(list.size() + 1));
    // A chip larger than a contact may keep is left out; the contact is not.
    ASSERT_TRUE(book->Remove(id));
    // The chip that just met the limit was refused for its room in the file, while this larger one
    // passes: a chip over the limit is dropped before the file's size is judged.
    EXPECT_EQ(book->Mark(MarkOn(Ping(100.5, 1), 1, 800, 0, Chip(CContactBook::MaxChipBytes + 1, 0)), &id),
              Refusal::None);
    EXPECT_TRUE(book->Find(id)->chip.isEmpty());
    EXPECT_TRUE(m_boxes.shown.empty());
}

TEST_F(ContactBookTest, TheDefaultFileLiesBesideTheSettings)
{
    const QString settings = QString::fromStdString(CDryEndConfig::FilePath());
    const QString path = CContactBook::DefaultPath();
    EXPECT_EQ(QFileInfo(path).fileName(), "MarlContacts.json");
    // The default path follows the settings file, wherever that is.
    EXPECT_EQ(QFileInfo(path).absoluteDir(), QFileInfo(settings).absoluteDir());
    // In the test environment that place is the test folder, so a book on the default path stays
    // inside it.
    EXPECT_TRUE(path.startsWith(QDir(testenv::Folder()).absolutePath())) << path.toStdString();
}
} // namespace
