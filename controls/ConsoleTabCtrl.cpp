/*
 * Couples a tab strip to seven page widgets that share one area, so that the tab index picks the
 * page on show. Pages are handed over with SetPage; CreatePages then fills the gaps with
 * placeholders and turns on switching. From there a change on the strip runs through
 * OnSelectionChanged, which hides the old page and shows the new one. Calls for the pages go
 * through ForwardTo, which drops a call if the page lacks the interface and does not care whether
 * the page is showing. m_created divides the two phases, and DestroyPages sets it back.
 */
#include "controls/ConsoleTabCtrl.h"

#include "platform/AppMessage.h"

#include <QEvent>
#include <QFrame>
#include <QMouseEvent>
#include <QTabBar>

namespace
{
// Stands in for a page that is not built: an empty area that takes nothing.
class CPlaceholderPage : public QWidget
{
public:
    using QWidget::QWidget;
};
} // namespace

CConsoleTabCtrl::CConsoleTabCtrl(QWidget* parent) : QWidget(parent)
{
    m_pane = new QFrame(this);
    m_pane->setFrameShape(QFrame::StyledPanel);
    m_pane->setFrameShadow(QFrame::Raised);
    m_bar = new QTabBar(this);
    m_bar->setDrawBase(false);
    m_bar->setExpanding(false);
    m_bar->installEventFilter(this);
    // The tab index is the page index; any change of the selected tab (a press, the keyboard or a
    // tab taken away) shows that page.
    connect(m_bar, &QTabBar::currentChanged, this, &CConsoleTabCtrl::OnSelectionChanged);
}

CConsoleTabCtrl::~CConsoleTabCtrl()
{
    DestroyPages();
}

int CConsoleTabCtrl::AddTab(const QString& text)
{
    return m_bar->addTab(text);
}

// A tab put in ahead of others raises their indexes, and so changes which page each of them opens;
// the tabs must stay in page order.
int CConsoleTabCtrl::InsertTab(int index, const QString& text)
{
    return m_bar->insertTab(index, text);
}

// Takes away the tab but keeps its page. If that tab was selected, the strip picks another and
// OnSelectionChanged follows.
void CConsoleTabCtrl::RemoveTab(int index)
{
    if (index >= 0 && index < m_bar->count())
        m_bar->removeTab(index);
}

int CConsoleTabCtrl::TabCount() const
{
    return m_bar->count();
}

QString CConsoleTabCtrl::TabText(int index) const
{
    return m_bar->tabText(index);
}

int CConsoleTabCtrl::SelectedTab() const
{
    return m_bar->currentIndex();
}

void CConsoleTabCtrl::SelectTab(int index)
{
    if (index >= 0 && index < m_bar->count())
        m_bar->setCurrentIndex(index);
}

QRect CConsoleTabCtrl::TabRect(int index) const
{
    return m_bar->tabRect(index).translated(m_bar->pos());
}

// On false the caller still owns the page. On success an earlier page at this index is deleted, so
// pointers to it go stale.
bool CConsoleTabCtrl::SetPage(int index, QWidget* page)
{
    if (m_created || index < 0 || index >= PageCount || !page)
        return false;
    delete m_pages[std::size_t(index)];
    m_pages[std::size_t(index)] = page;
    page->setParent(this);
    page->hide();
    return true;
}

void CConsoleTabCtrl::CreatePages()
{
    if (m_created)
        return;
    for (std::size_t i = 0; i < m_pages.size(); ++i)
    {
        if (!m_pages[i])
            m_pages[i] = new CPlaceholderPage(this);
        m_pages[i]->setParent(this);
        m_pages[i]->hide();
    }
    m_created = true;
    // Selection changes before this point were ignored, so the start page is set here and not read
    // from the strip.
    m_current = 0;
    PlacePages();
    m_pages[0]->show();
    m_pages[0]->raise();
}

QRect CConsoleTabCtrl::DisplayArea() const
{
    // The first tab's place on an unscrolled strip: the strip's left edge, as high as the strip. Its
    // on-screen rectangle moves when a narrow strip scrolls, and the pages must not move with it.
    const int left = m_bar->x();
    // One pixel is left free on each side for the pane's frame. With a strip 24 high at the origin
    // of a 400 by 300 control, the pages start at 0, 25 and measure 399 by 274.
    const int top = m_bar->y() + m_bar->height() + 1;
    return QRect(left, top, width() - left - 1, height() - top - 1);
}

void CConsoleTabCtrl::PlacePages()
{
    // The strip is placed first, because DisplayArea and the pane are worked out from its position
    // and height.
    m_bar->setGeometry(0, 0, width(), m_bar->sizeHint().height());
    const QRect area = DisplayArea();
    m_pane->setGeometry(0, m_bar->height() - 1, width(), height() - m_bar->height() + 1);
    // The pane overlaps the strip by one row and lies under the pages, so it has to be at the
    // bottom of the stack.
    m_pane->lower();
    for (QWidget* page : m_pages)
        if (page)
            page->setGeometry(area);
}

void CConsoleTabCtrl::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    PlacePages();
}

bool CConsoleTabCtrl::eventFilter(QObject* watched, QEvent* e)
{
    // New or removed tabs change the strip's height hint.
    if (watched == m_bar && (e->type() == QEvent::LayoutRequest))
        PlacePages();
    return QWidget::eventFilter(watched, e);
}

