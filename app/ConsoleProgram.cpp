#include "app/ConsoleProgram.h"

#include <QBoxLayout>

#include "app/ProgramDisplays.h"
#include "console/ConsoleDlg.h"
#include "contacts/ContactsWindow.h"
#include "control/ConnectionPage.h"
#include "control/DisplaySetupPage.h"
#include "control/EdgeTechPage.h"
#include "control/MonitoringOptionsDlg.h"
#include "control/SonarSettingsHost.h"
#include "controls/ConsoleTabCtrl.h"
#include "displays/WindowPlace.h"
#include "map/MapView.h"
#include "map/SurveyMapWindow.h"
#include "monitor/AlarmWindow.h"
#include "mosaic/MosaicMapBar.h"
#include "mosaic/MosaicMapLayer.h"
#include "mosaic/MosaicPictures.h"
#include "mosaic/MosaicSession.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "playback/PlaybackPage.h"
#include "settings/Settings.h"
#include "vehicle/NavigationText.h"

#include <QTreeWidget>

CConsoleProgram::CConsoleProgram(CSettings& settings, std::unique_ptr<CMarlRemoteClient> client,
                                 IMessageBoxService* boxes, IClock* clock)
    : m_settings(settings), m_boxes(boxes ? *boxes : platform::MessageBoxes()),
      m_clock(clock ? *clock : platform::Clock()), m_intake(m_boxes, m_clock),
      m_session(settings.Connection(), settings.Monitoring(), m_boxes, m_clock, std::move(client)),
      m_state(settings.Console(), settings.Connection(), m_session, m_intake, m_boxes, m_clock),
      m_players(m_state, m_intake, m_sinks, m_boxes),
      m_contacts(m_track, m_boxes, CContactBook::DefaultPath()),
      m_console(std::make_unique<CConsoleDlg>(settings, m_state, m_alert, m_displays))
{
    connect(m_console.get(), &CConsoleDlg::QuitConfirmed, this, &CConsoleProgram::Close);
}

CConsoleProgram::~CConsoleProgram()
{
    // The windows and pages hold on to the parts below; they go first.
    Unsubscribe();
    DropMosaic();
    m_displays.DestroyDisplays();
    m_contactsDisplay.reset();
    DropAlarmDisplay();
    if (m_console->TabCtrl())
        m_console->TabCtrl()->DestroyPages();
}

void CConsoleProgram::SetWindowFactory(CDisplayManager::WindowFactory factory)
{
    m_displays.SetWindowFactory(std::move(factory));
    // Keeps Wire() from replacing this factory with the default one.
    m_factorySet = true;
}

void CConsoleProgram::MakePages()
{
    CConsoleTabCtrl& tabs = *m_console->TabCtrl();
    // The settings pages join here, each by its index; the tab control fills a missing page with an
    // empty area that drops what is sent to it.
    m_setupPage = new CConnectionPage(m_settings.Connection(), m_settings.Logging(), &m_session, &m_state);
    tabs.SetPage(CConsoleTabCtrl::PageSetup, m_setupPage);
    m_displaysPage = new CDisplaySetupPage(
        &m_session,
        {&m_intake.Scaler(CRecordIntake::HfPort), &m_intake.Scaler(CRecordIntake::HfStarboard),
         &m_intake.Scaler(CRecordIntake::LfPort), &m_intake.Scaler(CRecordIntake::LfStarboard),
         &m_intake.Scaler(CRecordIntake::Sbp)},
        &m_settings.Scaling());
    tabs.SetPage(CConsoleTabCtrl::PageDisplays, m_displaysPage);
    m_hfPage = new CSidescanHfPage(m_settings.SidescanHf(), &m_session);
    tabs.SetPage(CConsoleTabCtrl::PageSssHf, m_hfPage);
    m_lfPage = new CSidescanLfPage(m_settings.SidescanLf(), &m_session);
    tabs.SetPage(CConsoleTabCtrl::PageSssLf, m_lfPage);
    m_sbpPage = new CSubBottomPage(m_settings.SubBottom(), &m_session, &m_displays);
    tabs.SetPage(CConsoleTabCtrl::PageSbp, m_sbpPage);
    m_qvPage =
        new CSonarSettingsHost(m_settings.Transceiver(), m_settings.Filters(), &m_session, &m_description);
    tabs.SetPage(CConsoleTabCtrl::PageQvSystem, m_qvPage);
    m_playbackPage = new CPlaybackPage(m_players);
    tabs.SetPage(CConsoleTabCtrl::PagePlayback, m_playbackPage);
    tabs.CreatePages();
}

