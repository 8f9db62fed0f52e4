/*
 * Runs the control page of one sonar channel: three small classes hand a traits table to a shared
 * base, which builds the controls and takes its side-scan or sub-bottom branches by the table's
 * pingPeriod flag. The arrows and the ping button change members and their look, and OnUpdate
 * sends those values to the session; the ping period goes separately, through OnAccept. Incoming
 * lines feed the "In force" column, and a one-shot timer restarted by each ping blanks its
 * readings when pings cease. Settings are read in the constructor and written on Update, on Accept
 * and on destruction. Without a session the page still works and stores its values.
 */
#include "control/EdgeTechPage.h"

#include "control/SonarButtons.h"
#include "controls/ColourStatic.h"
#include "controls/PageKeys.h"
#include "controls/ShadeButton.h"
#include "displays/DisplayManager.h"
#include "link/ControllerSession.h"
#include "platform/ColourRef.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr int PowerMax = 100;
constexpr int PowerBigStep = 10;
// The period edit holds at most six digits.
constexpr float PeriodMax = 999999.0f;

const uint32_t ReadoutBack = colour::Rgb(0, 35, 0);
const uint32_t ReadoutText = colour::Rgb(0, 255, 0);
// What holds, read from the pings: amber, apart from the green of what will be sent.
const uint32_t InForceText = colour::Rgb(255, 200, 60);
const uint32_t ArrowColour = colour::Rgb(0, 55, 0);
const uint32_t AcceptColour = colour::Rgb(180, 180, 0);
constexpr int IconUp = 170;
constexpr int IconDown = 171;

// What a list entry shows of a name: control characters would garble the line, so they show as a
// replacement mark; the name itself is kept whole for the command.
QString Shown(const QString& name)
{
    // One code unit is swapped for one, so the shown text keeps the length of the name.
    QString s = name;
    for (QChar& c : s)
        if (c.category() == QChar::Other_Control)
            c = QChar(0xFFFD);
    return s;
}

// A period as the settings file or the edit gave it, brought to what the edit can hold.
float SanePeriod(float ms)
{
    // This test must come before the cap: std::min with a NaN first argument would hand the NaN
    // back. Infinity therefore ends as 0, not as the cap, while 1200000 is cut to 999999.
    if (!std::isfinite(ms) || ms < 0.0f)
        return 0.0f;
    return std::min(ms, PeriodMax);
}

// Seconds since the year's start of a record's time; the day counts from 1.
double YearSeconds(const QvTime& t)
{
    // Day 2, 01:00:10 gives ((48 + 1) * 60 + 0) * 60 + 10 = 176410. The year is left out, so the
    // value drops at New Year; TakePingTime treats such a step back as no period.
    return ((double(t.day) * 24.0 + t.hours) * 60.0 + t.minutes) * 60.0 + double(t.seconds);
}

// The object name is the id in decimal, which is what Control() searches for. Auto-default is off
// so that Enter in a surrounding dialog does not press one of these buttons.
CShadeButton* MakeButton(const QString& text, int id, QWidget* parent)
{
    auto* b = new CShadeButton(text, parent);
    b->setObjectName(QString::number(id));
    b->setAutoDefault(false);
    return b;
}
} // namespace

// In all three tables kind serves twice: it is the device number used until AttachDevice gives
// another, and it tells OnSideScan which sonar's lines belong to the page.
const EdgeTechPageTraits CSidescanHfPage::Table{.kind = 2,
                                                .title = "High Frequency Side Scan",
                                                .firstLabel = "Range",
                                                .steps = SidescanRangeSteps,
                                                .first = {1103, 1090, 1091},
                                                .power = {1105, 1101, 1102},
                                                .ping = 1096,
                                                .update = 1113,
                                                .pingPeriod = false};
