#pragma once

class QTreeView;

// The system's lists of rows (the alarm window's, the contact list): one row a line, no tree, several
// rows selectable, centred titles in fixed places, green text on dark green, and a selection that looks
// the same with or without the focus.
void SetListLook(QTreeView* view);
