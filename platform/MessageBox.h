#pragma once

#include "platform/MessageBoxService.h"

#include <QPointer>

class QWidget;

// QMessageBox, captioned "Marl Tav"; a box without a parent of its own is modal to the main window.
class CQtMessageBox : public IMessageBoxService
{
public:
    MsgAnswer Show(QObject* parent, const QString& text, MsgButtons buttons = MsgButtons::Ok,
                   MsgIcon icon = MsgIcon::None) override;
    MsgAnswer ShowCaptioned(QObject* parent, const QString& caption, const QString& text,
                            MsgButtons buttons = MsgButtons::Ok, MsgIcon icon = MsgIcon::None) override;
    void SetMainWindow(QWidget* window) { m_mainWindow = window; }

private:
    QPointer<QWidget> m_mainWindow;
};

namespace platform
{
// The service windows use; the program's QMessageBox unless a test installed another.
IMessageBoxService& MessageBoxes();
void SetMessageBoxes(IMessageBoxService* s); // not owned; null restores QMessageBox
// The program's own QMessageBox service.
CQtMessageBox& QtMessageBoxes();

// Shorthands the windows use.
MsgAnswer MessageBox(QWidget* parent, const QString& text, MsgButtons buttons = MsgButtons::Ok,
                     MsgIcon icon = MsgIcon::None);
MsgAnswer CaptionedMessageBox(QWidget* parent, const QString& caption, const QString& text,
                              MsgButtons buttons = MsgButtons::Ok, MsgIcon icon = MsgIcon::None);
} // namespace platform
