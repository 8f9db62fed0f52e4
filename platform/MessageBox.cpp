/*
 * Shows modal message boxes with QMessageBox and turns the button pressed into a MsgAnswer. The
 * shorthand functions go to the installed service, or to the built-in one when none is set. The
 * built-in Show only adds the program's caption and hands over to ShowCaptioned, where the box is
 * made. The main window belongs to the built-in service, so it stays set while another service is
 * installed.
 */
#include "platform/MessageBox.h"

#include <QMessageBox>
#include <QWidget>

MsgAnswer CQtMessageBox::Show(QObject* parent, const QString& text, MsgButtons buttons, MsgIcon icon)
{
    return ShowCaptioned(parent, QStringLiteral("Marl Tav"), text, buttons, icon);
}

MsgAnswer CQtMessageBox::ShowCaptioned(QObject* parent, const QString& caption, const QString& text,
                                       MsgButtons buttons, MsgIcon icon)
{
    // A parent that is not a widget counts as none. The main window is held in a QPointer, which
    // turns null when the window is destroyed, so the box then simply has no parent.
    QWidget* owner = qobject_cast<QWidget*>(parent);
    QMessageBox box(owner ? owner : m_mainWindow.data());
    box.setWindowTitle(caption);
    box.setText(text);
    switch (icon)
    {
    case MsgIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MsgIcon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case MsgIcon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case MsgIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case MsgIcon::None:
        break;
    }
    switch (buttons)
    {
    case MsgButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MsgButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case MsgButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    // exec runs an event loop of its own, so timers and posted events are still handled while the
    // caller waits here.
    switch (box.exec())
    {
    case QMessageBox::Yes:
        return MsgAnswer::Yes;
    case QMessageBox::No:
        return MsgAnswer::No;
    case QMessageBox::Cancel:
        return MsgAnswer::Cancel;
    default:
        break;
    }
    // Closing a question box without an answer counts as its safe answer.
    if (buttons == MsgButtons::YesNo)
        return MsgAnswer::No;
    if (buttons == MsgButtons::YesNoCancel)
        return MsgAnswer::Cancel;
    // An OK box has a single answer, so pressing its button and closing it both end here.
    return MsgAnswer::Ok;
}

namespace platform
{
namespace
{
CQtMessageBox g_qtBoxes;
IMessageBoxService* g_boxes = nullptr;
} // namespace

CQtMessageBox& QtMessageBoxes()
{
    return g_qtBoxes;
}

IMessageBoxService& MessageBoxes()
{
    return g_boxes ? *g_boxes : g_qtBoxes;
}

void SetMessageBoxes(IMessageBoxService* s)
{
    g_boxes = s;
}

MsgAnswer MessageBox(QWidget* parent, const QString& text, MsgButtons buttons, MsgIcon icon)
{
    return MessageBoxes().Show(parent, text, buttons, icon);
}

MsgAnswer CaptionedMessageBox(QWidget* parent, const QString& caption, const QString& text,
                              MsgButtons buttons, MsgIcon icon)
{
    return MessageBoxes().ShowCaptioned(parent, caption, text, buttons, icon);
}
} // namespace platform
