#pragma once

#include <QString>
#include <cpl_error.h>

// What every user of GDAL/OGR here shares: the drivers registered once, and GDAL's messages caught on
// the calling thread instead of reaching stderr, so that a failure can be told in words.
namespace gdalsupport
{
void Init();

// While it lives, GDAL's errors on this thread are kept, not printed; Message() is the last failure's.
class CErrorTrap
{
public:
    CErrorTrap();
    ~CErrorTrap();
    CErrorTrap(const CErrorTrap&) = delete;
    CErrorTrap& operator=(const CErrorTrap&) = delete;
    QString Message() const;
    // Whether GDAL reported any failure since the trap was set.
    bool Failed() const { return m_failed; }

private:
    QString m_last;
    bool m_failed = false;
    static void Handler(CPLErr level, int code, const char* message);
};

// Renames from over to whole, replacing what is there; false (and from removed) when it cannot.
bool MoveWhole(const QString& from, const QString& to, QString& error);
} // namespace gdalsupport
