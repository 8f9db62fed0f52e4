/*
 * Keeps the list of contacts marked in the sonar picture and mirrors it to a JSON file. Mark()
 * joins a picked sample with the navigation pose at the ping's time to get a position, and the
 * edits work on the list in memory; each change then goes through Save(), which writes the whole
 * list again. Load() takes a file completely or not at all, and moves one it can't read to another
 * name so that a later save doesn't replace it. Ids rise from 1 together with m_nextId, which is
 * stored in the file, and the reader accepts only ids below it. Changed() is emitted after a load
 * and after each successful change.
 */
#include "contacts/ContactBook.h"

#include "contacts/NavigationTrack.h"
#include "platform/MessageBoxService.h"
#include "settings/DryEndConfig.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSaveFile>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

namespace
{
constexpr double RadToDeg = 180.0 / std::numbers::pi;
constexpr double UInt32Max = double(std::numeric_limits<uint32_t>::max());
// The file keeps times to the millisecond: a contact read back lies up to half of one from its ping.
constexpr double SamePingTime = 0.0005 + 1e-6; // s
// Just after the last time a record can carry (2200, day 365, 23:59:60 is 2201-01-01 00:00:00).
constexpr qint64 LeapsBefore(qint64 year)
{
    // Counts the leap days in the years before the given one, by the Gregorian rule.
    return (year - 1) / 4 - (year - 1) / 100 + (year - 1) / 400;
}
// LeapsBefore(2201) is 533 and LeapsBefore(1970) is 477, so 56 leap days are added to 231 * 365 =
// 84315, giving 84371 days. The extra millisecond makes this an exclusive limit that still admits
// 2201 at midnight itself.
constexpr qint64 TimeEndMs = (365 * (2201 - 1970) + LeapsBefore(2201) - LeapsBefore(1970)) * 86400000LL + 1;
// How many names "<path>.unreadable-<stamp>-<n>" are tried before giving up.
constexpr int SetAsideTries = 100;

// Reads one field of a contact object, setting error when it is missing or out of its range.
class CFieldReader
{
public:
    // Holds references only, so the object and the error text must outlive the reader.
    CFieldReader(const QJsonObject& object, int index, QString& error)
        : m_object(object), m_index(index), m_error(error)
    {
    }

    bool Integer(const char* key, double low, double high, double& out)
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        const double d = v.toDouble();
        if (!v.isDouble() || !std::isfinite(d) || d != std::floor(d) || d < low || d > high)
            return Fail(key);
        out = d;
        return true;
    }
    bool Real(const char* key, double low, double high, double& out)
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        const double d = v.toDouble();
        if (!v.isDouble() || !std::isfinite(d) || d < low || d > high)
            return Fail(key);
        out = d;
        return true;
    }
    // The length is counted in UTF-16 units, as QString::size() does. An empty text passes, a
    // missing one does not.
    bool Text(const char* key, int maxLength, QString& out)
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (!v.isString() || v.toString().size() > maxLength)
            return Fail(key);
        out = v.toString();
        return true;
    }
    // One of two words, giving first or second.
    bool Choice(const char* key, const char* first, const char* second, int firstValue, int secondValue,
                int& out)
    {
        // A value that is not a string becomes an empty text here and matches neither word.
        const QString s = m_object.value(QLatin1String(key)).toString();
        if (s == QLatin1String(first))
            out = firstValue;
        else if (s == QLatin1String(second))
            out = secondValue;
        else
            return Fail(key);
        return true;
    }
    bool Fail(const char* key)
    {
        // Contacts are counted from 1 in the message. Returning false lets callers fail and leave
        // in one statement.
        m_error = QStringLiteral("it is damaged: contact %1 has no valid \"%2\"").arg(m_index + 1).arg(key);
        return false;
    }

private:
    const QJsonObject& m_object;
    int m_index;
    QString& m_error;
};

