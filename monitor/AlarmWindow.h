#pragma once

#include "monitor/AlarmList.h"
#include "settings/RecordSections.h"

#include <QDialog>
#include <functional>
#include <vector>

class CAlarmListModel;
class QTreeView;

namespace AlarmId
{
constexpr int Template = 174;
constexpr int QueryAll = 1001;
constexpr int Options = 1002;
constexpr int Acknowledge = 1003;
constexpr int Cancel = 1004;
constexpr int Enable = 1007;
constexpr int List = 1017;
} // namespace AlarmId

// "Alarm/Status/Info Display": the alarm and status list and the operator's buttons on it. It lives as
// long as the console, which shows and hides it; neither Escape nor the window's close box closes it.
class CAlarmWindow : public QDialog, public IAlarmMessages
{
    Q_OBJECT
public:
    // Runs the monitoring options dialog modally over parent; true when it closed with "OK".
    using OptionsDialog = std::function<bool(QWidget* parent)>;

    // monitoring: the health-check options "Options" sends once more after "OK".
    explicit CAlarmWindow(const TSettingsSection<MonitoringSettings>& monitoring, QWidget* parent = nullptr);
    ~CAlarmWindow() override;

    void SetReceivers(const CAlarmList::Receivers& receivers);
    void SetOptionsDialog(OptionsDialog dialog) { m_options = std::move(dialog); }

    void AddMessage(const QString& text, int source, int mode, int code, const tagQVTIME& stamp) override;

    // The control of template 174 with the given id, or null.
    QWidget* Control(int id) const;
    const CAlarmList& List() const { return m_list; }
    QTreeView* View() const { return m_view; }
    // The selected rows, top first.
    std::vector<int> SelectedRows() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void reject() override;

private:
    void OnQueryAll();
    void OnAcknowledge();
    void OnCancel();
    void OnEnable();
    void OnOptions();
    void SelectRow(int row);

    const TSettingsSection<MonitoringSettings>& m_monitoring;
    CControllerSession* m_session = nullptr;
    CAlarmList m_list;
    CAlarmListModel* m_model = nullptr;
    QTreeView* m_view = nullptr;
    OptionsDialog m_options;
};
