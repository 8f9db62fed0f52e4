// The receiving half of a link to the PLC: cuts whole records out of the bytes read from the link and
// hands each to the callback of its type, acknowledgements and status messages to the status callback,
// commands nowhere, every other record to the data callback. The link's reader thread drives it; the
// fuzzer feeds it from memory.
#pragma once

#include "netutils/QvStreamFramer.h"
#include "remotemarl/MarlCallback.h"

#include <cstddef>

class CMarlReceiver
{
public:
    CMarlReceiver(MarlCallback status, void* statusContext, MarlCallback data, void* dataContext);

    // Room for at least n bytes straight from the link; then how many came, and every record now whole is
    // delivered.
    unsigned char* WriteArea(size_t n);
    void Received(size_t n);
    // True while a record's header claims more bytes than have come.
    bool Waiting() const;
    // The link has been quiet for a moment: a record still short of its claimed length is taken for a lie
    // and the records it held back are delivered.
    void Quiet();
    // The link has ended: the records still held behind a length that lied come now.
    void Ended();
    // The library's report of a lost link: an acknowledgement with status 0 to the status callback.
    void ReportLost();
    // Forgets every byte held, as a new link starts (the buffer, a few MB, is kept: the fuzzer feeds one
    // receiver link after link).
    void Reset() { m_framer.Reset(); }

private:
    void DeliverWhole();
    void Deliver(const unsigned char* record, size_t length);

    CQvStreamFramer m_framer;
    MarlCallback m_status;
    void* m_statusContext;
    MarlCallback m_data;
    void* m_dataContext;
};
