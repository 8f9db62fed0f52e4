/*
 * Reads and writes files of back-to-back QV records through one stdio handle that the object owns.
 * Open resets the stop state and running offset; Read then takes one record at a time, sized by
 * its header and checked by CRC. Any stop goes through Fail, which latches reason and offset, so
 * later reads return false until the next successful Open. Write does not check the record's
 * contents.
 */
#include "netutils/QvFile.h"

CQvFile::~CQvFile()
{
    Close();
}

bool CQvFile::Open(const char* path, const tagQvFILEMODE& mode)
{
    // Done before the arguments are checked, so an Open that fails on a null path or unknown mode
    // has still closed the previous file.
    Close();
    if (path == nullptr)
        return false;
    const char* how = nullptr;
    switch (mode)
    {
    case QV_FILE_READ:
        how = "rb";
        break;
    case QV_FILE_WRITE:
        how = "wb";
        break;
    case QV_FILE_APPEND:
        how = "ab";
        break;
    default:
        return false;
    }
    m_file = std::fopen(path, how);
    if (m_file == nullptr)
        return false;
    m_writing = mode != QV_FILE_READ;
    m_stop = Stop::None;
    m_check = QvCheck::Ok;
    m_stopOffset = -1;
    m_offset = 0;
    // C does not fix the initial position of an append stream, so it is moved to the end before
    // ftell gives the size.
    if (mode == QV_FILE_APPEND && std::fseek(m_file, 0, SEEK_END) == 0)
        m_offset = std::ftell(m_file);
    return true;
}

bool CQvFile::Fail(Stop stop, QvCheck check)
{
    m_stop = stop;
    m_check = check;
    // m_offset advances only after a whole record, so this is where the failing record starts.
    m_stopOffset = m_offset;
    return false;
}

bool CQvFile::Read(unsigned char* buffer, unsigned long& size, const unsigned long& maxSize,
                   const bool& /*flag*/, LARGE_INTEGER* position)
{
    size = 0;
    if (m_file == nullptr || m_writing || buffer == nullptr)
        return false;
    if (m_stop != Stop::None)
        return false; // a stopped read stays stopped
    if (maxSize < QV_HEADER_SIZE)
        return Fail(Stop::TooLarge);

    size_t got = std::fread(buffer, 1, QV_HEADER_SIZE, m_file);
    if (got == 0)
        return std::ferror(m_file) ? Fail(Stop::IoError) : Fail(Stop::End);
    uint32_t total = 0;
    QvCheck check = CQvProtocol::CheckHeader(buffer, got, &total);
    if (check == QvCheck::TooShort)
        return Fail(Stop::Truncated, check);
    if (check != QvCheck::Ok)
        return Fail(Stop::Damaged, check);
    // CheckHeader looks at 16 bytes only: a 20-byte tail with sound fields passes it and is caught
    // here.
    if (got < QV_HEADER_SIZE)
        return Fail(Stop::Truncated, QvCheck::TooShort);
    if (total > maxSize)
        return Fail(Stop::TooLarge);

    // At least 4, because CheckHeader refuses totals below 52.
    size_t rest = total - QV_HEADER_SIZE;
    if (std::fread(buffer + QV_HEADER_SIZE, 1, rest, m_file) != rest)
        return std::ferror(m_file) ? Fail(Stop::IoError) : Fail(Stop::Truncated, QvCheck::TooShort);
    check = CQvProtocol::Check(buffer, total);
    if (check != QvCheck::Ok)
        return Fail(Stop::Damaged, check);

    if (position)
        position->QuadPart = m_offset;
    m_offset += total;
    size = total;
    return true;
}

bool CQvFile::Write(const unsigned char* record, unsigned long size)
{
    if (m_file == nullptr || !m_writing || record == nullptr || size == 0)
        return false;
    if (std::fwrite(record, 1, size, m_file) != size)
        return false;
    m_offset += size;
    return true;
}

bool CQvFile::Close()
{
    if (m_file == nullptr)
        return false;
    bool ok = std::fclose(m_file) == 0;
    // Cleared even when fclose fails, since the handle may not be used again either way.
    m_file = nullptr;
    m_writing = false;
    return ok;
}
