// What a console receives from the PLC over the real client, in arrival order, for the end-to-end tests.
#pragma once

#include "netutils/QvProtocol.h"
#include "netutils/QvStatus.h"
#include "remotemarl/MarlRemoteClient.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace plctest
{
// One record as the client handed it over, with a flag for which callback brought it. CInbox fills
// these from the client's two callbacks and keeps them in one list, so a test can send a command,
// wait for a matching record and then check what came after it by index. The readers return
// stand-by values instead of reading past a short record.
struct Received
{
    std::vector<unsigned char> bytes;
    bool status = false;
    uint32_t Type() const { return bytes.size() >= 40 ? QvGetU32(&bytes[32]) : 0; }
    uint32_t Device() const { return bytes.size() >= 40 ? QvGetU32(&bytes[36]) : 0; }
    const unsigned char* Payload() const { return bytes.data() + QV_HEADER_SIZE; }
    // A record shorter than QV_MIN_RECORD counts as having no payload; without the test the
    // unsigned subtraction would wrap to a huge length.
    size_t PayloadLength() const { return bytes.size() >= QV_MIN_RECORD ? bytes.size() - QV_MIN_RECORD : 0; }
    // With a 12-byte payload U32(8) is the last word that fits; U32(9) gives 0xFFFFFFFF, which
    // fails the comparison in a test instead of reading past the end.
    uint32_t U32(size_t at) const
    {
        return at + 4 <= PayloadLength() ? QvGetU32(Payload() + at) : 0xFFFFFFFF;
    }
    float F32(size_t at) const { return at + 4 <= PayloadLength() ? QvGetF32(Payload() + at) : -1e30f; }
    // Acknowledgement: status, id, code.
    bool IsAck(uint32_t code) const { return status && Type() == 11000 && U32(8) == code; }
    // Status message fields and text.
    bool IsMessage(uint32_t type, int code) const
    {
        return status && Type() == 11002 && U32(0) == type && static_cast<int>(U32(8)) == code;
    }
    std::string Text() const
    {
        CQvStatus s;
        tagEMESSAGETYPE t;
        tagEMODE m;
        int c;
        // Decoded from a copy, because this method is const and the stored bytes must stay as they
        // arrived.
        std::vector<unsigned char> copy = bytes;
        const unsigned long n = static_cast<unsigned long>(copy.size());
        return s.Decode(copy.data(), n, false, t, m, c) ? s.Message() : std::string("<undecodable>");
    }
};

class CInbox
{
public:
    static void OnStatus(void* c, unsigned char* b, unsigned long n)
    {
        static_cast<CInbox*>(c)->Add(true, b, n);
    }
    static void OnData(void* c, unsigned char* b, unsigned long n)
    {
        static_cast<CInbox*>(c)->Add(false, b, n);
    }

    // Waits until some record from index `from` on satisfies the predicate; its index, or -1.
    long WaitFor(size_t from, const std::function<bool(const Received&)>& match,
                 std::chrono::milliseconds timeout = std::chrono::milliseconds(10000))
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        long found = -1;
        // The predicate is tried before the first sleep, so a record that is already here is found
        // at once. It runs with m_mutex held: a match that calls a method of this inbox would
        // deadlock.
        m_changed.wait_for(lock, timeout,
                           [&]
                           {
                               for (size_t i = from; i < m_records.size(); ++i)
                                   if (match(m_records[i]))
                                   {
                                       found = static_cast<long>(i);
                                       return true;
                                   }
                               return false;
                           });
        return found;
    }
    size_t Size()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_records.size();
    }
    // Returns a copy, since Add may move the vector's elements at any moment. An index past the
    // end throws.
    Received At(size_t i)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_records.at(i);
    }
    std::vector<Received> Snapshot()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_records;
    }

private:
    void Add(bool status, unsigned char* b, unsigned long n)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Records are only ever appended, so an index once returned stays valid.
        m_records.push_back({std::vector<unsigned char>(b, b + n), status});
        m_changed.notify_all();
    }
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Received> m_records;
};

inline bool Connect(CMarlRemoteClient& client, CInbox& inbox, unsigned port)
{
    // Both callbacks get the same inbox, which puts status and data records into one common order.
    return client.Connect(&CInbox::OnStatus, &inbox, &CInbox::OnData, &inbox, "127.0.0.1", port);
}
} // namespace plctest
