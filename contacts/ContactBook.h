#pragma once

#include "contacts/ContactGeometry.h"
#include "intake/RecordSinks.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <vector>

class CNavigationTrack;
class IMessageBoxService;

// A target the operator marked on a side-scan waterfall.
struct Contact
{
    uint32_t id = 0; // 1, 2, ... for the whole life of the file
    QString name;    // "Contact <id>" until renamed
    QString note;
    double time = 0.0;                          // the ping's, s since 1970 UTC
    int sonar = 0;                              // 0 HF, 1 LF
    uint32_t ping = 0;                          // the ping's number (SonarPing::number)
    int side = 1;                               // -1 port, +1 starboard
    uint32_t sample = 0;                        // in its channel, 0 the nearest
    double slantRange = 0.0, groundRange = 0.0; // m
    double latitude = 0.0, longitude = 0.0;     // degrees, WGS 84
    double heading = 0.0;                       // of the vehicle, degrees from north, 0..360
    double altitude = 0.0;                      // of the vehicle, m
    QByteArray chip;                            // PNG of the waterfall around it; may be empty

    // Whether this contact was marked on that ping of that sonar.
    bool OnPing(int sonarIndex, const SonarPing& p) const;

    // The words the contacts file and the exports write: the time as ISO 8601 UTC to the millisecond,
    // "HF" or "LF", "port" or "starboard".
    QString TimeText() const;
    QString SonarText() const;
    QString SideText() const;
};

// What a waterfall knows of a click: the ping under it, the side and the sample in that side's channel.
struct ContactMark
{
    int sonar = 0;
    SonarPing ping;
    int side = 1;
    uint32_t sample = 0;
    QByteArray chip;
};

// The operator's contacts for the whole run and beyond: kept in a file beside the settings, written
// again after every change (whole, to a new file that then takes the old one's place). A file that
// cannot be read (damaged, cut short, written by a later version) is set aside under a new name,
// reported, and never written over. GUI thread only.
class CContactBook : public QObject
{
    Q_OBJECT
public:
    static constexpr int FileVersion = 1;
    static constexpr const char* FileFormat = "Marl Tav contacts";
    // Past this many contacts a mark is refused, and a file claiming more is damaged.
    static constexpr int MaxContacts = 100000;
    // The bounds of what one contact keeps; a file past them is damaged. A longer name or note is
    // refused, a larger chip is left out of the contact.
    static constexpr int MaxNameLength = 256;  // UTF-16 units
    static constexpr int MaxNoteLength = 4096; // UTF-16 units
    static constexpr int MaxChipBytes = 1 << 20;
    // A larger file is not read; a change that would make the file larger is refused.
    static constexpr qint64 MaxFileBytes = qint64(64) << 20;

    // path: the contacts file; boxes: how a file that was set aside or could not be written is reported.
    CContactBook(CNavigationTrack& track, IMessageBoxService& boxes, QString path, QObject* parent = nullptr);
    ~CContactBook() override;

    // The file beside the settings file.
    static QString DefaultPath();

    // Reads the file; a missing file is an empty list. False when the file was set aside (reported).
    bool Load();

    // Makes a contact of a click: its place from the track at the ping's time (or the ping's own
    // pose) and the slant range of the sample. Refusal::None and the new contact's id, or why not
    // (ListFull past MaxContacts or MaxFileBytes).
    contactgeo::Refusal Mark(const ContactMark& mark, uint32_t* id = nullptr);
    // False for an unknown id, a text longer than its bound, or a change past MaxFileBytes.
    bool Rename(uint32_t id, const QString& name);
    bool SetNote(uint32_t id, const QString& note);
    bool Remove(uint32_t id);

    const std::vector<Contact>& Contacts() const { return m_contacts; }
    const Contact* Find(uint32_t id) const;
    const QString& Path() const { return m_path; }
    // Where the last unreadable file was put (empty when none was).
    const QString& SetAsidePath() const { return m_setAside; }
    // False after a write failed (until one succeeds).
    bool Saved() const { return m_saved; }

    // The file's bytes for a list, and the list of the bytes (false for damaged or later-version bytes,
    // with why in error).
    static QByteArray Serialise(const std::vector<Contact>& contacts, uint32_t nextId);
    static bool Parse(const QByteArray& bytes, std::vector<Contact>& contacts, uint32_t& nextId,
                      QString& error, bool& laterVersion);

signals:
    void Changed();

private:
    // Writes the list; false (nothing written) when its file would pass MaxFileBytes.
    bool Save();
    void SetAside(const QString& why);
    Contact* FindMutable(uint32_t id);
    // A name or a note: no longer than maxLength, written to the file before it counts.
    bool SetText(uint32_t id, QString Contact::*field, const QString& text, int maxLength);

    CNavigationTrack& m_track;
    IMessageBoxService& m_boxes;
    QString m_path;
    QString m_setAside;
    std::vector<Contact> m_contacts;
    uint32_t m_nextId = 1;
    bool m_saved = true;
    bool m_writable = true; // false when an unreadable file could not be set aside: it stays as it is
};
