#pragma once

#include <QKeyEvent>

// Escape, Enter and Ctrl+Break would close the console around a settings page; a page takes them
// itself. True (and the event accepted) when e is one of them.
inline bool SwallowClosingKey(QKeyEvent* e)
{
    const int key = e->key();
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter ||
        (key == Qt::Key_Pause && (e->modifiers() & Qt::ControlModifier)))
    {
        e->accept();
        return true;
    }
    return false;
}
