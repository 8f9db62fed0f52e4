/*
 * Loads and saves a JSON settings file as one object with a member per registered section. Load
 * reads a bounded number of bytes, parses them, hands each section its member and keeps the
 * remaining members; Save starts from those remaining members and puts the sections' values over
 * them. A file that can't be used is renamed out of the way, and m_writable carries from Load to
 * Save whether something other than a regular file was found in its place.
 */
#include "settings/SettingsFile.h"

#include "settings/DryEndConfig.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const char* const CSettingsFile::FileName = "MarlSettings.json";

namespace
{
constexpr int SetAsideTries = 100;

enum class Opened
{
    Missing,
    NotAFile,
    Failed,
    File
};

// Reads at most limit + 1 bytes, and only from a regular file: the open must not wait on a pipe, and a
// device or a folder in the file's place is never read.
Opened ReadRegular(const QString& path, qint64 limit, QByteArray& bytes)
{
    const QByteArray p = QFile::encodeName(path);
    const int fd = ::open(p.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? Opened::Missing : Opened::Failed;
    struct stat st
    {
    };
    // The check is made on the open descriptor, not on the path, so what was checked is also what
    // gets read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        ::close(fd);
        return Opened::NotAFile;
    }
    // The extra byte lets the caller see that a file is too large: with a limit of 1048576, a
    // bigger one yields 1048577 bytes. For a 10-byte file the buffer is 11, and the read that
    // returns 0 ends the loop.
    bytes.resize(qsizetype(std::min<qint64>(st.st_size, limit) + 1));
    qsizetype got = 0;
    while (got < bytes.size())
    {
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    ::close(fd);
    bytes.truncate(got);
    return Opened::File;
}

QString SetAsideFile(const QString& path)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString base = path + QStringLiteral(".unreadable-") + stamp;
    for (int n = 1; n <= SetAsideTries; ++n)
    {
        // Two files set aside within the same second get base and base-2; the numbering goes up to
        // 100, then the result is empty.
        const QString candidate = n == 1 ? base : base + QStringLiteral("-%1").arg(n);
        const QFileInfo taken(candidate);
        // exists() follows links and is false for one that points nowhere, hence the second test.
        if (taken.exists() || taken.isSymLink())
            continue;
        // QFile::rename never replaces an existing file.
        return QFile::rename(path, candidate) ? candidate : QString();
    }
    return {};
}
} // namespace

namespace storedvalue
{
bool Bool(const QJsonObject& o, const char* key, bool fallback)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isBool() ? v.toBool() : fallback;
}

int Int(const QJsonObject& o, const char* key, int lo, int hi, int fallback)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble())
        return fallback;
    // The bounds are checked before the cast, since converting a double that int can't hold is
    // undefined. With bounds 0 to 10, 7.0 gives 7, while 7.5 and 11 give the fallback.
    const double d = v.toDouble();
    // Whole numbers only, and none outside the bounds (NaN fails every comparison).
    if (!(d >= double(lo) && d <= double(hi)) || std::floor(d) != d)
        return fallback;
    return int(d);
}

QString Text(const QJsonObject& o, const char* key, int maxChars, const QString& fallback)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString())
        return fallback;
    QString s = v.toString();
    return s.size() <= maxChars ? s : fallback;
}
} // namespace storedvalue

QString CSettingsFile::Path()
{
    return QFileInfo(QString::fromStdString(CDryEndConfig::FilePath())).absolutePath() + QLatin1Char('/') +
           QLatin1String(FileName);
}

CSettingsFile::LoadResult CSettingsFile::Load()
{
    m_others = {};
    m_setAside.clear();
    m_fromFile = false;
    m_writable = true;
    const QString path = Path();

    QByteArray bytes;
    LoadResult result = Missing;
    QJsonObject root;
    switch (ReadRegular(path, MaxFileBytes, bytes))
    {
    case Opened::Missing:
        break;
    case Opened::NotAFile:
        m_writable = false;
        result = NotAFile;
        break;
    case Opened::Failed:
        // Unreadable (no permission, say): nothing to take, and a save may still replace it.
        break;
    case Opened::File:
    {
        QJsonParseError error{};
        const QJsonDocument doc =
            bytes.size() <= MaxFileBytes ? QJsonDocument::fromJson(bytes, &error) : QJsonDocument();
        // An array such as [1] parses without error but is no object, so it is set aside too, as
        // is an empty file.
        if (bytes.size() > MaxFileBytes || error.error != QJsonParseError::NoError || !doc.isObject())
        {
            m_setAside = SetAsideFile(path);
            result = SetAside;
            break;
        }
        root = doc.object();
        // Set before the sections take their values, so their listeners already see it through
        // Loaded().
        m_fromFile = true;
        result = Read;
        break;
    }
    }

    // Runs after a failed read as well: root is then empty, and each section takes an empty
    // object, which puts it back to its defaults. Removing the known keys leaves the foreign
    // members for m_others.
    for (IFileSection* s : m_sections)
    {
        const QJsonValue v = root.value(s->Key());
        s->Take(v.isObject() ? v.toObject() : QJsonObject());
        root.remove(s->Key());
    }
    m_others = root;
    return result;
}

bool CSettingsFile::Save()
{
    const QString path = Path();
    const QFileInfo info(path);
    // Looked at again here because the place may have changed since Load. A link that points
    // nowhere is refused too: it doesn't exist, yet is a link and no file.
    if (!m_writable || ((info.exists() || info.isSymLink()) && !info.isFile()))
        return false;
    QJsonObject root = m_others;
    for (const IFileSection* s : m_sections)
        root.insert(s->Key(), s->Stored());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Indented);
    if (file.write(bytes) != bytes.size())
    {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
