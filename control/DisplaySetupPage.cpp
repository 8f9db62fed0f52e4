/*
 * Lets the operator choose which sensor streams the controller sends, and switches and resets the
 * data scaling. AttachSensor fills the box with sensors and their device numbers; OnAdd and
 * OnRemove turn the chosen text into a stream, subscribe or unsubscribe it through the session and
 * keep the list of rows in step. m_requested holds what is wanted and outlives a suspend, so
 * ResumeSubscriptions and ResumeAttached can ask for it again. Scaling takes its own path: a click
 * changes the settings, and their Changed signal brings the new state to ApplyScaling, which sets
 * boxes and scalers together.
 */
#include "control/DisplaySetupPage.h"

#include "controls/PageKeys.h"
#include "controls/ShadeButton.h"
#include "intake/DataScaler.h"
#include "link/ControllerSession.h"
#include "platform/AppMessage.h"
#include "platform/ColourRef.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <utility>

namespace
{
// One stream's texts and numbers. The table below is indexed by the page's stream constants, so
// its order must follow theirs. A row marker has to occur in its own row text and in no other, and
// a box marker likewise among the entries, because rows and entries are found again by these words
// alone.
struct StreamInfo
{
    int kind;          // run-list kind whose device number the commands go to
    const char* entry; // the sensor box entry
    const char* row;   // the row of the requested list
    const char* rowMarker;
    const char* boxMarker;
    unsigned long type; // first record type, subscribed and unsubscribed
};

// Texts as the operator knows them, trailing blanks included; the rows read with single blanks between
// their words (two in a row showed as a gap in the list).
constexpr StreamInfo Streams[CDisplaySetupPage::StreamCount] = {
    {2, "Edgetech SSSHF", "EdgeTech High Frequency Side Scan Data ", "High", "SSSHF", 3000},
    {1, "Edgetech SSSLF", "EdgeTech Low Frequency Side Scan Data ", "Low", "SSSLF", 3000},
    {0, "Edgetech SBP ", "EdgeTech Sub Bottom Profiler Data ", "Sub", "SBP", 3001},
    {4, "BlueFin Sensors", "Blue Fin Navigation Data ", "Blue", "Blue", 3100},
    {3, "Kestro QV", "Kestro Data", "Kestro", "Kestro", 7000},
};

// Stream by run-list kind (0 SBP, 1 SSS LF, 2 SSS HF, 3 multibeam, 4 vehicle).
constexpr int StreamOfKind[5] = {CDisplaySetupPage::StreamSbp, CDisplaySetupPage::StreamLf,
                                 CDisplaySetupPage::StreamHf, CDisplaySetupPage::StreamMultibeam,
                                 CDisplaySetupPage::StreamBlueFin};

// Asked for after the multibeam's first type, 7000, has been accepted.
constexpr unsigned long MultibeamExtraSubscribe[] = {7004, 7006, 7011};
// The first element has a role of its own: FirstUnsubscribeType sends it and OnRemove goes by its
// answer, while UnsubscribeRest sends the others from index 1. The list also names types that
// SubscribeStream does not ask for.
constexpr unsigned long MultibeamUnsubscribe[] = {7006, 7000, 7001, 7005, 7503, 7004, 7011};

const char* const NoSync = "NO SYNC";
const char* const SelectAll = "Select All";
const char* const RequestError = "Error requesting data";

// The record type whose unsubscribe a removal starts with; the multibeam's others follow.
unsigned long FirstUnsubscribeType(int stream)
{
    // Takes real streams only; StreamNone and StreamAll have no row in the table and must be
    // sorted out before.
    return stream == CDisplaySetupPage::StreamMultibeam ? MultibeamUnsubscribe[0] : Streams[stream].type;
}

// The scalers a sonar's scaling box and reset button act on, first and last: HF 0-1, LF 2-3, SBP 4.
std::pair<int, int> ScalersOfSonar(int sonar)
{
    // Both ends are included: sonar 1 gives 2 and 3, while sonar 2 gives 4 twice, so a loop over
    // it runs once.
    return {sonar * 2, sonar == 2 ? 4 : sonar * 2 + 1};
}
} // namespace