// Fills c field by field and stops at the first bad one, so after a failure c may be half filled
// and must be dropped, as Parse() does.
bool ParseContact(const QJsonObject& o, int index, uint32_t nextId, Contact& c, QString& error)
{
    CFieldReader r(o, index, error);
    double id = 0, ping = 0, sample = 0;
    // An id must lie below nextId, or Mark() could hand it out again. With nextId 8 the ids 1 to 7
    // pass; with nextId 1 none does.
    if (!r.Integer("id", 1, double(nextId) - 1, id) || !r.Text("name", CContactBook::MaxNameLength, c.name) ||
        !r.Text("note", CContactBook::MaxNoteLength, c.note))
        return false;
    c.id = uint32_t(id);

    QString time;
    // The Z is required because Qt would read a time without a zone as local time.
    if (!r.Text("time", 40, time) || !time.endsWith(QLatin1Char('Z')))
        return r.Fail("time");
    const QDateTime when = QDateTime::fromString(time, Qt::ISODateWithMs);
    // An invalid time becomes -1 and falls to the same test as one before 1970.
    const qint64 ms = when.isValid() ? when.toMSecsSinceEpoch() : -1;
    if (ms < 0 || ms >= TimeEndMs)
        return r.Fail("time");
    c.time = double(ms) / 1000.0;

    if (!r.Choice("sonar", "HF", "LF", 0, 1, c.sonar) || !r.Integer("ping", 0, UInt32Max, ping) ||
        !r.Choice("side", "port", "starboard", -1, 1, c.side) || !r.Integer("sample", 0, UInt32Max, sample))
        return false;
    c.ping = uint32_t(ping);
    c.sample = uint32_t(sample);

    // The largest finite double, used where a field has no upper limit of its own. The slant range
    // has to be read first, since it is the upper limit for the ground range.
    const double inf = std::numeric_limits<double>::max();
    if (!r.Real("slantRange", 0.0, inf, c.slantRange) ||
        !r.Real("groundRange", 0.0, c.slantRange, c.groundRange) ||
        !r.Real("latitude", -90.0, 90.0, c.latitude) || !r.Real("longitude", -180.0, 180.0, c.longitude) ||
        !r.Real("heading", 0.0, 360.0, c.heading) || !r.Real("altitude", 0.0, inf, c.altitude))
        return false;

    // A base64 text of at most MaxChipBytes, and nothing but base64.
    QString chip;
    // The length of the base64 text for MaxChipBytes bytes: every 3 bytes begun take 4 characters,
    // so 10 bytes would take 12 / 3 * 4 = 16.
    if (!r.Text("chip", (CContactBook::MaxChipBytes + 2) / 3 * 4, chip))
        return false;
    const auto decoded =
        QByteArray::fromBase64Encoding(chip.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The length test alone is not enough: 16 characters can hold up to 12 bytes, more than the 10
    // they were worked out from. Characters outside Latin-1 have become '?' by now, which is no
    // base64 character and so fails the decoding.
    if (!decoded || decoded.decoded.size() > CContactBook::MaxChipBytes)
        return r.Fail("chip");
    c.chip = decoded.decoded;
    return true;
}

// The keys and words must stay in step with ParseContact(), which requires all of them. A uint32_t
// fits a double exactly, so ids, ping and sample numbers survive the round trip.
QJsonObject ContactObject(const Contact& c)
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), double(c.id));
    o.insert(QStringLiteral("name"), c.name);
    o.insert(QStringLiteral("note"), c.note);
    o.insert(QStringLiteral("time"), c.TimeText());
    o.insert(QStringLiteral("sonar"), c.SonarText());
    o.insert(QStringLiteral("ping"), double(c.ping));
    o.insert(QStringLiteral("side"), c.SideText());
    o.insert(QStringLiteral("sample"), double(c.sample));
    o.insert(QStringLiteral("slantRange"), c.slantRange);
    o.insert(QStringLiteral("groundRange"), c.groundRange);
    o.insert(QStringLiteral("latitude"), c.latitude);
    o.insert(QStringLiteral("longitude"), c.longitude);
    o.insert(QStringLiteral("heading"), c.heading);
    o.insert(QStringLiteral("altitude"), c.altitude);
    o.insert(QStringLiteral("chip"), QString::fromLatin1(c.chip.toBase64()));
    return o;
}
} // namespace

