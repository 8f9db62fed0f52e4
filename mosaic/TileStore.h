#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct libdeflate_compressor;
struct libdeflate_decompressor;

// Where tiles that are not needed for a while wait on disk: one file each in a folder of the store's
// own, written whole (beside its place, then moved there) and compressed, with a check over its bytes.
// The folder is the store's for its life and goes with it; a folder another store left behind (a
// program that did not end well) is cleared when the next store opens beside it. One thread only.
class CTileStore
{
public:
    // The disk must keep this much free beside the store: the store refuses a tile rather than fill it.
    static constexpr uint64_t Reserve = 256ull << 20;
    static constexpr uint64_t DefaultLimit = 16ull << 30;

    CTileStore();
    ~CTileStore();
    CTileStore(const CTileStore&) = delete;
    CTileStore& operator=(const CTileStore&) = delete;

    // Makes a folder of its own under parent/"mosaic-store" (parent and it made where absent). False,
    // with Error() saying why, when it cannot.
    bool Open(const std::string& parent);
    // Removes the folder and its tiles.
    void Close();
    bool IsOpen() const { return !m_folder.empty(); }
    const std::string& Folder() const { return m_folder; }

    // At most this many bytes of tiles on disk.
    void SetLimit(uint64_t bytes) { m_limit = bytes; }
    uint64_t Limit() const { return m_limit; }
    uint64_t Bytes() const { return m_bytes; }

    // Writes size bytes under name (letters, digits, '-', '_' and '.'). False, with Error() saying why,
    // when the store is not open, is full, the disk is nearly full or the write fails; a tile stored
    // under that name before is then still there.
    bool Save(const std::string& name, const void* data, size_t size);
    // Reads the tile stored under name into exactly size bytes. False when there is none, or its file
    // is damaged or holds another size.
    bool Load(const std::string& name, void* data, size_t size);
    // What went wrong last, in words for the operator.
    const std::string& Error() const { return m_error; }

    // For tests: the disk's free bytes as the store sees them.
    void SetFreeSpaceProbe(uint64_t (*probe)(const std::string& folder)) { m_freeSpace = probe; }

private:
    std::string PathOf(const std::string& name) const;
    static bool ValidName(const std::string& name);

    std::string m_folder;
    int m_lock = -1;
    uint64_t m_limit = DefaultLimit;
    uint64_t m_bytes = 0;
    std::string m_error;
    std::unordered_map<std::string, uint64_t> m_sizes; // bytes on disk of each tile, for the total
    libdeflate_compressor* m_compressor = nullptr;
    libdeflate_decompressor* m_decompressor = nullptr;
    std::vector<unsigned char> m_buffer;
    uint64_t (*m_freeSpace)(const std::string& folder) = nullptr;
};