CDisplaySetupPage::CDisplaySetupPage(CControllerSession* session, const Scalers& scalers,
                                     TSettingsSection<ScalingSettings>* scaling, QWidget* parent)
    : QWidget(parent), m_session(session), m_scalers(scalers), m_scalingSettings(scaling)
{
    // The boxes must exist before ApplyScaling ticks them.
    BuildControls();
    if (m_scalingSettings)
    {
        ApplyScaling(m_scalingSettings->Get());
        // Keeps the page in step with each later change of the settings, including those its own
        // clicks make.
        connect(m_scalingSettings, &CSettingsSection::Changed, this,
                [this] { ApplyScaling(m_scalingSettings->Get()); });
    }
}

void CDisplaySetupPage::BuildControls()
{
    auto* outer = new QVBoxLayout(this);
    auto* setup = new QGroupBox(QStringLiteral("Data Display Setup"), this);
    auto* setupRow = new QHBoxLayout(setup);

    auto* display = new QGroupBox(QStringLiteral("Display Setup"), setup);
    auto* dGrid = new QGridLayout(display);
    m_box = new QComboBox(display);
    m_box->setObjectName(QString::number(DisplaySetupId::Sensors));
    m_box->setInsertPolicy(QComboBox::NoInsert);
    m_box->setMinimumWidth(150);
    m_add = new CShadeButton(QStringLiteral("ADD"), display);
    m_add->setObjectName(QString::number(DisplaySetupId::Add));
    m_remove = new CShadeButton(QStringLiteral("REMOVE"), display);
    m_remove->setObjectName(QString::number(DisplaySetupId::Remove));
    dGrid->addWidget(new QLabel(QStringLiteral("Available Sensors:"), display), 0, 0, 1, 2);
    dGrid->addWidget(m_box, 1, 0, 1, 2);
    dGrid->addWidget(m_add, 2, 0);
    dGrid->addWidget(m_remove, 2, 1);

    auto* scaling = new QGroupBox(QStringLiteral("EdgeTech Data Scaling "), setup);
    auto* sGrid = new QGridLayout(scaling);
    // The position in these three arrays is the sonar number passed to OnScaling and OnReset, so
    // their order must match ScalersOfSonar: high, low, sub-bottom.
    const char* names[3] = {"High Frequency SideScan", "Low Frequency SideScan", "Sub-Bottom Profiler"};
    const int boxIds[3] = {DisplaySetupId::ScaleHf, DisplaySetupId::ScaleLf, DisplaySetupId::ScaleSbp};
    const int resetIds[3] = {DisplaySetupId::ResetHf, DisplaySetupId::ResetLf, DisplaySetupId::ResetSbp};
    std::array<CShadeButton*, 3> resets{};
    for (int i = 0; i < 3; ++i)
    {
        m_scaleBoxes[i] = new QCheckBox(QString::fromLatin1(names[i]), scaling);
        m_scaleBoxes[i]->setObjectName(QString::number(boxIds[i]));
        resets[i] = new CShadeButton(QStringLiteral("Reset"), scaling);
        resets[i]->setObjectName(QString::number(resetIds[i]));
        sGrid->addWidget(m_scaleBoxes[i], i, 0);
        sGrid->addWidget(resets[i], i, 1);
        // ApplyScaling ticks the boxes with setChecked, which does not emit clicked, so this
        // handler does not run again from there.
        connect(m_scaleBoxes[i], &QCheckBox::clicked, this, [this, i] { OnScaling(i); });
        connect(resets[i], &QPushButton::clicked, this, [this, i] { OnReset(i); });
    }
    setupRow->addWidget(display);
    setupRow->addWidget(scaling);
    outer->addWidget(setup);

    outer->addWidget(new QLabel(QStringLiteral("Requested Display Data"), this));
    m_list = new QListWidget(this);
    m_list->setObjectName(QString::number(DisplaySetupId::Requested));
    m_list->setViewMode(QListView::ListMode);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setFrameShape(QFrame::Box);
    QPalette pal = m_list->palette();
    pal.setColor(QPalette::Base, QColor(0, 35, 0));
    pal.setColor(QPalette::Text, QColor(0, 255, 55));
    m_list->setPalette(pal);
    outer->addWidget(m_list, 1);

    auto* hidden = new QPushButton(QStringLiteral("Ok - Disabled"), this);
    hidden->setObjectName(QString::number(DisplaySetupId::Hidden));
    hidden->setEnabled(false);
    hidden->hide();

    m_add->SetShade(8, 8, 20, 2, colour::Rgb(55, 255, 55));
    m_remove->SetShade(8, 8, 20, 2, colour::Rgb(255, 55, 55));
    for (CShadeButton* b : resets)
        b->SetShade(8, 8, 20, 2, colour::Rgb(0, 55, 0));
    for (CShadeButton* b : {m_add, m_remove, resets[0], resets[1], resets[2]})
    {
        b->setAutoDefault(false);
        b->setMinimumHeight(24);
    }
    connect(m_add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { OnRemove(); });

    // A placeholder until the first sensor appears. It holds none of the words StreamOfEntry looks
    // for, so adding or removing with it selected does nothing.
    m_box->insertItem(0, QString::fromLatin1(NoSync));
    m_box->setCurrentIndex(0);
}

