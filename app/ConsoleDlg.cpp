/*
 * Keeps track of the one console window that TheConsole() hands out and answers lookups of its
 * pages, controls and display flags. A lookup with an unknown index or id gives null or false, so
 * callers test the result instead of the range. Messages posted to the window arrive in event(),
 * which passes data and status notices to the record intake and leaves other events to QDialog.
 * The destructor stops the timers and removes the display windows before the dialog itself goes.
 */
#include "app/ConsoleDlg.h"

#include "platform/AppMessage.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/MoveResizeWatcher.h"
#include "platform/Sound.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTimerEvent>
#include <QTreeWidget>
#include <QWindow>

namespace
{
// Not an owner: the constructor sets it and the destructor clears it, so it is null while no
// console exists.
CConsoleDlg* g_console = nullptr;

// Display index -> its button on the console.
constexpr int DisplayButtonId[CDisplayManager::DisplayCount] = {
    ConsoleId::ViewSssHf, ConsoleId::ViewSssLf,   ConsoleId::ViewSbp,        ConsoleId::ViewAttitudes,
    ConsoleId::ViewDepth, ConsoleId::ViewHeading, ConsoleId::ViewNavigation, ConsoleId::ViewDataTable,
    ConsoleId::ViewBathy, ConsoleId::ViewWedge};
} // namespace

const char* const CConsoleDlg::QuitQuestion = "    Are you absolutely sure you want to quit?";
const char* const CConsoleDlg::IdleTitle = "Marl Tav - SYSTEM IDLE";
const char* const CConsoleDlg::RecordingTitle = "Marl Tav - SYSTEM RECORDING";

CConsoleDlg* TheConsole()
{
    return g_console;
}

CConsoleDlg::CConsoleDlg(QWidget* parent) : QDialog(parent)
{
    // Set before BuildControls(), so code called from there can already reach the window through
    // TheConsole().
    g_console = this;
    BuildControls();
}

CConsoleDlg::~CConsoleDlg()
{
    for (auto it = m_timerIds.cbegin(); it != m_timerIds.cend(); ++it)
        killTimer(it.value());
    m_timerIds.clear();
    m_displays.DestroyDisplays();
    delete m_alarmDisplay;
    // If a second console was constructed meanwhile, the pointer is already that one's and must
    // survive the end of this one.
    if (g_console == this)
        g_console = nullptr;
}

void CConsoleDlg::BuildControls()
{
    // Laid out by hand like the template: the size steps cut the window at fixed heights.
}

void CConsoleDlg::Initialise() {}

void CConsoleDlg::ToggleDisplay(int) {}
void CConsoleDlg::RaiseAlarmAlert() {}
void CConsoleDlg::LowerAlarmAlert() {}
void CConsoleDlg::ClearAlarmAlert() {}
void CConsoleDlg::SetReportRefresh(int, int) {}
void CConsoleDlg::RefreshReport() {}

QWidget* CConsoleDlg::Page(int index) const
{
    // Both ends are checked before the array is read: -1 and ConsolePage::Count give null, Count -
    // 1 is the last valid index.
    if (index < 0 || index >= ConsolePage::Count)
        return nullptr;
    return m_pages[index];
}

void CConsoleDlg::PostToPage(int index, unsigned msg, std::uintptr_t wParam, std::intptr_t lParam)
{
    // A message for a page that does not exist is dropped without notice to the sender.
    if (QWidget* page = Page(index))
        PostAppMessage(page, msg, wParam, lParam);
}

QWidget* CConsoleDlg::Control(int id) const
{
    // value() returns null for an unknown id and, unlike operator[], adds no entry.
    return m_controls.value(id, nullptr);
}

bool CConsoleDlg::DisplayShown(int index) const
{
    return index >= 0 && index < CDisplayManager::DisplayCount && m_shown[index];
}

int CConsoleDlg::StepHeight(int) const
{
    return 0;
}

void CConsoleDlg::StopPlayback() {}
bool CConsoleDlg::AskQuit()
{
    return false;
}
void CConsoleDlg::OnStop() {}

bool CConsoleDlg::event(QEvent* e)
{
    if (e->type() == CAppMessageEvent::EventType())
    {
        switch (static_cast<CAppMessageEvent*>(e)->Message())
        {
        case AppMsg::DataReady:
            // The time sync setting is handed over before each run of the intake, so a change
            // takes effect with the next data message.
            m_intake.SetTimeSync(m_timeSync);
            m_intake.OnDataReady();
            return true;
        case AppMsg::StatusReady:
            m_intake.OnStatusReady();
            return true;
        default:
            break;
        }
    }
    return QDialog::event(e);
}

void CConsoleDlg::timerEvent(QTimerEvent* e)
{
    QDialog::timerEvent(e);
}
void CConsoleDlg::keyPressEvent(QKeyEvent* e)
{
    QDialog::keyPressEvent(e);
}
void CConsoleDlg::closeEvent(QCloseEvent* e)
{
    QDialog::closeEvent(e);
}
// QDialog calls this for Escape, and from its closeEvent() for the window's close button. With
// nothing done here, neither hides a visible console or emits finished.
void CConsoleDlg::reject() {}
void CConsoleDlg::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
}
void CConsoleDlg::paintEvent(QPaintEvent* e)
{
    QDialog::paintEvent(e);
}
void CConsoleDlg::mousePressEvent(QMouseEvent* e)
{
    QDialog::mousePressEvent(e);
}
void CConsoleDlg::contextMenuEvent(QContextMenuEvent* e)
{
    QDialog::contextMenuEvent(e);
}
void CConsoleDlg::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
}
