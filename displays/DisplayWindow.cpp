#include "displays/DisplayWindow.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

CDisplayWindow::CDisplayWindow(int index, QWidget* parent) : QDialog(parent), m_index(index)
{
    setModal(false);
}

CDisplayWindow::~CDisplayWindow() = default;

void CDisplayWindow::ReleaseImages() {}

void CDisplayWindow::closeEvent(QCloseEvent* event)
{
    // The owner hides the window and keeps its button and flag in step; the window lives on.
    event->ignore();
    if (m_owner)
        m_owner->DisplayClosed(m_index);
    if (isVisible())
        hide(); // shown behind the owner's back: its button and flag already say hidden
}

void CDisplayWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
    {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CDisplayWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && windowHandle())
    {
        windowHandle()->startSystemMove();
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

// Escape must never dismiss a display window.
void CDisplayWindow::reject() {}
