#pragma once

#include "netutils/QvFile.h"

#include <QTimer>
#include <memory>
#include <string>

class QObject;

// Replays a ".sqv" file one record per timer tick through the same data callback the controller
// link feeds, so every display behaves as it does on line. The end of the file is the second failed
// read after the start; the notify window then gets 0x8000.
class CQvFilePlayer
{
public:
    using Callback = void (*)(void* context, unsigned char* bytes, unsigned long length);
    // One intake slot: every record the link can deliver, so no recorded record ends a file early.
    static constexpr unsigned long BufferSize = QV_MAX_RECORD;

    CQvFilePlayer();
    ~CQvFilePlayer();
    CQvFilePlayer(const CQvFilePlayer&) = delete;
    CQvFilePlayer& operator=(const CQvFilePlayer&) = delete;

    // Takes the callback and its context and allocates the record buffer.
    void Init(void* context, Callback callback);
    bool Open(const std::string& path);
    void Close();
    // Close and open the same path again.
    bool Rewind();
    // Frees the buffer and closes the file.
    void Release();
    void Start(int periodMs);
    void Stop();
    // Changes the period of a running playback at once.
    void SetPeriod(int periodMs);
    void SetNotifyWindow(QObject* window) { m_notify = window; }
    bool IsOpen() const { return m_open; }
    bool IsRunning() const { return m_timer.isActive(); }
    int Period() const { return m_timer.interval(); }
    const std::string& Path() const { return m_path; }
    int FailedReads() const { return m_failedReads; }

    // One tick: one record to the callback, or one failed read.
    void Step();

private:
    std::string m_path;
    CQvFile m_file;
    bool m_open = false;
    static constexpr tagQvFILEMODE OpenMode = QV_FILE_READ;
    std::unique_ptr<unsigned char[]> m_buffer;
    unsigned long m_recordSize = 0;
    unsigned long m_maxSize = BufferSize;
    Callback m_callback = nullptr;
    void* m_context = nullptr;
    QObject* m_notify = nullptr;
    int m_failedReads = 0;
    QTimer m_timer;
};
