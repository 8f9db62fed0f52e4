#pragma once

#include "netutils/QvProtocol.h"

#include <QString>

// One entry of the alarm and status list: an alarm, warning or status message of the PLC, parsed by its
// message code.
struct AlarmRecord
{
    enum Type
    {
        TypeStatus = 0,
        TypeAlarm = 1,
        TypeWarning = 2 // no message code makes one
    };
    enum State
    {
        Cleared = 0,
        Active = 1,
        Acknowledged = 2,
        Disabled = 3
    };
    static constexpr int None = -1;
    static constexpr int InfoLength = 255;

    int type = TypeAlarm;
    tagQVTIME stamp{};
    int sensorId = None;
    int state = Active;
    int code = 0;
    int numberA = None; // cause, first dropped ping, client index
    int numberB = None; // internal code, last dropped ping, message id
    QString info;       // at most InfoLength characters
};

// An entry and what its message asks of the console besides.
struct AlarmParse
{
    AlarmRecord entry;
    bool healthPassed = false; // code 0: the alert's all-clear
    bool linkClosed = false;   // code 15: the link pages drop the link
};

namespace alarms
{
// The list's columns, left to right.
enum Column
{
    ColumnType,
    ColumnStatus,
    ColumnTimeTag,
    ColumnSensor,
    ColumnInfo,
    ColumnCause,
    ColumnCount
};

// The message text parsed by its code into an entry stamped with the record's time. Only the first three
// commas separate fields; a field the text lacks leaves its number at None and its text empty.
AlarmParse Parse(const QString& text, int code, const tagQVTIME& stamp);

QString TypeName(int type);
QString StateName(int state);
// The cause of a code-4 message by its index; an index outside 0 to 4 reads "Unknown".
QString CauseName(int cause);
QString ColumnTitle(int column);
// The column's width in pixels.
int ColumnWidth(int column);
// The text of the entry's cell in the given column.
QString CellText(const AlarmRecord& entry, int column);
} // namespace alarms