// Compares the time as well as the number, so pings that share a number stay apart. A ping at
// 12.3456 s is read back from the file as 12.346 s, 0.4 ms off, and still matches. A ping whose
// time can't be converted matches no contact.
bool Contact::OnPing(int sonarIndex, const SonarPing& p) const
{
    double t = 0.0;
    return sonarIndex == sonar && p.number == ping && QvTimeToSeconds(p.time, t) &&
           std::abs(time - t) < SamePingTime;
}

QString Contact::TimeText() const
{
    // Rounds to the nearest millisecond instead of cutting off, which keeps the error within
    // SamePingTime. UTC makes Qt end the text with the Z that ParseContact() demands.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(time * 1000.0)), Qt::UTC)
        .toString(Qt::ISODateWithMs);
}

// The file stores this word, and ParseContact() knows only these two spellings; the same holds for
// SideText().
QString Contact::SonarText() const
{
    return sonar == 1 ? QStringLiteral("LF") : QStringLiteral("HF");
}

QString Contact::SideText() const
{
    return side < 0 ? QStringLiteral("port") : QStringLiteral("starboard");
}

CContactBook::CContactBook(CNavigationTrack& track, IMessageBoxService& boxes, QString path, QObject* parent)
    : QObject(parent), m_track(track), m_boxes(boxes), m_path(std::move(path))
{
}

CContactBook::~CContactBook() = default;

// The contacts file lies in the same folder as the dry-end configuration.
QString CContactBook::DefaultPath()
{
    return QFileInfo(QString::fromStdString(CDryEndConfig::FilePath())).absolutePath() +
           QStringLiteral("/MarlContacts.json");
}

bool CContactBook::Load()
{
    // Back to an empty, writable list first, so that every way out below leaves a consistent
    // state.
    m_contacts.clear();
    m_nextId = 1;
    m_saved = true;
    m_writable = true;
    const QFileInfo info(m_path);
    // exists() follows links and is false for one whose target is gone. Such a link still occupies
    // the path, so it isn't taken for a first start but goes on to be set aside.
    if (!info.exists() && !info.isSymLink())
    {
        emit Changed();
        return true;
    }

    QString why;
    QByteArray bytes;
    QFile file(m_path);
    if (!info.isFile())
        why = QStringLiteral("it is not a file");
    else if (info.size() > MaxFileBytes)
        why = QStringLiteral("it is larger than %1 MB").arg(MaxFileBytes >> 20);
    else if (!file.open(QIODevice::ReadOnly))
        why = QStringLiteral("it could not be opened: %1").arg(file.errorString());
    else
    {
        // No more than the cap, whatever the file has grown to since it was looked at.
        bytes = file.read(std::min(file.size(), MaxFileBytes) + 1);
        // Closed before SetAside() may rename it, since Windows can refuse to rename an open file.
        // The one byte read beyond the cap is what lets the next test notice a file that is too
        // large.
        file.close();
        std::vector<Contact> contacts;
        uint32_t nextId = 1;
        bool later = false;
        if (bytes.size() > MaxFileBytes)
            why = QStringLiteral("it is larger than %1 MB").arg(MaxFileBytes >> 20);
        else if (Parse(bytes, contacts, nextId, why, later))
        {
            m_contacts = std::move(contacts);
            m_nextId = nextId;
            emit Changed();
            return true;
        }
    }
    // The list is still empty here and ids start at 1 again; the unreadable file has to be out of
    // the way before the next Save().
    SetAside(why);
    emit Changed();
    return false;
}

