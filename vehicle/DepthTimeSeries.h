#pragma once

#include "displays/DisplayWindow.h"
#include "intake/RecordSinks.h"
#include "settings/RecordSections.h"
#include "vehicle/DepthProfile.h"

#include <QHash>

class CMoveResizeWatcher;
class QAction;
class QMenuBar;

// The depth time series (display 4): the vehicle on a vertical depth scale with its recent trail and its
// depth and altitude figures. Its whole client area is the depth profile; the menu sets its colours.
class CDepthTimeSeries : public CDisplayWindow, public INavigationSink
{
    Q_OBJECT
public:
    // Menu 155.
    enum MenuId
    {
        IdBackground = 32772,
        IdHistoryLine = 32773,
        IdDepthAxis = 32774,
        IdText = 32778,
        IdCrossLines = 32779,
        IdVessel = 32832
    };
    static constexpr int MenuResource = 155;

    explicit CDepthTimeSeries(TSettingsSection<DepthSettings>& settings, QWidget* parent = nullptr);
    ~CDepthTimeSeries() override;

    void OnNavigation(const QvNavigation& nav) override;

    CDepthProfile& Profile() { return m_profile; }
    QWidget* Canvas() const { return m_canvas; }
    QAction* MenuAction(int id) const { return m_actions.value(id, nullptr); }
    QMenuBar* MenuBar() const { return m_menuBar; }
    int MenuResourceId() const { return MenuResource; }
    CMoveResizeWatcher* MoveResizeWatcher() const { return m_watcher; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildMenu();
    void LayOutChildren();
    void OnColour(int id);
    void OnMoveResizeEnd();

    TSettingsSection<DepthSettings>& m_settings;
    CDepthProfile m_profile;
    QMenuBar* m_menuBar = nullptr;
    QWidget* m_canvas = nullptr;
    QHash<int, QAction*> m_actions;
    CMoveResizeWatcher* m_watcher = nullptr;
};