QWidget* CDisplaySetupPage::Control(int id) const
{
    return findChild<QWidget*>(QString::number(id));
}

// The tests run one after another without leaving early, so a later match would win; the table's
// entries and "Select All" each match just one. The comparison is case-sensitive.
int CDisplaySetupPage::StreamOfEntry(const QString& text)
{
    int stream = StreamNone;
    if (text.contains(QLatin1String("Kestro")))
        stream = StreamMultibeam;
    if (text.contains(QLatin1String("SSSHF")))
        stream = StreamHf;
    if (text.contains(QLatin1String("SSSLF")))
        stream = StreamLf;
    if (text.contains(QLatin1String("SBP")))
        stream = StreamSbp;
    if (text.contains(QLatin1String("All")))
        stream = StreamAll;
    if (text.contains(QLatin1String("BlueFin")))
        stream = StreamBlueFin;
    return stream;
}

int CDisplaySetupPage::DeviceOfStream(int stream) const
{
    return m_device[size_t(Streams[stream].kind)];
}

void CDisplaySetupPage::AttachSensor(int kind, int device)
{
    if (kind < 0 || kind > 4)
        return;
    // Stored first, because ResumeAttached at the end subscribes with the number DeviceOfStream
    // reads from here.
    m_device[size_t(kind)] = device;
    for (int i = 0; i < m_box->count(); ++i)
        if (m_box->itemText(i).startsWith(QLatin1String(NoSync), Qt::CaseInsensitive))
        {
            m_box->removeItem(i);
            break;
        }
    const int stream = StreamOfKind[kind];
    // Looked up before the entry is added, or it would always be found. A sensor already listed
    // does not set off a second resume.
    const bool newSensor = m_box->findText(QLatin1String(Streams[stream].boxMarker),
                                           Qt::MatchContains | Qt::MatchCaseSensitive) < 0;
    m_box->addItem(QString::fromLatin1(Streams[stream].entry));
    // "Select All" is offered from two entries on. An old one is taken out before it is put back
    // on top, so the box holds it once.
    if (m_box->count() > 1)
    {
        for (int i = 0; i < m_box->count(); ++i)
            if (m_box->itemText(i).startsWith(QLatin1String(SelectAll)))
            {
                m_box->removeItem(i);
                break;
            }
        m_box->insertItem(0, QString::fromLatin1(SelectAll));
    }
    m_box->setCurrentIndex(0);
    if (newSensor)
        ResumeAttached(stream);
}