// Tries the plain stamped name first, then the same name with "-2", "-3" and so on up to "-100".
// The reason is shown in brackets in the message, which is why the texts for it start with "it".
void CContactBook::SetAside(const QString& why)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString base = m_path + QStringLiteral(".unreadable-") + stamp;
    QString kept;
    for (int n = 1; n <= SetAsideTries && kept.isEmpty(); ++n)
    {
        const QString candidate = n == 1 ? base : base + QStringLiteral("-%1").arg(n);
        // A link without a target also counts as a taken name, though exists() is false for it.
        const QFileInfo taken(candidate);
        if (taken.exists() || taken.isSymLink())
            continue;
        // QFile::rename never replaces an existing file; a failure here is not a taken name.
        if (!QFile::rename(m_path, candidate))
            break;
        kept = candidate;
    }
    if (!kept.isEmpty())
    {
        m_setAside = kept;
        m_boxes.Show(
            nullptr,
            QStringLiteral("The contacts file %1 could not be read (%2). It has been kept as %3 and a new "
                           "contact list begun.")
                .arg(m_path, why, kept),
            MsgButtons::Ok, MsgIcon::Warning);
        return;
    }
    // Left where it is, it must never be written over: the list lives in memory only.
    m_writable = false;
    m_boxes.Show(
        nullptr,
        QStringLiteral("The contacts file %1 could not be read (%2), and it could not be kept aside under "
                       "a new name. It is left as it is: the contacts marked now are kept in memory only "
                       "and will be lost when Marl Tav closes.")
            .arg(m_path, why),
        MsgButtons::Ok, MsgIcon::Warning);
}

// Checks the mark, finds the pose at the ping's time, locates the sample from its slant range,
// then appends and saves the contact. Nothing in the list changes unless all of this succeeds, and
// id is written only on success.
contactgeo::Refusal CContactBook::Mark(const ContactMark& mark, uint32_t* id)
{
    using contactgeo::Refusal;
    if ((mark.side != -1 && mark.side != 1) || (mark.sonar != 0 && mark.sonar != 1))
        return Refusal::OutsidePicture;
    const SonarPing& p = mark.ping;
    const bool port = mark.side < 0;
    // Samples count from 0, so the number of samples is itself outside; a side without samples
    // refuses every mark.
    if (mark.sample >= (port ? p.portSamples : p.starboardSamples))
        return Refusal::OutsidePicture;
    const uint32_t interval = port ? p.portIntervalNs : p.starboardIntervalNs;
    if (interval == 0)
        return Refusal::NoSampleInterval;
    // Stopping at the largest uint32_t keeps ++m_nextId below from wrapping to 0, an id the reader
    // refuses.
    if (m_contacts.size() >= size_t(MaxContacts) || m_nextId == std::numeric_limits<uint32_t>::max())
        return Refusal::ListFull;

    double time = 0.0;
    if (!QvTimeToSeconds(p.time, time))
        return Refusal::NoNavigation;
    contactgeo::Pose pose;
    if (!m_track.PoseAt(time, pose))
        return Refusal::NoNavigation;

    contactgeo::Place place;
    const Refusal refusal =
        contactgeo::Locate(pose, mark.side, contactgeo::SlantRange(mark.sample, interval), place);
    if (refusal != Refusal::None)
        return refusal;

    Contact c;
    c.id = m_nextId;
    c.name = QStringLiteral("Contact %1").arg(c.id);
    c.time = time;
    c.sonar = mark.sonar;
    c.ping = p.number;
    c.side = mark.side;
    c.sample = mark.sample;
    c.slantRange = place.slantRange;
    c.groundRange = place.groundRange;
    c.latitude = place.latitude;
    c.longitude = place.longitude;
    // The pose's heading is in radians and may be negative or beyond a full turn. fmod() keeps the
    // sign, so -90 degrees becomes 270 after the addition.
    double heading = std::fmod(pose.heading * RadToDeg, 360.0);
    if (heading < 0.0)
        heading += 360.0;
    // A tiny negative angle such as -1e-15 rounds to exactly 360 when 360 is added; it is stored
    // as 0.
    c.heading = heading >= 360.0 ? 0.0 : heading;
    c.altitude = pose.altitude;
    // The picture is a help, not the contact: one too large to keep is left out.
    if (mark.chip.size() <= MaxChipBytes)
        c.chip = mark.chip;
    m_contacts.push_back(std::move(c));
    // Raised before Save(), so the file written with contact 7 already carries nextId 8, as
    // ParseContact() needs to accept that contact.
    ++m_nextId;
    if (!Save())
    {
        // Save() fails only when the list would outgrow the file limit, so the contact and its id
        // are taken back and the list counts as full.
        m_contacts.pop_back();
        --m_nextId;
        return Refusal::ListFull;
    }
    if (id)
        *id = m_contacts.back().id;
    emit Changed();
    return Refusal::None;
}