void CConsoleTabCtrl::OnSelectionChanged(int index)
{
    // The strip reports -1 when its last tab goes; the current page then stays on show.
    if (!m_created || index < 0 || index >= PageCount || index == m_current)
        return;
    if (QWidget* old = Page(m_current))
        old->hide();
    m_current = index;
    if (QWidget* page = Page(m_current))
    {
        page->show();
        page->raise();
        page->setFocus();
    }
}

void CConsoleTabCtrl::ShowPageAfterPlayback()
{
    if (!m_created)
        return;
    if (QWidget* playback = Page(PagePlayback))
        playback->hide();
    // Removing a selected tab may already have moved m_current through OnSelectionChanged; that
    // choice is kept, and page 5 steps in only if 6 is still current.
    if (m_current == PagePlayback)
        m_current = PageQvSystem;
    if (m_bar->currentIndex() != m_current && m_current < m_bar->count())
    {
        // The strip is brought into line silently, since the page is shown below in any case.
        const QSignalBlocker block(m_bar);
        m_bar->setCurrentIndex(m_current);
    }
    if (QWidget* page = Page(m_current))
    {
        page->show();
        page->raise();
        page->setFocus();
        page->update();
    }
}

// The pointers are cleared as well, so Page returns null, a second call does no harm, and SetPage
// and CreatePages can be used again.
void CConsoleTabCtrl::DestroyPages()
{
    for (QWidget*& page : m_pages)
    {
        delete page;
        page = nullptr;
    }
    m_created = false;
}

QWidget* CConsoleTabCtrl::Page(int index) const
{
    if (index < 0 || index >= PageCount)
        return nullptr;
    return m_pages[std::size_t(index)];
}

// A placeholder counts as a page too, so true means that the message was posted, not that it was
// acted on.
bool CConsoleTabCtrl::PostToPage(int index, unsigned msg)
{
    QWidget* page = Page(index);
    if (!page)
        return false;
    PostAppMessage(page, msg, 0, 0);
    return true;
}

// Kinds run opposite to the tabs: 0, 1, 2 give pages 4, 3, 2. Callers test for a negative result
// before they forward.
int CConsoleTabCtrl::EdgeTechPage(int kind)
{
    switch (kind)
    {
    case 0:
        return PageSbp;
    case 1:
        return PageSssLf;
    case 2:
        return PageSssHf;
    default:
        return -1;
    }
}

// This and the forwarders below keep no copy: a value that finds no page to take it is lost.
void CConsoleTabCtrl::ShowRange(float v)
{
    ForwardTo<ISonarSettingsPageCalls>(PageQvSystem, [&](auto& p) { p.ShowRange(v); });
}

void CConsoleTabCtrl::ShowPower(float v)
{
    ForwardTo<ISonarSettingsPageCalls>(PageQvSystem, [&](auto& p) { p.ShowPower(v); });
}

void CConsoleTabCtrl::ShowPulseWidth(float v)
{
    ForwardTo<ISonarSettingsPageCalls>(PageQvSystem, [&](auto& p) { p.ShowPulseWidth(v); });
}

void CConsoleTabCtrl::ShowMaxPingRate(float v)
{
    ForwardTo<ISonarSettingsPageCalls>(PageQvSystem, [&](auto& p) { p.ShowMaxPingRate(v); });
}

void CConsoleTabCtrl::ShowGain(float v)
{
    ForwardTo<ISonarSettingsPageCalls>(PageQvSystem, [&](auto& p) { p.ShowGain(v); });
}

void CConsoleTabCtrl::ShowFilters(float minRange, float maxRange, float minDepth, float maxDepth, int on)
{
    ForwardTo<ISonarSettingsPageCalls>(PageQvSystem, [&](auto& p)
                                       { p.ShowFilters(minRange, maxRange, minDepth, maxDepth, on); });
}

void CConsoleTabCtrl::ShowPingEnable(int state)
{
    ForwardTo<ISonarSettingsPageCalls>(PageQvSystem, [&](auto& p) { p.ShowPingEnable(state); });
}

void CConsoleTabCtrl::ResumeSubscriptions()
{
    ForwardTo<IDisplaySetupPageCalls>(PageDisplays, [](auto& p) { p.ResumeSubscriptions(); });
}

void CConsoleTabCtrl::SuspendSubscriptions()
{
    ForwardTo<IDisplaySetupPageCalls>(PageDisplays, [](auto& p) { p.SuspendSubscriptions(); });
}

// The displays page hears of each kind, then at most one settings page does. Kind 1 reaches the
// displays page and page 3; kind 3 has no EdgeTech page and goes to page 5; kind 4 stops at the
// displays page.
void CConsoleTabCtrl::ModuleFound(int kind, int device)
{
    ForwardTo<IDisplaySetupPageCalls>(PageDisplays, [&](auto& p) { p.AttachSensor(kind, device); });
    if (const int page = EdgeTechPage(kind); page >= 0)
        ForwardTo<IEdgeTechPageCalls>(page, [&](auto& p) { p.AttachDevice(device); });
    else if (kind == 3)
        ForwardTo<ISonarSettingsPageCalls>(PageQvSystem, [&](auto& p) { p.AttachSonar(device); });
}

void CConsoleTabCtrl::SetRecordFolderText(const QString& folder)
{
    ForwardTo<IConnectionPageCalls>(PageSetup, [&](auto& p) { p.SetRecordFolderText(folder); });
}

void CConsoleTabCtrl::AddPulseFile(int kind, const QString& name)
{
    if (const int page = EdgeTechPage(kind); page >= 0)
        ForwardTo<IEdgeTechPageCalls>(page, [&](auto& p) { p.AddPulseFile(name); });
}