// The connect's resume comes before the run list has named the sensors, so a stream still asked for is
// subscribed again when its sensor appears; otherwise its row would claim data that never comes.
void CDisplaySetupPage::ResumeAttached(int stream)
{
    // During a suspend the stream is left to ResumeSubscriptions, which goes through all the
    // wanted ones.
    if (!m_requested[size_t(stream)] || m_suspended || !m_session || !m_session->IsConnected())
        return;
    const int row = RowWithMarker(stream);
    if (SubscribeStream(stream))
    {
        // The row may still be there from before, and then it simply becomes true again.
        if (row < 0)
            InsertRow(stream);
        return;
    }
    // A refusal drops the wish as well as the row, so the next attach or resume does not ask for
    // it again.
    m_requested[size_t(stream)] = 0;
    // takeItem hands the item over to the caller, so it has to be deleted here.
    if (row >= 0)
        delete m_list->takeItem(row);
    platform::MessageBox(this, QString::fromLatin1(RequestError));
}

bool CDisplaySetupPage::SubscribeStream(int stream)
{
    const int device = DeviceOfStream(stream);
    // This first answer alone decides whether the stream counts as subscribed; the results of the
    // multibeam's extra types are not looked at.
    if (!m_session->Subscribe(device, Streams[stream].type))
        return false;
    if (stream == StreamMultibeam)
    {
        for (unsigned long type : MultibeamExtraSubscribe)
            m_session->Subscribe(device, type);
        m_session->QueryParameters(device);
    }
    return true;
}

void CDisplaySetupPage::UnsubscribeRest(int stream)
{
    if (stream != StreamMultibeam)
        return;
    const int device = DeviceOfStream(stream);
    // Starts at 1, since element 0 has already gone out through FirstUnsubscribeType.
    for (size_t i = 1; i < std::size(MultibeamUnsubscribe); ++i)
        m_session->Unsubscribe(device, MultibeamUnsubscribe[i]);
}

void CDisplaySetupPage::InsertRow(int stream)
{
    // QListWidget appends when the index lies past its end.
    m_list->insertItem(m_box->count(), QString::fromLatin1(Streams[stream].row));
}

// Finds the row by its marker word; -1 when the stream has none.
int CDisplaySetupPage::RowWithMarker(int stream) const
{
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->text().contains(QLatin1String(Streams[stream].rowMarker)))
            return i;
    return -1;
}

void CDisplaySetupPage::OnAdd()
{
    if (!m_session || !m_session->IsConnected() || m_suspended || m_box->count() == 0)
        return;
    const int stream = StreamOfEntry(m_box->currentText());
    if (stream == StreamNone)
        return;
    if (stream == StreamAll)
    {
        // Marks all streams as wanted, also those whose sensor is not in the box.
        // ResumeSubscriptions subscribes the ones listed there, and the others follow from
        // AttachSensor when they appear.
        m_requested.fill(1);
        ResumeSubscriptions();
        return;
    }
    // A row means the stream is already being asked for, so no second subscription goes out.
    if (RowWithMarker(stream) >= 0)
        return;
    if (!SubscribeStream(stream))
    {
        platform::MessageBox(this, QString::fromLatin1(RequestError));
        return;
    }
    // Row and wish are recorded only after the controller has accepted, so a refused stream leaves
    // no trace.
    InsertRow(stream);
    m_requested[size_t(stream)] = 1;
}

void CDisplaySetupPage::OnRemove()
{
    if (!m_session || !m_session->IsConnected() || m_suspended)
        return;
    const int stream = StreamOfEntry(m_box->currentText());
    if (stream == StreamNone)
        return;
    if (stream == StreamAll)
    {
        SuspendSubscriptions();
        // SuspendSubscriptions raises the flag, but this is the operator's own removal with the
        // link still up; left raised, it would block both ADD and REMOVE.
        m_suspended = 0;
        return;
    }
    // When this is refused, the row and the wish stay and the multibeam's other types are not
    // sent.
    if (!m_session->Unsubscribe(DeviceOfStream(stream), FirstUnsubscribeType(stream)))
    {
        platform::MessageBox(this, QString::fromLatin1(RequestError));
        return;
    }
    UnsubscribeRest(stream);
    const int row = RowWithMarker(stream);
    if (row >= 0)
    {
        delete m_list->takeItem(row);
        m_requested[size_t(stream)] = 0;
    }
}