bool CContactBook::Rename(uint32_t id, const QString& name)
{
    return SetText(id, &Contact::name, name, MaxNameLength);
}

bool CContactBook::SetNote(uint32_t id, const QString& note)
{
    return SetText(id, &Contact::note, note, MaxNoteLength);
}

// Shared by Rename() and SetNote(), which choose the member and its limit. An unknown id or a text
// that is too long changes nothing.
bool CContactBook::SetText(uint32_t id, QString Contact::*field, const QString& text, int maxLength)
{
    Contact* c = FindMutable(id);
    if (!c || text.size() > maxLength)
        return false;
    // An unchanged text counts as success, without a write or a signal.
    if (c->*field == text)
        return true;
    const QString old = std::exchange(c->*field, text);
    if (!Save())
    {
        // The list would be too large for the file with the new text, so the old one returns.
        c->*field = old;
        return false;
    }
    emit Changed();
    return true;
}

bool CContactBook::Remove(uint32_t id)
{
    const auto it =
        std::find_if(m_contacts.begin(), m_contacts.end(), [id](const Contact& c) { return c.id == id; });
    if (it == m_contacts.end())
        return false;
    // m_nextId stays as it is: after contact 7 is removed, the next mark still gets 8.
    m_contacts.erase(it);
    Save();
    emit Changed();
    return true;
}

// The pointer leads into the vector, so it holds only until contacts are added, removed or loaded
// again. An unknown id gives null.
const Contact* CContactBook::Find(uint32_t id) const
{
    const auto it =
        std::find_if(m_contacts.begin(), m_contacts.end(), [id](const Contact& c) { return c.id == id; });
    return it == m_contacts.end() ? nullptr : &*it;
}

Contact* CContactBook::FindMutable(uint32_t id)
{
    return const_cast<Contact*>(Find(id));
}

// Returns false only when the text would exceed MaxFileBytes, a size Load() would refuse; Mark()
// and SetText() then undo their change. A failed write still returns true, because the change
// stands in memory and the next call writes the whole list again.
bool CContactBook::Save()
{
    // The next id goes with the list, so that an id is never given twice, even after a removal.
    const QByteArray bytes = Serialise(m_contacts, m_nextId);
    if (bytes.size() > MaxFileBytes)
        return false;
    // Tested after the size, so the limit also holds for a list kept in memory only.
    if (!m_writable)
        return true;
    // QSaveFile writes to a temporary file and replaces the old one at commit(), so a failed write
    // leaves the earlier contacts file whole.
    QSaveFile file(m_path);
    QString why;
    if (!file.open(QIODevice::WriteOnly))
        why = file.errorString();
    else if (file.write(bytes) != bytes.size() || !file.commit())
        why = file.errorString();
    if (why.isEmpty())
    {
        m_saved = true;
        return true;
    }
    // Once until a write succeeds again, not at every change.
    if (m_saved)
        m_boxes.Show(
            nullptr,
            QStringLiteral("The contacts could not be written to %1 (%2). They are kept in memory, and every "
                           "change tries again.")
                .arg(m_path, why),
            MsgButtons::Ok, MsgIcon::Warning);
    m_saved = false;
    return true;
}

