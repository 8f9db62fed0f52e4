#pragma once

#include "controls/ConsolePages.h"
#include "platform/AppMessage.h"

#include <QWidget>
#include <array>

class QTabBar;
class QFrame;

// The console's tab strip with its seven settings pages. The tab index is the page index; the pages
// exist for the whole run, whether their tab is present or not (page 6 "Playback" has a tab only in
// mode Playback). Other parts reach a page through the forwarders, so they need not know the pages.
class CConsoleTabCtrl : public QWidget, public IPageMessages
{
    Q_OBJECT
public:
    enum Page
    {
        PageSetup = 0,
        PageDisplays = 1,
        PageSssHf = 2,
        PageSssLf = 3,
        PageSbp = 4,
        PageQvSystem = 5,
        PagePlayback = 6,
        PageCount = 7
    };

    explicit CConsoleTabCtrl(QWidget* parent = nullptr);
    ~CConsoleTabCtrl() override;

    // The tab strip, in the console's hands.
    int AddTab(const QString& text);
    int InsertTab(int index, const QString& text);
    void RemoveTab(int index);
    int TabCount() const;
    QString TabText(int index) const;
    int SelectedTab() const;
    void SelectTab(int index); // as the operator's press on the tab would
    QTabBar* TabBar() const { return m_bar; }
    // Where on the strip tab index lies, for presses in tests.
    QRect TabRect(int index) const;

    // Hands the widget of page index to the tab control, which owns it from then on. A page not set
    // before CreatePages gets an empty placeholder. Only before CreatePages.
    bool SetPage(int index, QWidget* page);

    // Creates the seven pages as hidden children in index order, places them and shows page 0.
    void CreatePages();
    // After the "Playback" tab has gone: hides page 6; page 5 takes over if 6 was current.
    void ShowPageAfterPlayback();
    void DestroyPages();

    QWidget* Page(int index) const;
    int Current() const { return m_current; }
    // The area the pages fill, in the tab control's coordinates.
    QRect DisplayArea() const;

    // The page of an EdgeTech sonar kind (0 SBP, 1 SSS LF, 2 SSS HF); -1 for any other kind.
    static int EdgeTechPage(int kind);

    // Posts app message msg (parameters 0) to page index, if that page exists.
    bool PostToPage(int index, unsigned msg) override;

    // Calls f(interface) on page index when that page implements the interface; returns whether it did.
    template <class Calls, class F> bool ForwardTo(int index, F&& f) const
    {
        if (auto* calls = dynamic_cast<Calls*>(Page(index)))
        {
            f(*calls);
            return true;
        }
        return false;
    }

    // Forwarders.
    void ShowRange(float range);
    void ShowPower(float power);
    void ShowPulseWidth(float seconds);
    void ShowMaxPingRate(float rate);
    void ShowGain(float gain);
    void ShowFilters(float minRange, float maxRange, float minDepth, float maxDepth, int on);
    void ShowPingEnable(int state);
    void ResumeSubscriptions();
    void SuspendSubscriptions();
    // A run-list module of kind (0 SBP, 1 SSS LF, 2 SSS HF, 3 multibeam, 4 vehicle).
    void ModuleFound(int kind, int device);
    void SetRecordFolderText(const QString& folder);
    // A pulse-file name of the sonar of kind (0 SBP, 1 SSS LF, 2 SSS HF).
    void AddPulseFile(int kind, const QString& name);

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void OnSelectionChanged(int index);
    void PlacePages();

    QTabBar* m_bar = nullptr;
    QFrame* m_pane = nullptr;
    std::array<QWidget*, PageCount> m_pages{};
    bool m_created = false;
    int m_current = 0;
};
