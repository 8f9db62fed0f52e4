#pragma once

#include "console/AlarmAlert.h"
#include "console/ConsoleState.h"
#include "contacts/ContactBook.h"
#include "contacts/NavigationTrack.h"
#include "displays/DisplayManager.h"
#include "intake/RecordIntake.h"
#include "link/ControllerSession.h"
#include "map/MapWindowState.h"
#include "map/SurveyMap.h"
#include "monitor/SystemReport.h"
#include "playback/PlaybackControl.h"
#include "sonar/SonarDescription.h"
#include "vehicle/TimeSeriesPlot.h"

#include <QObject>
#include <memory>

class CAlarmWindow;
class CContactsWindow;
class CConsoleDlg;
class CConnectionPage;
class CDisplaySetupPage;
class CSidescanHfPage;
class CSonarSettingsHost;
class CSidescanLfPage;
class CSubBottomPage;
class CSurveyMapWindow;
class CMosaicMapLayer;
class CMosaicSession;
class CSettings;
class CMarlRemoteClient;
class CPlaybackPage;
class IClock;
class IMessageBoxService;

// The program put together: the record road, the link, the displays, the report, the players, the
// console's state and its window, each handed the receivers it delivers to. Nothing else knows them
// all. The parts live as long as this object; QUIT closes them in the system's order.
class CConsoleProgram : public QObject
{
    Q_OBJECT
public:
    // client: null for the real controller client. boxes and clock: the platform's unless a test
    // hands in its own.
    // settings: read at the initialisation, written after changes and at QUIT.
    explicit CConsoleProgram(CSettings& settings, std::unique_ptr<CMarlRemoteClient> client = nullptr,
                             IMessageBoxService* boxes = nullptr, IClock* clock = nullptr);
    ~CConsoleProgram() override;

    // The display windows the program has (the default), or a test's; before Initialise.
    void SetWindowFactory(CDisplayManager::WindowFactory factory);
    // The application's two attitude charts, for the attitude window; before Initialise.
    void SetAttitudeCharts(const AttitudeCharts& charts) { m_charts = charts; }
    // The console's initialisation in the system's order; runs once, before the console is first shown.
    void Initialise();
    bool IsInitialised() const { return m_initialised; }
    // After QUIT was confirmed: playback files, settings files, display windows, pages.
    void Close();

    CConsoleDlg& Console() { return *m_console; }
    CSettings& Settings() { return m_settings; }
    CRecordIntake& Intake() { return m_intake; }
    CControllerSession& Session() { return m_session; }
    CDisplayManager& Displays() { return m_displays; }
    // Where every source delivers its decoded records and every consumer subscribes.
    CRecordSinks& Sinks() { return m_sinks; }
    CSystemReport& Report() { return m_report; }
    CPlaybackControl& Players() { return m_players; }
    CConsoleState& State() { return m_state; }
    CAlarmAlert& Alert() { return m_alert; }
    CSonarDescription& Description() { return m_description; }
    // The alarm display; null before the initialisation and after QUIT.
    CAlarmWindow* AlarmDisplay() { return m_alarmDisplay; }
    CNavigationTrack& Track() { return m_track; }
    CContactBook& Contacts() { return m_contacts; }
    // The contact list, made when first asked for; shown and raised.
    CContactsWindow& ShowContacts();
    CContactsWindow* ContactsDisplay() { return m_contactsDisplay.get(); }
    // The survey map and its window (made at the initialisation, hidden unless it was shown at the last
    // quit); the console's "Survey Map" button shows and hides it.
    CSurveyMap& Map() { return m_map; }
    CSurveyMapWindow* MapDisplay() { return m_mapDisplay.get(); }
    // The mosaic of the survey under way; null before the map's window and after QUIT.
    CMosaicSession* Mosaic() { return m_mosaic.get(); }
    void ToggleMap();

signals:
    // The console has closed its parts; the run ends.
    void Ended();

private:
    void MakePages();
    void Wire();
    // The consumers of the road's records take their kinds; the windows before the track.
    void Subscribe();
    void Unsubscribe();
    void MakeAlarmDisplay();
    void DropAlarmDisplay();
    void MakeMapDisplay();
    void MakeMosaic();
    void DropMosaic();

    CSettings& m_settings;
    IMessageBoxService& m_boxes;
    IClock& m_clock;
    CRecordSinks m_sinks;
    CRecordIntake m_intake;
    CControllerSession m_session;
    CDisplayManager m_displays;
    CSystemReport m_report;
    CAlarmAlert m_alert;
    CConsoleState m_state;
    CPlaybackControl m_players;
    // The multibeam's description of itself, for the whole run.
    CSonarDescription m_description;
    // Where the vehicle was, and what the operator marked on the side-scans.
    CNavigationTrack m_track;
    CContactBook m_contacts;
    std::unique_ptr<CContactsWindow> m_contactsDisplay;
    // Where the survey lies: the track, the coverage, the contacts, the charts.
    CSurveyMap m_map;
    std::unique_ptr<CMapSettingsStore> m_mapStore;
    std::unique_ptr<CSurveyMapWindow> m_mapDisplay;
    // The seabed mosaic and the depth grid, filled off the GUI thread and drawn on the map; its layers go
    // before the map's window.
    std::unique_ptr<CMosaicSession> m_mosaic;
    std::unique_ptr<CMosaicMapLayer> m_mosaicLayers[3];
    std::unique_ptr<CConsoleDlg> m_console;
    CConnectionPage* m_setupPage = nullptr;
    CDisplaySetupPage* m_displaysPage = nullptr;
    CSidescanHfPage* m_hfPage = nullptr;
    CSidescanLfPage* m_lfPage = nullptr;
    CSubBottomPage* m_sbpPage = nullptr;
    CSonarSettingsHost* m_qvPage = nullptr;
    CPlaybackPage* m_playbackPage = nullptr;
    CAlarmWindow* m_alarmDisplay = nullptr;
    AttitudeCharts m_charts;
    bool m_factorySet = false;
    bool m_initialised = false;
    bool m_closed = false;
};
