// Alarm texts of any shape into the alarm list: parsed only as far as they go, and whatever the messages,
// the list's count of active entries stays true through the operator's operations.
#include "monitor/AlarmList.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CAlarmList list;
    size_t at = 0;
    // Each message: code, mode and the operator's step in three bytes, then a text up to the next 0xFF.
    while (at + 3 <= size)
    {
        const int code = int(int8_t(data[at]));
        const int mode = data[at + 1] & 1;
        const int step = data[at + 2];
        at += 3;
        size_t end = at;
        while (end < size && data[end] != 0xFF)
            ++end;
        const QString text =
            QString::fromLatin1(reinterpret_cast<const char*>(data + at), qsizetype(end - at));
        at = end + 1;
        list.AddMessage(text, 1, mode, code, {});
        const std::vector<int> rows{step % 8, step / 8 % 8};
        switch (step % 5)
        {
        case 1:
            list.Acknowledge(rows);
            break;
        case 2:
            list.Cancel(rows);
            break;
        case 3:
            list.Enable(rows);
            break;
        default:
            break;
        }
        int active = 0;
        for (int i = 0; i < list.Count(); ++i)
        {
            const AlarmRecord& e = list.Entry(i);
            active += e.state == AlarmRecord::Active;
            if (e.info.size() > AlarmRecord::InfoLength)
                std::abort();
            for (int c = 0; c < alarms::ColumnCount; ++c)
                (void)alarms::CellText(e, c);
        }
        if (active != list.ActiveCount())
            std::abort();
    }
    return 0;
}
