/*
 * Translates between the console's "C:\" paths and real paths below the data root: MapRecordFolder
 * inward, PlcPathText outward. Text from the console is first checked piece by piece with
 * SafeComponent; a folder is then resolved through its links and must still pass IsBelow.
 */
#include "plcsim/RecordPaths.h"

#include <cctype>
#include <system_error>
#include <vector>

namespace plcsim
{
namespace fs = std::filesystem;

namespace
{
bool SafeComponent(const std::string& c)
{
    if (c.empty() || c == "." || c == ".." || c.size() > 255)
        return false;
    // Read as unsigned so that UTF-8 bytes from 0x80 up do not count as negative and fall below
    // 0x20.
    for (unsigned char ch : c)
        if (ch < 0x20 || ch == 0x7F || ch == ':' || ch == '*' || ch == '?' || ch == '"' || ch == '<' ||
            ch == '>' || ch == '|')
            return false;
    // Windows drops trailing dots and blanks, so "..." or ".. " would mean the parent there.
    return c.find_first_not_of(". ") != std::string::npos;
}

} // namespace

// Compares whole components, so "/data/rec2" is not below "/data/rec"; the root counts as below
// itself. Links are not resolved here, so callers pass resolved paths.
bool IsBelow(const fs::path& root, const fs::path& p)
{
    auto r = root.begin(), q = p.begin();
    for (; r != root.end(); ++r, ++q)
        if (q == p.end() || *r != *q)
            return false;
    return true;
}

// "D:\Logs\Dive1" becomes Logs/Dive1 below the root, whatever the drive letter, and "C:\" alone is
// the root. Nothing is created, and the folder need not exist yet.
std::optional<fs::path> MapRecordFolder(const fs::path& root, const std::string& text)
{
    if (text.empty() || text.size() > 1024)
        return std::nullopt;
    std::string s = text;
    for (char& ch : s)
        if (ch == '\\')
            ch = '/';
    // Removed before the split, since SafeComponent refuses a colon.
    if (s.size() >= 2 && std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':')
        s.erase(0, 2);
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= s.size())
    {
        const size_t end = s.find('/', start);
        const std::string c = s.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Skipping empty pieces also drops the leading slash; appending an absolute path with /=
        // would replace the base.
        if (!c.empty() && c != ".")
        {
            if (!SafeComponent(c))
                return std::nullopt;
            parts.push_back(c);
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(root, ec);
    if (ec)
        return std::nullopt;
    fs::path p = base;
    for (const std::string& c : parts)
        p /= c;
    // A link already inside the root could still point out of it.
    const fs::path real = fs::weakly_canonical(p, ec);
    if (ec || !IsBelow(base, real))
        return std::nullopt;
    return real;
}

std::string PlcPathText(const fs::path& root, const fs::path& path)
{
    std::error_code ec;
    const fs::path rel = fs::relative(path, fs::weakly_canonical(root, ec), ec);
    std::string text = "C:";
    if (!ec)
        for (const fs::path& c : rel)
            if (c != ".")
            {
                text += '\\';
                text += c.string();
            }
    // The root itself, or a failed lookup, reads "C:\".
    if (text == "C:")
        text += '\\';
    return text;
}

std::optional<std::string> SafeFileName(const std::string& text)
{
    if (text.find('/') != std::string::npos || text.find('\\') != std::string::npos || !SafeComponent(text))
        return std::nullopt;
    std::string name = text;
    // The match is case-sensitive: "dive" becomes "dive.sqv" and "dive.SQV" becomes
    // "dive.SQV.sqv". NumberedName relies on this ending when it cuts four characters.
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".sqv") != 0)
        name += ".sqv";
    return name;
}

} // namespace plcsim
