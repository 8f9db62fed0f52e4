#pragma once

#include "displays/DisplayWindow.h"
#include "intake/RecordSinks.h"
#include "settings/RecordSections.h"

class CForwardingListCtrl;
class CMoveResizeWatcher;
class CShadeButton;
class QComboBox;

// "Navigation Info" (display 6): a log of the last 25 positions, newest on top, with the record time and
// the latitude and longitude in the chosen display format. Rows already logged keep their format.
class CNavigationInfo : public CDisplayWindow, public INavigationSink
{
    Q_OBJECT
public:
    enum ControlId
    {
        IdList = 1017,
        IdClearAll = 1133,
        IdFormat = 1154
    };
    static constexpr int MaxRows = 25;

    explicit CNavigationInfo(TSettingsSection<NavigationSettings>& settings, QWidget* parent = nullptr);

    void OnNavigation(const QvNavigation& nav) override;

    QWidget* Control(int id) const;
    CForwardingListCtrl* List() const { return m_list; }
    int Format() const { return m_format; }
    CMoveResizeWatcher* MoveResizeWatcher() const { return m_watcher; }

private:
    void OnFormat(int position);
    void OnMoveEnd();

    TSettingsSection<NavigationSettings>& m_settings;
    CForwardingListCtrl* m_list = nullptr;
    CShadeButton* m_clear = nullptr;
    QComboBox* m_formatBox = nullptr;
    int m_format = 0;
    CMoveResizeWatcher* m_watcher = nullptr;
};
