/*
 * Keeps tiles as files of a 32-byte header followed by deflate data, in a folder that a held file
 * lock marks as in use. Open clears folders whose lock is free, then makes and locks its own; Save
 * and Load do nothing before that, and Close removes the folder. Save compresses first, checks the
 * limit and the disk against the packed size, writes a ".part" file and renames it. Load checks
 * the header before it reads the rest, then the CRC of the unpacked bytes. Both work in m_buffer,
 * which grows and is reused.
 */
#include "mosaic/TileStore.h"

#include <libdeflate.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/file.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
constexpr char Magic[4] = {'M', 'T', 'T', 'L'};
constexpr uint32_t Version = 1;
// Header layout: magic at 0, version at 4, unpacked size at 8, packed size at 16, CRC at 24 and a
// zero word at 28. Save and Load must agree on these offsets.
constexpr size_t HeaderSize = 32;
// No tile of the mosaic or the depth grid is larger; a file that says more is damaged.
constexpr uint64_t MaxTileBytes = 64ull << 20;
// The lock on this file belongs to an open descriptor, so the system drops it when the owning
// process ends, however it ends. That is what lets ClearLeftovers tell a dead store from a live
// one.
constexpr char LockName[] = "lock";

// Low byte first whatever the machine's own order: 0x01020304 is stored as 04 03 02 01.
void Put32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void Put64(unsigned char* p, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}
uint32_t Get32(const unsigned char* p)
{
    uint32_t v = 0;
    // Starts at the highest byte, so 04 03 02 01 shifts back together as 0x01020304.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}
uint64_t Get64(const unsigned char* p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

uint64_t FreeBytes(const std::string& folder)
{
    struct statvfs s;
    if (::statvfs(folder.c_str(), &s) != 0)
        return UINT64_MAX; // unknown: the write itself will tell
    // f_bavail counts what an unprivileged process may use, in units of f_frsize; it is widened
    // first so that the product is made in 64 bits.
    return uint64_t(s.f_bavail) * s.f_frsize;
}

// write may take fewer bytes than asked, so this goes on from where it stopped; an interrupted
// call is simply repeated.
bool WriteAll(int fd, const unsigned char* p, size_t n)
{
    while (n > 0)
    {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

bool ReadAll(int fd, unsigned char* p, size_t n)
{
    while (n > 0)
    {
        const ssize_t r = ::read(fd, p, n);
        if (r < 0 && errno == EINTR)
            continue;
        // Zero is the end of the file: a file cut short fails here instead of leaving part of the
        // buffer unfilled.
        if (r <= 0)
            return false;
        p += r;
        n -= size_t(r);
    }
    return true;
}

// Clears the folders of stores whose owner is gone: nobody holds their lock.
void ClearLeftovers(const fs::path& root)
{
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(root, ec))
    {
        if (!e.is_directory(ec))
            continue;
        const int fd = ::open((e.path() / LockName).c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            continue; // not a store's folder, or one being made: left alone
        // LOCK_NB answers at once instead of waiting for a live store to finish. The lock
        // conflicts between separate opens even within one process, so another open store of this
        // program is passed over too.
        const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (free)
            fs::remove_all(e.path(), ec);
        ::close(fd);
    }
}
} // namespace

// Level 1 is libdeflate's fastest. A failed allocation leaves a null pointer, which Open reports.
CTileStore::CTileStore()
    : m_compressor(libdeflate_alloc_compressor(1)), m_decompressor(libdeflate_alloc_decompressor())
{
}

CTileStore::~CTileStore()
{
    Close();
    libdeflate_free_compressor(m_compressor);
    libdeflate_free_decompressor(m_decompressor);
}

bool CTileStore::Open(const std::string& parent)
{
    // Opening again drops the earlier folder and its tiles, even when the new folder then cannot
    // be made.
    Close();
    m_error.clear();
    if (!m_compressor || !m_decompressor)
    {
        m_error = "no memory for the tile store";
        return false;
    }
    std::error_code ec;
    const fs::path root = fs::path(parent) / "mosaic-store";
    fs::create_directories(root, ec);
    if (ec)
    {
        m_error = "cannot make the tile store's folder " + root.string() + ": " + ec.message();
        return false;
    }
    ClearLeftovers(root);
    std::random_device rd;
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        char name[64];
        std::snprintf(name, sizeof name, "%d-%08x", int(::getpid()), unsigned(rd()));
        const fs::path folder = root / name;
        // False also when the name is already taken, so another random one is tried.
        if (!fs::create_directory(folder, ec))
            continue;
        const int fd = ::open((folder / LockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
        {
            // The message is built before close and remove_all, which may change errno.
            m_error = "cannot lock the tile store's folder " + folder.string() + ": " + std::strerror(errno);
            if (fd >= 0)
                ::close(fd);
            fs::remove_all(folder, ec);
            return false;
        }
        // The descriptor stays open for the store's life, since closing it would release the lock.
        // A non-empty m_folder is what IsOpen goes by, so it is set only once the lock is held.
        m_lock = fd;
        m_folder = folder.string();
        return true;
    }
    m_error = "cannot make a folder in " + root.string() + ": " + ec.message();
    return false;
}

void CTileStore::Close()
{
    if (m_folder.empty())
        return;
    std::error_code ec;
    // Removed while the lock is still held, so that another store opening meanwhile does not take
    // the folder for a leftover.
    fs::remove_all(m_folder, ec);
    ::close(m_lock);
    m_lock = -1;
    m_folder.clear();
    m_sizes.clear();
    m_bytes = 0;
}

bool CTileStore::ValidName(const std::string& name)
{
    // With '/' refused below, a name cannot lead out of the folder.
    if (name.empty() || name.size() > 128 || name == "." || name == ".." || name == LockName)
        return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.'))
            return false;
    return true;
}

std::string CTileStore::PathOf(const std::string& name) const
{
    return m_folder + "/" + name + ".tile";
}

bool CTileStore::Save(const std::string& name, const void* data, size_t size)
{
    if (!IsOpen())
    {
        m_error = "the tile store is not open";
        return false;
    }
    if (!ValidName(name) || size > MaxTileBytes)
    {
        m_error = "not a tile: " + name;
        return false;
    }
    const size_t bound = libdeflate_deflate_compress_bound(m_compressor, size);
    // Never shrunk, so later tiles of similar size need no new allocation.
    if (m_buffer.size() < HeaderSize + bound)
        m_buffer.resize(HeaderSize + bound);
    const size_t packed =
        libdeflate_deflate_compress(m_compressor, data, size, m_buffer.data() + HeaderSize, bound);
    if (packed == 0)
    {
        m_error = "cannot compress tile " + name;
        return false;
    }
    const uint64_t bytes = HeaderSize + packed;
    const auto old = m_sizes.find(name);
    const uint64_t replaced = old == m_sizes.end() ? 0 : old->second;
    // A tile that replaces another counts only by the difference: with 1000 bytes held, 300
    // replaced and 400 new, 1100 is compared with the limit. The old size is part of m_bytes, so
    // the subtraction cannot go below zero.
    if (m_bytes - replaced + bytes > m_limit)
    {
        m_error = "the tile store is full (" + std::to_string(m_limit >> 20) + " MB)";
        return false;
    }
    const uint64_t free = m_freeSpace ? m_freeSpace(m_folder) : FreeBytes(m_folder);
    // The whole new file counts here, not the difference, because the old one stays on disk until
    // the rename. A file of 1 MiB needs 257 MiB free.
    if (free < bytes + Reserve)
    {
        m_error = "the disk of the tile store is nearly full (" + m_folder + ")";
        return false;
    }
    unsigned char* h = m_buffer.data();
    std::memcpy(h, Magic, 4);
    Put32(h + 4, Version);
    Put64(h + 8, size);
    Put64(h + 16, packed);
    // Taken over the unpacked bytes, so Load checks the decompressed result and not just the file.
    Put32(h + 24, libdeflate_crc32(0, data, size));
    Put32(h + 28, 0);

    const std::string path = PathOf(name);
    // Tile files end in ".tile", so no tile's own path can be mistaken for a part file.
    const std::string part = path + ".part";
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
    {
        m_error = "cannot write to the tile store " + m_folder + ": " + std::strerror(errno);
        return false;
    }
    bool ok = WriteAll(fd, m_buffer.data(), size_t(bytes));
    int err = errno;
    // close can report a write error that came late; an earlier failure keeps its own errno.
    if (::close(fd) != 0 && ok)
    {
        ok = false;
        err = errno;
    }
    // The rename replaces an older tile in one step; until then that tile is untouched.
    if (ok && std::rename(part.c_str(), path.c_str()) != 0)
    {
        ok = false;
        err = errno;
    }
    if (!ok)
    {
        ::unlink(part.c_str());
        m_error = "cannot write to the tile store " + m_folder + ": " + std::strerror(err ? err : EIO);
        return false;
    }
    // The totals change only after the rename, so a failed Save leaves them matching the disk.
    m_bytes = m_bytes - replaced + bytes;
    m_sizes[name] = bytes;
    return true;
}

bool CTileStore::Load(const std::string& name, void* data, size_t size)
{
    if (!IsOpen() || !ValidName(name))
        return false;
    const int fd = ::open(PathOf(name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        m_error = "tile " + name + " is not in the store";
        return false;
    }
    unsigned char h[HeaderSize];
    bool ok = ReadAll(fd, h, HeaderSize) && std::memcmp(h, Magic, 4) == 0 && Get32(h + 4) == Version &&
              Get64(h + 8) == size;
    const uint64_t packed = ok ? Get64(h + 16) : 0;
    // Bounds the packed size before the buffer grows to it, so a damaged header cannot ask for a
    // huge allocation.
    ok = ok && packed > 0 && packed <= libdeflate_deflate_compress_bound(m_compressor, size);
    if (ok)
    {
        if (m_buffer.size() < packed)
            m_buffer.resize(size_t(packed));
        size_t out = 0;
        // With a place given for the output size, libdeflate accepts data that unpacks to less
        // than size, hence the comparison of out. Unpacking goes straight into data, so after a
        // failure its contents may be partly overwritten.
        ok = ReadAll(fd, m_buffer.data(), size_t(packed)) &&
             libdeflate_deflate_decompress(m_decompressor, m_buffer.data(), size_t(packed), data, size,
                                           &out) == LIBDEFLATE_SUCCESS &&
             out == size && libdeflate_crc32(0, data, size) == Get32(h + 24);
    }
    ::close(fd);
    if (!ok)
        m_error = "tile " + name + " of the store is damaged";
    return ok;
}