const EdgeTechPageTraits CSidescanLfPage::Table{.kind = 1,
                                                .title = "Low Frequency Side Scan",
                                                .firstLabel = "Range",
                                                .steps = SidescanRangeSteps,
                                                .first = {1082, 1108, 1002},
                                                .power = {1107, 1109, 1110},
                                                .ping = 1092,
                                                .update = 1112,
                                                .pingPeriod = false};
// The flag pingPeriod set here makes the base class build the period edit, listen to sub-bottom
// lines instead of side-scan ones, and send a gain where the other pages send a range.
const EdgeTechPageTraits CSubBottomPage::Table{.kind = 0,
                                               .title = "Sub-Bottom Profiler Settings",
                                               .firstLabel = "Rx Gain",
                                               .steps = SbpGainSteps,
                                               .first = {1085, 1011, 1012},
                                               .power = {1084, 1009, 1010},
                                               .ping = 1097,
                                               .update = 1114,
                                               .pingPeriod = true};

CSidescanHfPage::CSidescanHfPage(TSettingsSection<EdgeTechSettings>& settings, CControllerSession* session,
                                 QWidget* parent)
    : CEdgeTechPage(Table, settings, session, nullptr, parent)
{
}

CSidescanLfPage::CSidescanLfPage(TSettingsSection<EdgeTechSettings>& settings, CControllerSession* session,
                                 QWidget* parent)
    : CEdgeTechPage(Table, settings, session, nullptr, parent)
{
}

// This is the one page here that passes a display manager on, so ShowCaption has an effect for it
// alone.
CSubBottomPage::CSubBottomPage(TSettingsSection<EdgeTechSettings>& settings, CControllerSession* session,
                               CDisplayManager* displays, QWidget* parent)
    : CEdgeTechPage(Table, settings, session, displays, parent)
{
}

CEdgeTechPage::CEdgeTechPage(const EdgeTechPageTraits& traits, TSettingsSection<EdgeTechSettings>& settings,
                             CControllerSession* session, CDisplayManager* displays, QWidget* parent)
    : QWidget(parent), m_traits(traits), m_settings(settings), m_session(session), m_displays(displays),
      m_device(traits.kind)
{
    // The order matters: RefreshReadouts writes the loaded values into widgets that BuildControls
    // has to create first.
    LoadFields();
    BuildControls();
    RefreshReadouts();
    m_quiet = new QTimer(this);
    m_quiet->setSingleShot(true);
    connect(m_quiet, &QTimer::timeout, this, &CEdgeTechPage::PingsStopped);
}

CEdgeTechPage::~CEdgeTechPage()
{
    // Steps and power changed with the arrows but never sent by Update are kept for the next run
    // too.
    StoreFields();
}

void CEdgeTechPage::LoadFields()
{
    const EdgeTechSettings stored = m_settings.Get();
    // Both are held unsigned until after the clamp: a huge value such as 4294967295 becomes the
    // table's last index or 100, whereas turned into int first it would be negative and slip under
    // the upper limit. The steps table must not be empty, since size() - 1 would wrap round.
    const uint32_t step = stored.stepIndex, power = stored.powerIndex;
    if (m_traits.pingPeriod)
        m_period = SanePeriod(stored.pingPeriod);
    // The file is outside input: an index past the table or a power past 100 is brought to the end.
    m_step = int(std::min<uint32_t>(step, uint32_t(m_traits.steps.size() - 1)));
    m_power = int(std::min<uint32_t>(power, PowerMax));
}

void CEdgeTechPage::StoreFields()
{
    // Only these three fields are assigned; the callback leaves the rest of the section as it
    // finds it.
    m_settings.Change(
        [this](EdgeTechSettings& e)
        {
            e.stepIndex = uint32_t(m_step);
            e.powerIndex = uint32_t(m_power);
            e.pingPeriod = m_period;
        });
}

