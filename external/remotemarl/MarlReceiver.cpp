/*
 * Passes bytes read from the link through the framer and hands each record that comes out to a
 * callback chosen by its type, on the calling thread. WriteArea comes first, then Received with
 * the count; Quiet and Ended release what a false length held back.
 */
#include "remotemarl/MarlReceiver.h"

#include "netutils/QvRecord.h"

#include <chrono>
#include <vector>

CMarlReceiver::CMarlReceiver(MarlCallback status, void* statusContext, MarlCallback data, void* dataContext)
    : m_status(status), m_statusContext(statusContext), m_data(data), m_dataContext(dataContext)
{
}

unsigned char* CMarlReceiver::WriteArea(size_t n)
{
    return m_framer.WriteArea(n);
}

void CMarlReceiver::Received(size_t n)
{
    m_framer.Commit(n);
    DeliverWhole();
}

bool CMarlReceiver::Waiting() const
{
    return m_framer.Waiting();
}

void CMarlReceiver::Quiet()
{
    m_framer.LinkQuiet();
    DeliverWhole();
}

void CMarlReceiver::Ended()
{
    // One Quiet gives up on one waiting header, and the bytes behind it may hold another that
    // waits, so this repeats until none does.
    while (m_framer.Waiting())
        Quiet();
    DeliverWhole();
}

void CMarlReceiver::ReportLost()
{
    using namespace std::chrono;
    const QvTime now = QvTimeFromUnix(duration<double>(system_clock::now().time_since_epoch()).count());
    std::vector<unsigned char> ack = QvBuildAcknowledge(QvDevice::System, now, 0, 0, 0);
    if (m_status)
        m_status(m_statusContext, ack.data(), static_cast<unsigned long>(ack.size()));
}

void CMarlReceiver::DeliverWhole()
{
    // The record lies in the framer's own buffer and the next call of Next may invalidate it, so a
    // callback must copy what it wants to keep.
    const unsigned char* record = nullptr;
    size_t length = 0;
    while (m_framer.Next(record, length))
        Deliver(record, length);
}

void CMarlReceiver::Deliver(const unsigned char* record, size_t length)
{
    const uint32_t type = QvGetU32(record + 32);
    auto* bytes = const_cast<unsigned char*>(record);
    if (type == QvType::Acknowledge || type == QvType::StatusMessage)
    {
        if (m_status)
            m_status(m_statusContext, bytes, static_cast<unsigned long>(length));
    }
    else if (type != QvType::Command)
    {
        if (m_data)
            m_data(m_dataContext, bytes, static_cast<unsigned long>(length));
    }
}
