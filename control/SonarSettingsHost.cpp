#include "control/SonarSettingsHost.h"

#include "control/FilterPage.h"
#include "control/TransceiverPage.h"
#include "controls/PageKeys.h"
#include "link/ControllerSession.h"
#include "platform/AppMessage.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace
{
// The sonar's configuration, single-setting answer and remote settings.
constexpr unsigned long SonarRecords[] = {7001, 7500, 7503};
} // namespace

CSonarSettingsTabCtrl::CSonarSettingsTabCtrl(CTransceiverPage* transceiver, CFilterPage* filter,
                                             QWidget* parent)
    : QTabWidget(parent)
{
    // addTab makes the tab widget the parent of each page, so it deletes them; that is why the
    // host creates them without a parent.
    setObjectName(QString::number(SonarHostId::Tabs));
    addTab(transceiver, QStringLiteral("Sonar Settings I"));
    addTab(filter, QStringLiteral("Sonar Settings II"));
    // Chosen before the signal is connected, so building the host does not move the keyboard
    // focus.
    setCurrentIndex(0);
    // The page brought up by its tab takes the keyboard.
    connect(this, &QTabWidget::currentChanged, this,
            [this](int index)
            {
                // The index is -1 when no tab is left, and widget then gives null.
                if (QWidget* page = widget(index))
                    page->setFocus();
            });
}

CSonarSettingsHost::CSonarSettingsHost(TSettingsSection<TransceiverSettings>& transceiver,
                                       TSettingsSection<FilterSettings>& filters, CControllerSession* session,
                                       const CSonarDescription* description, QWidget* parent)
    : QWidget(parent), m_session(session),
      m_transceiver(new CTransceiverPage(transceiver, session, description)),
      m_filter(new CFilterPage(filters, session, description))
{
    m_tabs = new CSonarSettingsTabCtrl(m_transceiver, m_filter, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_tabs);
    auto* hidden = new QPushButton(QStringLiteral("OK"), this);
    hidden->setObjectName(QString::number(SonarHostId::Hidden));
    hidden->setEnabled(false);
    hidden->hide();
}

QWidget* CSonarSettingsHost::Control(int id) const
{
    return findChild<QWidget*>(QString::number(id));
}

// The pages learn the device even without a session; in that case m_attachResult keeps its earlier
// value.
void CSonarSettingsHost::AttachSonar(int device)
{
    m_transceiver->SetDevice(device);
    m_filter->SetDevice(device);
    if (!m_session)
        return;
    // Subscribed before the query, so the records it brings already have a subscription when they
    // arrive.
    for (unsigned long type : SonarRecords)
        m_session->Subscribe(device, type);
    m_attachResult = m_session->QuerySonar(device);
}

void CSonarSettingsHost::ShowRange(float range)
{
    m_transceiver->ShowRange(range);
}

void CSonarSettingsHost::ShowPower(float power)
{
    m_transceiver->ShowPower(power);
}

void CSonarSettingsHost::ShowPulseWidth(float seconds)
{
    m_transceiver->ShowPulseWidth(seconds);
}

void CSonarSettingsHost::ShowMaxPingRate(float rate)
{
    m_transceiver->ShowMaxPingRate(rate);
}

void CSonarSettingsHost::ShowGain(float gain)
{
    m_transceiver->ShowGain(gain);
}

void CSonarSettingsHost::ShowFilters(float minRange, float maxRange, float minDepth, float maxDepth, int on)
{
    m_filter->ShowFilters(minRange, maxRange, minDepth, maxDepth, on);
}

void CSonarSettingsHost::ShowPingEnable(int state)
{
    m_transceiver->ShowPingEnable(state);
}

// The event type is tested before the cast, which is valid only for a CAppMessageEvent. The
// message serves purely as a signal: the pages read the description through the pointer they were
// built with. Other events go on to QWidget.
bool CSonarSettingsHost::event(QEvent* e)
{
    if (e->type() == CAppMessageEvent::EventType() &&
        static_cast<CAppMessageEvent*>(e)->Message() == AppMsg::SonarDescriptionLoaded)
    {
        m_transceiver->ApplyDescription();
        m_filter->EnableEditing();
        return true;
    }
    return QWidget::event(e);
}

void CSonarSettingsHost::keyPressEvent(QKeyEvent* e)
{
    if (!SwallowClosingKey(e))
        QWidget::keyPressEvent(e);
}