QByteArray CContactBook::Serialise(const std::vector<Contact>& contacts, uint32_t nextId)
{
    QJsonArray list;
    for (const Contact& c : contacts)
        list.append(ContactObject(c));
    QJsonObject root;
    root.insert(QStringLiteral("format"), QLatin1String(FileFormat));
    root.insert(QStringLiteral("version"), FileVersion);
    root.insert(QStringLiteral("nextId"), double(nextId));
    root.insert(QStringLiteral("contacts"), list);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// Checks the file from the outside in: size, JSON, format name, version, nextId, then each
// contact. The first problem ends it with a text in error.
bool CContactBook::Parse(const QByteArray& bytes, std::vector<Contact>& contacts, uint32_t& nextId,
                         QString& error, bool& laterVersion)
{
    laterVersion = false;
    if (bytes.size() > MaxFileBytes)
    {
        error = QStringLiteral("it is larger than %1 MB").arg(MaxFileBytes >> 20);
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
    {
        error = QStringLiteral("it is damaged or cut short: %1 at byte %2")
                    .arg(parseError.errorString())
                    .arg(parseError.offset);
        return false;
    }
    const QJsonObject root = doc.object();
    if (!doc.isObject() || root.value(QStringLiteral("format")).toString() != QLatin1String(FileFormat))
    {
        error = QStringLiteral("it is not a Marl Tav contacts file");
        return false;
    }
    const QJsonValue version = root.value(QStringLiteral("version"));
    const double v = version.toDouble();
    if (!version.isDouble() || !std::isfinite(v) || v != std::floor(v) || v < 1)
    {
        error = QStringLiteral("it is damaged: it has no valid version");
        return false;
    }
    // Refused before nextId and the contacts are looked at, since a later version may lay them out
    // differently.
    if (v > FileVersion)
    {
        laterVersion = true;
        error = QStringLiteral("it is from a later version of Marl Tav");
        return false;
    }
    const QJsonValue next = root.value(QStringLiteral("nextId"));
    const double n = next.toDouble();
    if (!next.isDouble() || !std::isfinite(n) || n != std::floor(n) || n < 1 || n > UInt32Max)
    {
        error = QStringLiteral("it is damaged: it has no valid \"nextId\"");
        return false;
    }
    const QJsonValue listValue = root.value(QStringLiteral("contacts"));
    const QJsonArray list = listValue.toArray();
    if (!listValue.isArray() || list.size() > MaxContacts)
    {
        error = QStringLiteral("it is damaged: it has no valid list of contacts");
        return false;
    }
    // Collected apart and handed over only at the end, so on failure the caller's contacts and
    // nextId stay untouched.
    std::vector<Contact> read;
    read.reserve(size_t(list.size()));
    QSet<uint32_t> ids;
    for (qsizetype i = 0; i < list.size(); ++i)
    {
        Contact c;
        if (!list.at(i).isObject())
        {
            error = QStringLiteral("it is damaged: contact %1 is not an object").arg(i + 1);
            return false;
        }
        if (!ParseContact(list.at(i).toObject(), int(i), uint32_t(n), c, error))
            return false;
        // Find() and Remove() stop at the first match, so a second contact with the same id could
        // not be reached.
        if (ids.contains(c.id))
        {
            error = QStringLiteral("it is damaged: the id %1 is given twice").arg(c.id);
            return false;
        }
        ids.insert(c.id);
        read.push_back(std::move(c));
    }
    contacts = std::move(read);
    nextId = uint32_t(n);
    return true;
}