// Each part gets the receivers it delivers to; an absent receiver drops what would have gone to it.
void CConsoleProgram::Wire()
{
    CConsoleTabCtrl* pages = m_console->TabCtrl();

    CRecordIntake::Receivers road;
    road.sinks = &m_sinks;
    road.description = &m_description;
    road.sonarSettings = m_qvPage;
    road.report = &m_report;
    road.alert = &m_alert;
    road.link = &m_session;
    road.pages = pages;
    road.loss = &m_console->LossView();
    m_intake.SetReceivers(road);

    CControllerSession::Receivers link;
    link.pages = pages;
    link.subscriptions = m_displaysPage;
    link.report = &m_report;
    link.watcher = &m_state;
    m_session.SetReceivers(link);
    m_session.SetIntake(&m_intake);

    CSystemReport::Receivers report;
    report.displays = m_displaysPage;
    report.setup = m_setupPage;
    report.edgeTech = {m_sbpPage, m_lfPage, m_hfPage};
    report.multibeam = m_qvPage;
    report.logging = &m_state;
    report.viewWatcher = &m_console->ReportViews();
    m_report.SetReceivers(report);

    m_state.SetView(m_console.get());
    m_state.SetPlayback(&m_players);
    m_state.SetPages(pages);
    m_state.SetSubscriptions(m_displaysPage);
    m_alert.SetView(&m_console->AlarmView());

    m_displays.SetOwner(&m_console->DisplayOwner());
    if (!m_factorySet)
        m_displays.SetWindowFactory(
            [this](int index) {
                return MakeProgramDisplay(index, m_settings, m_charts,
                                          {&m_contacts, [this] { ShowContacts(); }});
            });
    m_console->SetReport(&m_report);
}

// A new consumer of a kind the road delivers subscribes here.
void CConsoleProgram::Subscribe()
{
    SubscribeDisplays(m_sinks, m_displays);
    m_sinks.Subscribe(static_cast<INavigationSink*>(&m_track));
    m_sinks.SubscribeAll(&m_map);
    // The EdgeTech pages show beside what they will send what the sonars' own pings say holds.
    for (CEdgeTechPage* page : {static_cast<CEdgeTechPage*>(m_hfPage), static_cast<CEdgeTechPage*>(m_lfPage),
                                static_cast<CEdgeTechPage*>(m_sbpPage)})
        m_sinks.SubscribeAll(page);
}

void CConsoleProgram::Unsubscribe()
{
    m_sinks.UnsubscribeAll(&m_track);
    m_sinks.UnsubscribeAll(&m_map);
    for (CEdgeTechPage* page : {static_cast<CEdgeTechPage*>(m_hfPage), static_cast<CEdgeTechPage*>(m_lfPage),
                                static_cast<CEdgeTechPage*>(m_sbpPage)})
        m_sinks.UnsubscribeAll(page);
    UnsubscribeDisplays(m_sinks, m_displays);
}

// Made hidden, without a parent, after the display windows; from then on the road's alarm messages go
// to it and "View" shows it.
void CConsoleProgram::MakeAlarmDisplay()
{
    m_alarmDisplay = new CAlarmWindow(m_settings.Monitoring());
    CAlarmList::Receivers to;
    to.alert = &m_alert;
    to.pages = m_console->TabCtrl();
    to.session = &m_session;
    m_alarmDisplay->SetReceivers(to);
    m_alarmDisplay->SetOptionsDialog(
        [this](QWidget* parent)
        {
            CMonitoringOptionsDlg options(m_settings.Monitoring(), &m_session, parent);
            return options.exec() == QDialog::Accepted;
        });
    m_alarmDisplay->hide();
    CRecordIntake::Receivers road = m_intake.GetReceivers();
    road.alarms = m_alarmDisplay;
    m_intake.SetReceivers(road);
    m_console->SetAlarmDisplay(m_alarmDisplay);
}

// Intake and console let go of the window before it is deleted, so neither is left with a dangling
// pointer. A second call, as when the destructor follows Close(), deletes null and does no harm.
void CConsoleProgram::DropAlarmDisplay()
{
    CRecordIntake::Receivers road = m_intake.GetReceivers();
    road.alarms = nullptr;
    m_intake.SetReceivers(road);
    m_console->SetAlarmDisplay(nullptr);
    delete m_alarmDisplay;
    m_alarmDisplay = nullptr;
}

// Made hidden after the contacts are read: it takes back its charts and switches, and shows itself where it
// was when it was shown at the last quit.
void CConsoleProgram::MakeMapDisplay()
{
    m_map.SetContactBook(&m_contacts);
    m_mapStore = std::make_unique<CMapSettingsStore>(m_settings.Map());
    CSurveyMapWindow::Hooks hooks;
    hooks.positionText = [this](double latitude, double longitude)
    {
        const int format = int(m_settings.Navigation().Get().format);
        return navtext::LatitudeText(latitude, format) + QStringLiteral("   ") +
               navtext::LongitudeText(longitude, format);
    };
    hooks.openContact = [this](uint32_t id) { ShowContacts().Select(id); };
    hooks.store = m_mapStore.get();
    m_mapDisplay = std::make_unique<CSurveyMapWindow>(m_map, m_boxes, hooks);
    const MapWindowState stored = m_mapStore->LoadMapState();
    m_mapDisplay->resize(1000, 720);
    if (!stored.place.isEmpty())
        windowplace::Restore(*m_mapDisplay, ConfigRect{stored.place.left(), stored.place.top(),
                                                       stored.place.right() + 1, stored.place.bottom() + 1});
    m_mapDisplay->Restore();
    connect(m_mapDisplay.get(), &CSurveyMapWindow::ShownChanged, m_console.get(), &CConsoleDlg::ShowMapShown);
    connect(m_console.get(), &CConsoleDlg::MapButtonPressed, this, &CConsoleProgram::ToggleMap);
    MakeMosaic();
    if (stored.shown)
        m_mapDisplay->show();
}

