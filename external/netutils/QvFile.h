// ".sqv" files: QV records back to back, nothing else.
#pragma once

#include "netutils/QvProtocol.h"
#include <cstdint>
#include <cstdio>
#include <string>

// Stand-in for the 64-bit file position the interface hands back.
struct LARGE_INTEGER
{
    int64_t QuadPart = 0;
};

enum tagQvFILEMODE : uint32_t
{
    QV_FILE_READ = 0,
    QV_FILE_WRITE = 1, // create or truncate
    QV_FILE_APPEND = 2,
};

class CQvFile
{
public:
    CQvFile() = default;
    ~CQvFile();
    CQvFile(const CQvFile&) = delete;
    CQvFile& operator=(const CQvFile&) = delete;

    bool Open(const char* path, const tagQvFILEMODE& mode);
    bool IsOpen() const { return m_file != nullptr; }

    // Reads the next whole record into buffer. False at the end of the file and at the first
    // truncated or damaged record (or one larger than maxSize); the read stops there for good and
    // StopReason()/StopOffset() say why and where. position, when given, receives the record's
    // file offset. flag is unused.
    bool Read(unsigned char* buffer, unsigned long& size, const unsigned long& maxSize, const bool& flag,
              LARGE_INTEGER* position);

    // Appends one record as given (files open for writing).
    bool Write(const unsigned char* record, unsigned long size);

    bool Close();

    enum class Stop
    {
        None,
        End,       // clean end of file
        Truncated, // a record starts but the file ends inside it
        Damaged,   // not a record where one should start (see Check())
        TooLarge,  // a sound header whose record does not fit the caller's buffer
        IoError,
    };
    Stop StopReason() const { return m_stop; }
    QvCheck StopCheck() const { return m_check; }
    int64_t StopOffset() const { return m_stopOffset; }
    int64_t Offset() const { return m_offset; } // where the next record starts (reads) / file size (writes)

private:
    bool Fail(Stop stop, QvCheck check = QvCheck::Ok);

    std::FILE* m_file = nullptr;
    bool m_writing = false;
    Stop m_stop = Stop::None;
    QvCheck m_check = QvCheck::Ok;
    int64_t m_offset = 0;
    int64_t m_stopOffset = -1;
};