// Lowers the suspend flag and asks again for each wanted stream whose sensor is in the box.
// SuspendSubscriptions has emptied the list, so the rows are put in anew.
void CDisplaySetupPage::ResumeSubscriptions()
{
    m_suspended = 0;
    for (int stream = 0; stream < StreamCount; ++stream)
    {
        if (!m_requested[size_t(stream)])
            continue;
        for (int i = 0; i < m_box->count(); ++i)
        {
            // A wanted stream with no matching entry keeps its wish without any message;
            // ResumeAttached takes it up when the sensor is named.
            if (!m_box->itemText(i).contains(QLatin1String(Streams[stream].boxMarker)))
                continue;
            if (m_session && SubscribeStream(stream))
            {
                InsertRow(stream);
                // One subscription per stream is enough, even if the box names its sensor more
                // than once.
                break;
            }
            m_requested[size_t(stream)] = 0;
            platform::MessageBox(this, QString::fromLatin1(RequestError));
        }
    }
    m_box->setCurrentIndex(0);
}

// Stops the wanted streams but leaves m_requested as it is, which is how ResumeSubscriptions knows
// what to ask for again. The answers of the controller are not looked at.
void CDisplaySetupPage::SuspendSubscriptions()
{
    m_list->clear();
    for (int stream = 0; stream < StreamCount; ++stream)
    {
        if (!m_requested[size_t(stream)] || !m_session)
            continue;
        m_session->Unsubscribe(DeviceOfStream(stream), FirstUnsubscribeType(stream));
        UnsubscribeRest(stream);
    }
    // From here on OnAdd, OnRemove and ResumeAttached do nothing until the flag is lowered.
    m_suspended = 1;
}

// Forgets the sensor names only; the wishes and device numbers stay. With the box emptied, each
// sensor counts as new when it is attached again, which is what leads AttachSensor to resume it.
void CDisplaySetupPage::ResetBox()
{
    m_box->clear();
    m_box->insertItem(0, QString::fromLatin1(NoSync));
    m_box->setCurrentIndex(0);
}

// Flips the remembered state of one sonar and carries the other two over unchanged. It goes by
// m_scaling and not by the tick, which the click has already moved.
void CDisplaySetupPage::OnScaling(int sonar)
{
    ScalingSettings next;
    for (int s = 0; s < ScalingSettings::SonarCount; ++s)
        next.on[size_t(s)] = m_scaling[size_t(s)] != 0;
    next.on[size_t(sonar)] = !next.on[size_t(sonar)];
    if (m_scalingSettings)
        m_scalingSettings->Set(next); // comes back through Changed
    else
        ApplyScaling(next);
}

void CDisplaySetupPage::ApplyScaling(const ScalingSettings& scaling)
{
    for (int sonar = 0; sonar < ScalingSettings::SonarCount; ++sonar)
    {
        const bool on = scaling.on[size_t(sonar)];
        // Remembered state, tick and scalers are set together here, so they agree whether the
        // change came from a click, from the settings or at the start.
        m_scaling[size_t(sonar)] = on ? 1 : 0;
        m_scaleBoxes[size_t(sonar)]->setChecked(on);
        const auto [first, last] = ScalersOfSonar(sonar);
        for (int i = first; i <= last; ++i)
            if (m_scalers[size_t(i)])
                m_scalers[size_t(i)]->SetEnabled(on);
    }
}

// Resets the sonar's scalers without touching the on/off state or the settings.
void CDisplaySetupPage::OnReset(int sonar)
{
    const auto [first, last] = ScalersOfSonar(sonar);
    for (int i = first; i <= last; ++i)
        if (m_scalers[size_t(i)])
            m_scalers[size_t(i)]->Reset();
}

bool CDisplaySetupPage::event(QEvent* e)
{
    if (e->type() == CAppMessageEvent::EventType() &&
        static_cast<CAppMessageEvent*>(e)->Message() == AppMsg::LinkLost)
    {
        // The sensor names belong to the lost link, so the box goes back to its placeholder until
        // sensors are attached again.
        ResetBox();
        return true;
    }
    return QWidget::event(e);
}

void CDisplaySetupPage::keyPressEvent(QKeyEvent* e)
{
    // Only keys that SwallowClosingKey leaves alone reach the normal widget handling.
    if (!SwallowClosingKey(e))
        QWidget::keyPressEvent(e);
}
