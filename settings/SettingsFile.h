#pragma once

#include "settings/SettingsSection.h"

#include <QJsonObject>
#include <QString>

#include <vector>

// A section kept in the settings file beside the record, as one JSON object under its key.
class IFileSection
{
public:
    virtual ~IFileSection() = default;
    virtual QString Key() const = 0;
    // Takes what the file holds; a value missing, of the wrong kind or out of bounds keeps its default.
    virtual void Take(const QJsonObject& stored) = 0;
    virtual QJsonObject Stored() const = 0;
};

// Values of a file section: a default for every member, and
//   static Values FromJson(const QJsonObject&);  QJsonObject ToJson() const;  operator==.
template <typename Values> class CFileSection final : public TSettingsSection<Values>, public IFileSection
{
public:
    CFileSection(QString key, const bool* loaded, std::function<void()> changed)
        : TSettingsSection<Values>(loaded, std::move(changed)), m_key(std::move(key))
    {
    }

    Values Get() const override { return m_values; }
    void Set(const Values& values) override
    {
        if (values == m_values)
            return;
        m_values = values;
        this->Touched();
    }

    QString Key() const override { return m_key; }
    void Take(const QJsonObject& stored) override
    {
        const Values taken = Values::FromJson(stored);
        if (taken == m_values)
            return;
        m_values = taken;
        this->Touched(false);
    }
    QJsonObject Stored() const override { return m_values.ToJson(); }

private:
    QString m_key;
    Values m_values{};
};

// Bounded readers of one value of a stored object: the fallback unless the value is there, of the right
// kind and within bounds.
namespace storedvalue
{
bool Bool(const QJsonObject& o, const char* key, bool fallback);
int Int(const QJsonObject& o, const char* key, int lo, int hi, int fallback);
// At most maxChars characters; a longer text is refused whole, not cut.
QString Text(const QJsonObject& o, const char* key, int maxChars, const QString& fallback);
} // namespace storedvalue

// The settings that live outside the 741-byte record, in "MarlSettings.json" beside "DryEndConfig.cfg":
// one JSON object, a member per section. The file is outside input: only a regular file of at most
// MaxFileBytes is read; one that is larger or is no JSON object is set aside (renamed
// "MarlSettings.json.unreadable-<UTC time>") and the sections keep their defaults; anything but a regular
// file in its place is left alone, neither read nor written. Members no section knows (a later
// console's) are kept and written back.
class CSettingsFile
{
public:
    static constexpr qint64 MaxFileBytes = 1 << 20;
    static const char* const FileName; // "MarlSettings.json"

    enum LoadResult
    {
        Missing,  // no file yet: defaults, and a file at the first save
        Read,     // the file's values taken
        SetAside, // damaged or too large: renamed, defaults
        NotAFile  // something else in its place: defaults, never written this run
    };

    CSettingsFile() = default;
    CSettingsFile(const CSettingsFile&) = delete;
    CSettingsFile& operator=(const CSettingsFile&) = delete;

    // The sections live as long as the file object; they register once, before the first load.
    void Add(IFileSection& section) { m_sections.push_back(&section); }

    LoadResult Load();
    // Writes every section (atomically: a crash leaves the old file or the new one). False when the
    // file could not be written or is no regular file.
    bool Save();
    // Where the file lives: the folder of the settings record's file.
    static QString Path();
    // The name the last damaged file was set aside under, empty if none.
    const QString& SetAsidePath() const { return m_setAside; }
    bool FromFile() const { return m_fromFile; }
    const bool* FromFileFlag() const { return &m_fromFile; }

private:
    std::vector<IFileSection*> m_sections;
    QJsonObject m_others;
    QString m_setAside;
    bool m_fromFile = false;
    bool m_writable = true;
};
