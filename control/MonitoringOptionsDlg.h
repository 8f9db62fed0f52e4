#pragma once

#include "settings/RecordSections.h"

#include <QDialog>

class CControllerSession;
class CShadeButton;
class QCheckBox;
class QLineEdit;

namespace MonitoringId
{
constexpr int Ok = 1;
constexpr int Cancel = 2;
constexpr int Interval = 1016;
constexpr int AutoHealthCheck = 1118;
constexpr int QueryAll = 1149;
} // namespace MonitoringId

// "System Monitoring Options": the alarm query and the automatic health check at connect, and the
// health-check interval. Each change is kept at once.
class CMonitoringOptionsDlg : public QDialog
{
    Q_OBJECT
public:
    CMonitoringOptionsDlg(TSettingsSection<MonitoringSettings>& settings, CControllerSession* session,
                          QWidget* parent = nullptr);

    QWidget* Control(int id) const;

    void accept() override;

private:
    TSettingsSection<MonitoringSettings>& m_settings;
    CControllerSession* m_session;
    QCheckBox* m_queryAll = nullptr;
    QCheckBox* m_autoHealth = nullptr;
    QLineEdit* m_interval = nullptr;
};
