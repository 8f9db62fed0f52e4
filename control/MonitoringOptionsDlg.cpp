#include "control/MonitoringOptionsDlg.h"

#include "controls/ShadeButton.h"
#include "link/ControllerSession.h"
#include "platform/ColourRef.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

CMonitoringOptionsDlg::CMonitoringOptionsDlg(TSettingsSection<MonitoringSettings>& settings,
                                             CControllerSession* session, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_session(session)
{
    setWindowTitle(QStringLiteral("System Monitoring Options"));
    setWindowIcon(QIcon(QStringLiteral(":/res/128.png")));
    const MonitoringSettings r = m_settings.Get();

    auto* grid = new QGridLayout(this);
    m_queryAll = new QCheckBox(QStringLiteral("Query All Messages On Connect"), this);
    m_queryAll->setObjectName(QString::number(MonitoringId::QueryAll));
    m_autoHealth = new QCheckBox(QStringLiteral("Perform Auto Health Check"), this);
    m_autoHealth->setObjectName(QString::number(MonitoringId::AutoHealthCheck));
    auto* group = new QGroupBox(QStringLiteral("Auto Health Check Interval"), this);
    auto* row = new QHBoxLayout(group);
    m_interval = new QLineEdit(group);
    m_interval->setObjectName(QString::number(MonitoringId::Interval));
    m_interval->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_interval));
    m_interval->setMaxLength(3);
    row->addWidget(m_interval);
    row->addWidget(new QLabel(QStringLiteral("Seconds"), group));

    auto* ok = new CShadeButton(QStringLiteral("OK"), this);
    ok->setObjectName(QString::number(MonitoringId::Ok));
    auto* cancel = new CShadeButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QString::number(MonitoringId::Cancel));
    for (CShadeButton* b : {ok, cancel})
    {
        b->setAutoDefault(false);
        b->setMinimumHeight(24);
        b->SetShade(7, 8, 40, 2, colour::Rgb(55, 55, 255));
    }

    grid->addWidget(m_queryAll, 0, 0, 1, 2);
    grid->addWidget(m_autoHealth, 1, 0, 1, 2);
    grid->addWidget(group, 2, 0, 1, 2);
    grid->addWidget(ok, 3, 0);
    grid->addWidget(cancel, 3, 1);

    m_queryAll->setChecked(r.queryAlarmsOnConnect != 0);
    m_autoHealth->setChecked(r.autoHealthCheck != 0);
    m_interval->setText(QString::asprintf("%d", int(r.healthCheckInterval)));

    connect(m_queryAll, &QCheckBox::clicked, this,
            [this](bool on)
            { m_settings.Change([on](MonitoringSettings& m) { m.queryAlarmsOnConnect = on ? 1 : 0; }); });
    connect(m_autoHealth, &QCheckBox::clicked, this,
            [this](bool on)
            { m_settings.Change([on](MonitoringSettings& m) { m.autoHealthCheck = on ? 1 : 0; }); });
    connect(ok, &QPushButton::clicked, this, &CMonitoringOptionsDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CMonitoringOptionsDlg::reject);
}

QWidget* CMonitoringOptionsDlg::Control(int id) const
{
    return findChild<QWidget*>(QString::number(id));
}

void CMonitoringOptionsDlg::accept()
{
    m_settings.Change([this](MonitoringSettings& m) { m.healthCheckInterval = m_interval->text().toUInt(); });
    const MonitoringSettings r = m_settings.Get();
    if (m_session)
        m_session->AutoHealthCheck(r.autoHealthCheck != 0, r.healthCheckInterval);
    QDialog::accept();
}