// The mosaic's session takes the road's pings from now on; its layers join the map, its row sits under it.
void CConsoleProgram::MakeMosaic()
{
    m_mosaic = std::make_unique<CMosaicSession>(SurveyOptionsFrom(m_settings.Mosaic().Get()));
    // The mosaic lies on the map's grid: the frame the map chooses from its first fix, before any ping.
    if (m_map.Frame().IsSet())
        m_mosaic->SetFrame(m_map.Frame());
    connect(&m_map, &CSurveyMap::FrameChosen, this,
            [this]
            {
                if (m_mosaic)
                    m_mosaic->SetFrame(m_map.Frame());
            });
    m_mosaic->SubscribeTo(m_sinks);
    CMapView& view = m_mapDisplay->View();
    const CMosaicPictures::Layer layers[3] = {CMosaicPictures::Hf, CMosaicPictures::Lf,
                                              CMosaicPictures::Depth};
    for (int i = 0; i < 3; ++i)
        m_mosaicLayers[i] = std::make_unique<CMosaicMapLayer>(m_mosaic->Pictures(), layers[i], view);
    auto* bar = new CMosaicMapBar(*m_mosaic, *m_mosaicLayers[0], *m_mosaicLayers[1], *m_mosaicLayers[2],
                                  m_settings.Mosaic(), m_boxes, m_mapDisplay.get());
    if (auto* column = qobject_cast<QBoxLayout*>(m_mapDisplay->layout()))
        column->addWidget(bar);
}

void CConsoleProgram::DropMosaic()
{
    if (!m_mosaic)
        return;
    m_mosaic->UnsubscribeFrom(m_sinks);
    for (auto& layer : m_mosaicLayers)
        layer.reset();
    m_mosaic.reset();
}

void CConsoleProgram::ToggleMap()
{
    if (!m_mapDisplay)
        return;
    if (m_mapDisplay->isVisible())
        m_mapDisplay->hide();
    else
    {
        m_mapDisplay->show();
        m_mapDisplay->raise();
    }
}

CContactsWindow& CConsoleProgram::ShowContacts()
{
    if (!m_contactsDisplay)
    {
        m_contactsDisplay = std::make_unique<CContactsWindow>(m_contacts, m_boxes);
        m_contactsDisplay->resize(1100, 360);
    }
    m_contactsDisplay->show();
    m_contactsDisplay->raise();
    m_contactsDisplay->activateWindow();
    return *m_contactsDisplay;
}

void CConsoleProgram::Initialise()
{
    if (m_initialised)
        return;
    m_initialised = true;
    CConsoleDlg& console = *m_console;
    platform::QtMessageBoxes().SetMainWindow(&console);
    // Once, before any page or window takes its settings.
    m_settings.Load();

    m_players.Init();
    console.PrepareWindow();
    console.PrepareTabs();
    MakePages();
    Wire();
    m_report.InitReport(static_cast<QTreeWidget*>(console.Control(ConsoleId::ReportList)));
    console.StartClock();
    // Before the windows that show them; a file that cannot be read is reported and set aside.
    m_contacts.Load();
    m_displays.CreateDisplays();
    Subscribe();
    MakeAlarmDisplay();
    console.ApplySettings();
    MakeMapDisplay();
}

void CConsoleProgram::Close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_state.Close();
    DropAlarmDisplay();
    m_settings.SaveAtQuit();
    Unsubscribe();
    m_displays.DestroyDisplays();
    m_contactsDisplay.reset();
    if (m_mapDisplay)
    {
        // Shown or not as it is now, where it is: its going away is no hiding by the operator.
        m_mapStore->SaveMapState(m_mapDisplay->State());
        m_mapDisplay->disconnect(m_console.get());
        DropMosaic();
        m_mapDisplay.reset();
    }
    m_console->TabCtrl()->DestroyPages();
    m_setupPage = nullptr;
    m_displaysPage = nullptr;
    m_hfPage = nullptr;
    m_lfPage = nullptr;
    m_sbpPage = nullptr;
    m_qvPage = nullptr;
    m_playbackPage = nullptr;
    // What the windows and pages kept as they went.
    m_settings.Flush();
    emit Ended();
}
