#pragma once

#include "console/ConnectionConsole.h"
#include "controls/ConsolePages.h"
#include "settings/RecordSections.h"

#include <QString>
#include <QWidget>
#include <cstdint>

class CControllerSession;
class CLampStatic;
class CShadeButton;
class QCheckBox;
class QLineEdit;

// The control ids of the "Setup" page (template 129).
namespace ConnectionId
{
constexpr int Hidden = 1;
constexpr int Shutdown = 1001;
constexpr int Update = 1002;
constexpr int Address = 1015;
constexpr int Interval = 1016;
constexpr int MaxFileSize = 1017;
constexpr int Overlap = 1018;
constexpr int Folder = 1019;
constexpr int Connect = 1032;
constexpr int Disconnect = 1033;
constexpr int Port = 1035;
constexpr int Lamp = 1053;
constexpr int SyncTime = 1092;
constexpr int SyncInterval = 1118;
constexpr int AutoSync = 1146;
} // namespace ConnectionId

// The "Setup" page: the PLC link, the time-sync and report-refresh options, the controller's logging
// limits and record folder, and the controller shutdown.
class CConnectionPage : public QWidget, public IConnectionPageCalls
{
    Q_OBJECT
public:
    static const char* const LocalSyncDisableQuestion;
    static const char* const LocalSyncContinueQuestion;

    // The page takes its settings when it is made; console may be null (no timers, no clock).
    CConnectionPage(TSettingsSection<ConnectionSettings>& connection,
                    TSettingsSection<LoggingSettings>& logging, CControllerSession* session,
                    IConnectionConsole* console, QWidget* parent = nullptr);
    ~CConnectionPage() override;

    QWidget* Control(int id) const;

    // The page's actions, as its buttons and boxes run them.
    void OnConnect();
    void OnDisconnect();
    void OnUpdate();
    void OnShutdown();

    void SetRecordFolderText(const QString& folder) override;

    // The address the IP control holds, first octet in the most significant byte.
    uint32_t Address() const;
    void SetAddress(uint32_t address);
    bool SyncTime() const { return m_syncTime != 0; }
    uint32_t MaxFileSize() const { return m_maxFileSize; }

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void BuildControls();
    void OnSyncTime(bool checked);
    void OnAutoSync(bool checked);
    void OnSyncInterval(bool checked);
    void OnIntervalChanged();
    void EnableLoggingControls(bool on);
    bool Connected() const;

    TSettingsSection<ConnectionSettings>& m_connection;
    TSettingsSection<LoggingSettings>& m_logging;
    CControllerSession* m_session;
    IConnectionConsole* m_console;
    bool m_building = true;

    // The page's working copy of its settings.
    uint32_t m_plcAddress = 0;
    uint32_t m_plcPort = 0;
    uint32_t m_syncTime = 0;
    uint32_t m_queryReportOnConnect = 0;
    uint32_t m_syncIntervalOn = 0;
    uint32_t m_syncInterval = 0;
    uint32_t m_maxFileSize = 0;
    uint32_t m_maxLoggingOverlap = 0;
    QString m_recordFolder;

    QLineEdit* m_address = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_interval = nullptr;
    QLineEdit* m_size = nullptr;
    QLineEdit* m_overlap = nullptr;
    QLineEdit* m_folder = nullptr;
    QCheckBox* m_syncTimeBox = nullptr;
    QCheckBox* m_autoSyncBox = nullptr;
    QCheckBox* m_syncIntervalBox = nullptr;
    CShadeButton* m_connect = nullptr;
    CShadeButton* m_disconnect = nullptr;
    CShadeButton* m_update = nullptr;
    CShadeButton* m_shutdown = nullptr;
    CLampStatic* m_lamp = nullptr;
};