void CEdgeTechPage::BuildControls()
{
    auto* outerLayout = new QVBoxLayout(this);
    auto* outer = new QGroupBox(QString::fromLatin1(m_traits.title), this);
    outerLayout->addWidget(outer);
    auto* grid = new QGridLayout(outer);

    auto* settings = new QGroupBox(QStringLiteral("Settings"), outer);
    auto* sGrid = new QGridLayout(settings);
    auto makeReadout = [&](int id)
    {
        auto* r = new CColourStatic(settings);
        r->setObjectName(QString::number(id));
        r->SetBackgroundColour(ReadoutBack);
        r->SetTextColour(ReadoutText);
        r->setAlignment(Qt::AlignCenter);
        r->setFixedSize(72, 26);
        QFont f = r->font();
        f.setBold(true);
        r->setFont(f);
        return r;
    };
    auto makeArrow = [&](int id, int icon)
    {
        CShadeButton* b = MakeButton(QString(), id, settings);
        b->setFixedSize(34, 26);
        b->SetShade(8, 8, 40, 18, ArrowColour);
        b->SetIcon(icon, CShadeButton::IconAbove);
        return b;
    };
    m_first = makeReadout(m_traits.first.readout);
    m_powerText = makeReadout(m_traits.power.readout);
    // Starts from an ordinary readout and overrides the text colour, so it must run after
    // makeReadout has set the green one. The text stays at NotKnown until a ping tells a value.
    auto makeInForce = [&](int id)
    {
        CColourStatic* r = makeReadout(id);
        r->SetTextColour(InForceText);
        r->setText(QString::fromUtf8(NotKnown));
        r->setToolTip(QStringLiteral("In force, as the sonar's pings show it"));
        return r;
    };
    m_firstInForce = makeInForce(EdgeTechId::InForceFirst);
    m_powerInForce = makeInForce(EdgeTechId::InForcePower);
    CShadeButton* firstUp = makeArrow(m_traits.first.up, IconUp);
    CShadeButton* firstDown = makeArrow(m_traits.first.down, IconDown);
    CShadeButton* powerUp = makeArrow(m_traits.power.up, IconUp);
    CShadeButton* powerDown = makeArrow(m_traits.power.down, IconDown);
    auto* inForce = new QLabel(QStringLiteral("In force"), settings);
    inForce->setAlignment(Qt::AlignCenter);
    sGrid->addWidget(inForce, 0, 4);
    sGrid->addWidget(new QLabel(QString::fromLatin1(m_traits.firstLabel), settings), 1, 0);
    sGrid->addWidget(m_first, 1, 1);
    sGrid->addWidget(firstUp, 1, 2);
    sGrid->addWidget(firstDown, 1, 3);
    sGrid->addWidget(m_firstInForce, 1, 4);
    sGrid->addWidget(new QLabel(QStringLiteral("Tx Power"), settings), 2, 0);
    sGrid->addWidget(m_powerText, 2, 1);
    sGrid->addWidget(powerUp, 2, 2);
    sGrid->addWidget(powerDown, 2, 3);
    sGrid->addWidget(m_powerInForce, 2, 4);
    connect(firstUp, &QPushButton::clicked, this, &CEdgeTechPage::OnFirstUp);
    connect(firstDown, &QPushButton::clicked, this, &CEdgeTechPage::OnFirstDown);
    // The Ctrl state is read when the click arrives, not when the connection is made. The event
    // filter installed below sees the press and the release before the button does, so m_ctrlHeld
    // is already up to date.
    connect(powerUp, &QPushButton::clicked, this, [this] { OnPowerUp(m_ctrlHeld); });
    connect(powerDown, &QPushButton::clicked, this, [this] { OnPowerDown(m_ctrlHeld); });
    powerUp->installEventFilter(this);
    powerDown->installEventFilter(this);

    // The period edit and its in-force readout are made only in this branch, so code shared by all
    // pages must test those pointers before use.
    if (m_traits.pingPeriod)
    {
        m_periodEdit = new QLineEdit(settings);
        m_periodEdit->setObjectName(QString::number(EdgeTechId::Period));
        // The pattern bars a sign and a decimal point but lets the edit be empty; OnAccept deals
        // with that case. The six-digit limit below must agree with PeriodMax, or a stored period
        // would be cut short when shown.
        m_periodEdit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_periodEdit));
        m_periodEdit->setMaxLength(6);
        m_periodEdit->setFixedWidth(72);
        CShadeButton* accept = MakeButton(QStringLiteral("Accept"), EdgeTechId::Accept, settings);
        accept->setFixedSize(72, 26);
        accept->SetShade(8, 8, 20, 4, AcceptColour);
        m_periodInForceText = makeInForce(EdgeTechId::InForcePeriod);
        sGrid->addWidget(new QLabel(QStringLiteral("Ping Period (ms)"), settings), 3, 0);
        sGrid->addWidget(m_periodEdit, 3, 1);
        sGrid->addWidget(accept, 3, 2, 1, 2);
        sGrid->addWidget(m_periodInForceText, 3, 4);
        connect(accept, &QPushButton::clicked, this, &CEdgeTechPage::OnAccept);
    }

    auto* pingGroup = new QGroupBox(QStringLiteral("Ping"), outer);
    auto* pLayout = new QVBoxLayout(pingGroup);
    m_pingButton = MakePingButton(m_traits.ping, pingGroup);
    pLayout->addWidget(m_pingButton);
    connect(m_pingButton, &QPushButton::clicked, this, &CEdgeTechPage::OnPing);

    auto* filesGroup = new QGroupBox(QStringLiteral("Pulse Files"), outer);
    auto* fLayout = new QVBoxLayout(filesGroup);
    m_files = new QComboBox(filesGroup);
    m_files->setObjectName(QString::number(EdgeTechId::PulseFiles));
    // A long name must not stretch the page: the box keeps its width and the list shows what fits.
    m_files->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_files->setMinimumContentsLength(24);
    m_files->setMaxVisibleItems(12);
    fLayout->addWidget(m_files);

    CShadeButton* update = MakeUpdateButton(m_traits.update, outer);
    connect(update, &QPushButton::clicked, this, &CEdgeTechPage::OnUpdate);

    grid->addWidget(settings, 0, 0, Qt::AlignTop);
    grid->addWidget(pingGroup, 0, 1, Qt::AlignTop);
    grid->addWidget(filesGroup, 0, 2, Qt::AlignTop);
    grid->addWidget(update, 1, 2, Qt::AlignRight | Qt::AlignBottom);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(1, 1);

    auto* hidden = new QPushButton(QStringLiteral("OK - Disabled"), this);
    hidden->setObjectName(QString::number(EdgeTechId::Hidden));
    hidden->setEnabled(false);
    hidden->hide();
}

