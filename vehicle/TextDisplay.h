#pragma once

#include "displays/DisplayWindow.h"
#include "intake/RecordSinks.h"
#include "settings/RecordSections.h"

class CForwardingListCtrl;
class CMoveResizeWatcher;

// "Text Display" (display 7): a fixed table of the vehicle's attitude, motion and depth figures,
// rewritten with every navigation record. Values carry icon 209, rates icon 210. A press anywhere in the
// table moves the window.
class CTextDisplay : public CDisplayWindow, public INavigationSink
{
    Q_OBJECT
public:
    enum ControlId
    {
        IdList = 1017
    };
    static constexpr int RowCount = 19;

    explicit CTextDisplay(TSettingsSection<WindowCorner>& place, QWidget* parent = nullptr);

    void OnNavigation(const QvNavigation& nav) override;

    QWidget* Control(int id) const;
    CForwardingListCtrl* List() const { return m_list; }
    CMoveResizeWatcher* MoveResizeWatcher() const { return m_watcher; }

private:
    void OnMoveEnd();

    TSettingsSection<WindowCorner>& m_place;
    CForwardingListCtrl* m_list = nullptr;
    CMoveResizeWatcher* m_watcher = nullptr;
};
