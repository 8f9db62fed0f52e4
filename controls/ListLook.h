#pragma once

#include <QColor>

class QTreeView;

// The lists' colours, for what stands beside a list in the same look.
inline QColor ListBackground()
{
    return QColor(0, 35, 0);
}
inline QColor ListText()
{
    return QColor(0, 255, 55);
}

// The system's lists of rows (the alarm window's, the contact list): one row a line, no tree, several
// rows selectable, centred titles in fixed places, green text on dark green, and a selection that looks
// the same with or without the focus.
void SetListLook(QTreeView* view);
