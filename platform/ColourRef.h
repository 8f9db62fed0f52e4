#pragma once

#include <QColor>
#include <cstdint>

// The system's colour values: 0x00BBGGRR, red in the low byte.
namespace colour
{
// Stands for "the platform's own colour" where a control takes one.
constexpr std::uint32_t System = 0xFFFFFFFF;

constexpr std::uint32_t Rgb(int r, int g, int b)
{
    return std::uint32_t(r & 0xFF) | (std::uint32_t(g & 0xFF) << 8) | (std::uint32_t(b & 0xFF) << 16);
}
constexpr int Red(std::uint32_t c)
{
    return int(c & 0xFF);
}
constexpr int Green(std::uint32_t c)
{
    return int((c >> 8) & 0xFF);
}
constexpr int Blue(std::uint32_t c)
{
    return int((c >> 16) & 0xFF);
}

inline QColor ToQColor(std::uint32_t c)
{
    return QColor(Red(c), Green(c), Blue(c));
}
inline std::uint32_t FromQColor(const QColor& c)
{
    return Rgb(c.red(), c.green(), c.blue());
}
} // namespace colour