// Searches nested children too, so controls inside the group boxes are found. The result is null
// for an id this page did not build, such as Accept on a side-scan page.
QWidget* CEdgeTechPage::Control(int id) const
{
    return findChild<QWidget*>(QString::number(id));
}

// Later commands go to the new number. Pulse names already listed stay in the box.
void CEdgeTechPage::AttachDevice(int index)
{
    m_device = index;
    if (m_session)
        m_session->GetPulseFiles(m_device);
}

void CEdgeTechPage::AddPulseFile(const QString& name)
{
    // Kept sorted as the list shows it, without regard to case; a name already there goes after its
    // equals, so a list that comes twice shows each name twice.
    int lo = 0, hi = m_files->count();
    // Entries before lo sort at or below the name, those from hi on sort above it. Adding "b" to
    // "a", "B", "c": mid 1 is equal, so lo becomes 2; mid 2 is greater, so hi becomes 2, and "b"
    // goes in at 2, after "B".
    while (lo < hi)
    {
        const int mid = (lo + hi) / 2;
        if (QString::compare(m_files->itemData(mid).toString(), name, Qt::CaseInsensitive) <= 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    // The box picks its first entry by itself; the operator's choice (or none) must stand.
    const bool noneChosen = m_files->currentIndex() < 0;
    // The cleaned text is for the eye; the whole name goes in as item data, which the search
    // above, PulseFiles and SendPulse read. When an entry is chosen, the box itself keeps it
    // chosen as rows shift.
    m_files->insertItem(lo, Shown(name), name);
    if (noneChosen)
        m_files->setCurrentIndex(-1);
}

// The pingPeriod test is needed besides the sonar match: kind 0 would otherwise accept lines of
// sonar 2.
void CEdgeTechPage::OnSideScan(const SideScanLine& line)
{
    // HF (sonar 0) for the page of kind 2, LF (sonar 1) for kind 1.
    if (m_traits.pingPeriod || line.sonar != 2 - m_traits.kind)
        return;
    // The range the road read off the ping, as the waterfall's caption shows it; below 0 it did not say.
    const int range = line.ping.rangeMetres;
    m_firstInForce->setText(range < 0 ? QString::fromUtf8(NotKnown) : QStringLiteral("%1 m").arg(range));
    TakePingTime(line.ping.time);
}

void CEdgeTechPage::OnSubBottom(const SubBottomLine& line)
{
    if (!m_traits.pingPeriod)
        return;
    // Must come before the text is set, as it works out the m_periodInForce shown next.
    TakePingTime(line.time);
    m_periodInForceText->setText(m_periodInForce > 0.0
                                     ? QStringLiteral("%1 ms").arg(m_periodInForce, 0, 'f', 0)
                                     : QString::fromUtf8(NotKnown));
}

void CEdgeTechPage::TakePingTime(const QvTime& time)
{
    const double now = YearSeconds(time);
    // A negative m_lastPing means there is no earlier ping to measure from. Pings at 100.0 s and
    // 100.25 s give 250 ms; the first ping of a run gives 0, which is shown as not known.
    const double since = now - m_lastPing;
    // Between two pings of one run; a step back or a long gap (a new file, a pause) tells no period.
    m_periodInForce = m_lastPing >= 0.0 && since > 0.0 && since <= 60.0 ? since * 1000.0 : 0.0;
    m_lastPing = now;
    // Restarts the countdown at each ping. Waiting at least three periods keeps a slow sonar from
    // being taken as stopped: pings 20 s apart allow 60 s of silence. With no period known,
    // QuietMs alone counts.
    m_quiet->start(std::max(QuietMs, int(3.0 * m_periodInForce)));
}

void CEdgeTechPage::PingsStopped()
{
    m_quiet->stop();
    // Makes the next ping count as the first of a run, so the silence itself is not measured as a
    // period.
    m_lastPing = -1.0;
    m_periodInForce = 0.0;
    m_firstInForce->setText(QString::fromUtf8(NotKnown));
    if (m_periodInForceText)
        m_periodInForceText->setText(QString::fromUtf8(NotKnown));
}

bool CEdgeTechPage::WatchingPings() const
{
    // True from a ping until the timer runs out or PingsStopped is called.
    return m_quiet->isActive();
}

// Gives the whole names from the item data, in list order and with repeats, not the cleaned texts.
QStringList CEdgeTechPage::PulseFiles() const
{
    QStringList names;
    for (int i = 0; i < m_files->count(); ++i)
        names << m_files->itemData(i).toString();
    return names;
}

// At the end of the table the step stays put rather than wrapping round. The new value is only
// shown; OnUpdate sends it.
void CEdgeTechPage::OnFirstUp()
{
    if (m_step < int(m_traits.steps.size()) - 1)
        ++m_step;
    RefreshReadouts();
}

void CEdgeTechPage::OnFirstDown()
{
    if (m_step > 0)
        --m_step;
    RefreshReadouts();
}

void CEdgeTechPage::OnPowerUp(bool ctrl)
{
    // With Ctrl, 85 goes to 95, but 95 goes to 96: a big step that would pass the limit falls back
    // to a single one, so the top is still reached exactly.
    if (m_power != PowerMax)
        m_power += (ctrl && m_power + PowerBigStep <= PowerMax) ? PowerBigStep : 1;
    RefreshReadouts();
}

void CEdgeTechPage::OnPowerDown(bool ctrl)
{
    // Mirrors OnPowerUp: with Ctrl, 15 goes to 5 and 5 goes to 4, so the power cannot fall below
    // 0.
    if (m_power != 0)
        m_power -= (ctrl && m_power - PowerBigStep >= 0) ? PowerBigStep : 1;
    RefreshReadouts();
}

void CEdgeTechPage::OnPing()
{
    // The button has toggled its own check state; the page follows it.
    m_ping = m_pingButton->GetCheck() ? 1 : 0;
    // Changes the look only; the sonar is told of m_ping at the next OnUpdate.
    ShowPingLook(*m_pingButton);
}

void CEdgeTechPage::RefreshReadouts()
{
    m_first->setText(QString::number(StepValue()));
    m_powerText->setText(QStringLiteral("%1%").arg(m_power));
    // A period typed but not accepted gives way to the one in force.
    if (m_periodEdit)
        m_periodEdit->setText(QString::number(double(m_period), 'f', 0));
}

void CEdgeTechPage::SendPulse()
{
    // With no entry chosen no pulse command goes out, which is why AddPulseFile takes care not to
    // let the box choose one by itself.
    if (m_session && m_files->currentIndex() >= 0)
        m_session->SetPulse(m_device, m_files->currentData().toString());
}

void CEdgeTechPage::ShowCaption()
{
    if (!m_displays)
        return;
    // Zeroed first, so fields not set below have a defined value.
    SonarStatusValues v{};
    v.gain = StepValue();
    v.power = m_power;
    v.pingPeriod = m_period;
    m_displays->ShowSonarStatus(2, v);
}

void CEdgeTechPage::OnUpdate()
{
    // The period is not sent here: a typed one counts only after OnAccept, and the caption shows
    // the last accepted m_period.
    if (m_traits.pingPeriod)
    {
        StoreFields();
        if (m_session)
        {
            m_session->PingEnable(m_device, m_ping);
            m_session->RxGain(m_device, StepValue());
            m_session->TxPower(m_device, float(m_power));
        }
        SendPulse();
        ShowCaption();
        return;
    }
    if (m_session)
    {
        m_session->PingEnable(m_device, m_ping);
        m_session->SetRange(m_device, float(StepValue()));
        m_session->TxPower(m_device, float(m_power));
    }
    SendPulse();
    StoreFields();
}

void CEdgeTechPage::OnAccept()
{
    if (!m_periodEdit)
        return;
    // Empty text converts to 0, as does "0", and both become 1 ms below, in the edit as well as in
    // the member. Thus SetDuration is never given a zero period from here.
    m_period = SanePeriod(m_periodEdit->text().toFloat());
    if (m_period == 0.0f)
    {
        m_period = 1.0f;
        m_periodEdit->setText(QStringLiteral("1"));
    }
    ShowCaption();
    if (m_session)
        m_session->SetDuration(m_device, m_period);
    StoreFields();
}

bool CEdgeTechPage::eventFilter(QObject* watched, QEvent* e)
{
    // The power arrows step by ten while Ctrl is held: noted from the press that makes the click.
    switch (e->type())
    {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
        // The release overwrites what the press noted, so Ctrl as it stands when the button is let
        // go decides the step.
        m_ctrlHeld = (static_cast<QMouseEvent*>(e)->modifiers() & Qt::ControlModifier) != 0;
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        m_ctrlHeld = (static_cast<QKeyEvent*>(e)->modifiers() & Qt::ControlModifier) != 0;
        break;
    default:
        break;
    }
    // The base class returns false, so the button still gets the event and can click.
    return QWidget::eventFilter(watched, e);
}

void CEdgeTechPage::keyPressEvent(QKeyEvent* e)
{
    // A swallowed key stops here; handed to QWidget, an unhandled key would travel on to the
    // parent widget.
    if (!SwallowClosingKey(e))
        QWidget::keyPressEvent(e);
}
