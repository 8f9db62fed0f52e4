/*
 * Runs the operator's side of the controller link: connecting, disconnecting, time sync, report
 * refresh, logging limits and shutdown. The constructor copies the stored settings into members,
 * BuildControls fills the widgets from them, and the handlers then keep widget, member and store
 * in step through Change. Commands to the controller go through the session and need a link, while
 * the clock and the refresh timer are the console's and are skipped when it is null. Lamp and
 * logging controls follow the link state, both from the buttons and from the application messages
 * taken in event().
 */
#include "control/ConnectionPage.h"

#include "controls/LampStatic.h"
#include "controls/PageKeys.h"
#include "controls/ShadeButton.h"
#include "link/ControllerSession.h"
#include "platform/AppMessage.h"
#include "platform/ColourRef.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QThread>
#include <QValidator>
#include <climits>

namespace
{
constexpr uint32_t Loopback = 0x7F000001;

// Up to four dotted octets of at most 255 each, as the platform's IP address control accepts them.
class CAddressValidator : public QValidator
{
public:
    using QValidator::QValidator;
    // Blank octets pass, because Address() reads them as 0: "10..0.1" is Acceptable with its four
    // parts, "10.0" is Intermediate and a fifth part is refused.
    State validate(QString& input, int&) const override
    {
        const QStringList parts = input.split('.');
        if (parts.size() > 4)
            return Invalid;
        for (const QString& p : parts)
        {
            if (p.size() > 3)
                return Invalid;
            for (QChar c : p)
                if (!c.isDigit())
                    return Invalid;
            if (!p.isEmpty() && p.toInt() > 255)
                return Invalid;
        }
        return parts.size() == 4 ? Acceptable : Intermediate;
    }
};

// The pattern also matches an empty text, so a field can be cleared while typing; EditValue then
// reads it as 0. The parent owns the validator.
QRegularExpressionValidator* DigitsOnly(QObject* parent)
{
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), parent);
}

// The value of a digits-only edit; a number too large for 32 bits reads as the largest.
uint32_t EditValue(const QLineEdit* edit)
{
    bool ok = false;
    const qulonglong v = edit->text().toULongLong(&ok);
    // The conversion fails for an empty text as well as for one beyond 64 bits, so emptiness
    // decides between 0 and the largest value.
    if (!ok)
        return edit->text().isEmpty() ? 0 : UINT_MAX;
    // 5000000000 converts without error but does not fit 32 bits, so it is capped here.
    return v > UINT_MAX ? UINT_MAX : uint32_t(v);
}

// The reverse of Address(): 0xC0A8010A gives 192.168.1.10.
QString Dotted(uint32_t a)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(a >> 24)
        .arg((a >> 16) & 0xFF)
        .arg((a >> 8) & 0xFF)
        .arg(a & 0xFF);
}
} // namespace

const char* const CConnectionPage::LocalSyncDisableQuestion =
    "Enabling Time-Sync while PLC and Tav run on same machine could lead to corrupt system time.  Disable "
    "Time "
    "Sync?";
const char* const CConnectionPage::LocalSyncContinueQuestion =
    "Enabling Time-Sync while PLC and Tav run on same machine could lead to corrupt system time.  Continue?";

CConnectionPage::CConnectionPage(TSettingsSection<ConnectionSettings>& connection,
                                 TSettingsSection<LoggingSettings>& logging, CControllerSession* session,
                                 IConnectionConsole* console, QWidget* parent)
    : QWidget(parent), m_connection(connection), m_logging(logging), m_session(session), m_console(console)
{
    const ConnectionSettings c = m_connection.Get();
    m_plcAddress = c.plcAddress;
    m_plcPort = c.plcPort;
    m_syncTime = c.syncTime;
    m_queryReportOnConnect = c.queryReportOnConnect;
    m_syncIntervalOn = c.syncIntervalOn;
    m_syncInterval = c.syncInterval;
    const LoggingSettings l = m_logging.Get();
    m_maxFileSize = l.maxFileSize;
    m_maxLoggingOverlap = l.maxLoggingOverlap;
    m_recordFolder = QString::fromStdString(l.recordFolder);
    BuildControls();
    // OnIntervalChanged ignores edits while this is set, so filling in the controls cannot write
    // settings back.
    m_building = false;
    // A ticked box must mean the clock follows the PLC from the start, not only after it was toggled.
    if (m_console && m_syncTime)
        m_console->SetTimeSync(true);
}

CConnectionPage::~CConnectionPage() = default;

// Works in a fixed order: widgets first, then their texts and ticks from the members, and the
// signals last, so that the initial values set off no handler. Each control's object name is its
// numeric id, which is what Control() searches for.
void CConnectionPage::BuildControls()
{
    auto* grid = new QGridLayout(this);

    auto* tcp = new QGroupBox(QStringLiteral("TCP/IP"), this);
    auto* tcpGrid = new QGridLayout(tcp);
    m_address = new QLineEdit(tcp);
    m_address->setObjectName(QString::number(ConnectionId::Address));
    m_address->setValidator(new CAddressValidator(m_address));
    m_address->setInputMethodHints(Qt::ImhDigitsOnly);
    m_port = new QLineEdit(tcp);
    m_port->setObjectName(QString::number(ConnectionId::Port));
    m_port->setValidator(DigitsOnly(m_port));
    m_connect = new CShadeButton(QStringLiteral("Connect"), tcp);
    m_connect->setObjectName(QString::number(ConnectionId::Connect));
    m_disconnect = new CShadeButton(QStringLiteral("Disconnect"), tcp);
    m_disconnect->setObjectName(QString::number(ConnectionId::Disconnect));
    m_lamp = new CLampStatic(tcp);
    m_lamp->setObjectName(QString::number(ConnectionId::Lamp));
    m_lamp->setFixedSize(16, 16);
    tcpGrid->addWidget(new QLabel(QStringLiteral("IP Address"), tcp), 0, 0);
    tcpGrid->addWidget(m_address, 0, 1, 1, 2);
    tcpGrid->addWidget(new QLabel(QStringLiteral("Port"), tcp), 1, 0);
    tcpGrid->addWidget(m_port, 1, 1, 1, 2);
    tcpGrid->addWidget(m_connect, 2, 0);
    tcpGrid->addWidget(m_disconnect, 2, 1);
    tcpGrid->addWidget(m_lamp, 2, 2, Qt::AlignCenter);

    auto* options = new QGroupBox(QStringLiteral("Options"), this);
    auto* optGrid = new QGridLayout(options);
    m_syncTimeBox = new QCheckBox(QStringLiteral("Sync System time with PLC"), options);
    m_syncTimeBox->setObjectName(QString::number(ConnectionId::SyncTime));
    m_autoSyncBox = new QCheckBox(QStringLiteral("Auto Sync to PLC on connect"), options);
    m_autoSyncBox->setObjectName(QString::number(ConnectionId::AutoSync));
    m_syncIntervalBox = new QCheckBox(QStringLiteral("Sync Interval: "), options);
    m_syncIntervalBox->setObjectName(QString::number(ConnectionId::SyncInterval));
    m_interval = new QLineEdit(options);
    m_interval->setObjectName(QString::number(ConnectionId::Interval));
    m_interval->setValidator(DigitsOnly(m_interval));
    // Three digits keep the interval at 999 seconds or less.
    m_interval->setMaxLength(3);
    m_interval->setMaximumWidth(40);
    optGrid->addWidget(m_syncTimeBox, 0, 0, 1, 3);
    optGrid->addWidget(m_autoSyncBox, 1, 0, 1, 3);
    optGrid->addWidget(m_syncIntervalBox, 2, 0);
    optGrid->addWidget(m_interval, 2, 1);
    optGrid->addWidget(new QLabel(QStringLiteral("Seconds"), options), 2, 2);

    auto* logging = new QGroupBox(QStringLiteral("Logging Options"), this);
    auto* logGrid = new QGridLayout(logging);
    m_size = new QLineEdit(logging);
    m_size->setObjectName(QString::number(ConnectionId::MaxFileSize));
    m_size->setValidator(DigitsOnly(m_size));
    m_overlap = new QLineEdit(logging);
    m_overlap->setObjectName(QString::number(ConnectionId::Overlap));
    m_overlap->setValidator(DigitsOnly(m_overlap));
    m_folder = new QLineEdit(logging);
    m_folder->setObjectName(QString::number(ConnectionId::Folder));
    m_folder->setMaxLength(259); // the settings record holds 260 bytes with its terminator
    m_update = new CShadeButton(QStringLiteral("Update"), logging);
    m_update->setObjectName(QString::number(ConnectionId::Update));
    logGrid->addWidget(new QLabel(QStringLiteral("Maximum File Size:"), logging), 0, 0);
    logGrid->addWidget(m_size, 0, 1);
    logGrid->addWidget(new QLabel(QStringLiteral("MB"), logging), 0, 2);
    logGrid->addWidget(new QLabel(QStringLiteral("Max logging overlap:"), logging), 1, 0);
    logGrid->addWidget(m_overlap, 1, 1);
    logGrid->addWidget(new QLabel(QStringLiteral("Records"), logging), 1, 2);
    logGrid->addWidget(new QLabel(QStringLiteral("Record Folder (remote) ..."), logging), 2, 0, 1, 3);
    logGrid->addWidget(m_folder, 3, 0, 1, 3);
    logGrid->addWidget(m_update, 4, 2);

    auto* plc = new QGroupBox(QStringLiteral("PLC Control"), this);
    auto* plcGrid = new QGridLayout(plc);
    m_shutdown = new CShadeButton(QStringLiteral("Shutdown"), plc);
    m_shutdown->setObjectName(QString::number(ConnectionId::Shutdown));
    m_shutdown->setMinimumWidth(110);
    plcGrid->addWidget(m_shutdown, 0, 0, Qt::AlignLeft);

    // Stands in no layout and is never shown, but Control() still finds it by its id.
    auto* hidden = new QPushButton(QStringLiteral("OK - Disabled"), this);
    hidden->setObjectName(QString::number(ConnectionId::Hidden));
    hidden->setEnabled(false);
    hidden->hide();

    grid->addWidget(tcp, 0, 0);
    grid->addWidget(options, 1, 0);
    grid->addWidget(logging, 0, 1);
    grid->addWidget(plc, 1, 1);
    grid->setRowStretch(2, 1);

    // Buttons of a page never act as the console's default button.
    for (CShadeButton* b : {m_connect, m_disconnect, m_update, m_shutdown})
    {
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setMinimumHeight(24);
    }

    // Initialisation as the settings say.
    SetAddress(m_plcAddress);
    m_port->setText(QString::asprintf("%d", int(m_plcPort)));
    m_interval->setText(QString::asprintf("%d", int(m_syncInterval)));
    m_overlap->setText(QString::asprintf("%d", int(m_maxLoggingOverlap)));
    m_size->setText(QString::asprintf("%d", int(m_maxFileSize)));
    m_folder->setText(m_recordFolder);
    m_syncTimeBox->setChecked(m_syncTime != 0);
    m_autoSyncBox->setChecked(m_queryReportOnConnect != 0);
    m_syncIntervalBox->setChecked(m_syncIntervalOn != 0);
    m_connect->SetShade(8, 8, 40, 2, colour::Rgb(55, 255, 55));
    m_disconnect->SetShade(8, 8, 40, 2, colour::Rgb(255, 55, 55));
    m_shutdown->SetShade(8, 8, 40, 2, colour::Rgb(155, 0, 0));
    m_update->SetShade(8, 8, 40, 2, colour::Rgb(185, 185, 25));
    m_interval->setEnabled(m_syncIntervalOn != 0);
    // These controls act on the controller, so they stay off until OnConnect has a link.
    EnableLoggingControls(false);
    // Red and dark marks a page that has not connected yet; a link that was closed or lost shows
    // red and lit.
    m_lamp->SetLamp(CLampStatic::Red, CLampStatic::Dark, CLampStatic::Circular);

    connect(m_connect, &QPushButton::clicked, this, [this] { OnConnect(); });
    connect(m_disconnect, &QPushButton::clicked, this, [this] { OnDisconnect(); });
    connect(m_update, &QPushButton::clicked, this, [this] { OnUpdate(); });
    connect(m_shutdown, &QPushButton::clicked, this, [this] { OnShutdown(); });
    // The boxes use clicked, which setChecked does not emit, so the places that untick a box from
    // code do not run its handler again.
    connect(m_syncTimeBox, &QCheckBox::clicked, this, [this](bool on) { OnSyncTime(on); });
    connect(m_autoSyncBox, &QCheckBox::clicked, this, [this](bool on) { OnAutoSync(on); });
    connect(m_syncIntervalBox, &QCheckBox::clicked, this, [this](bool on) { OnSyncInterval(on); });
    // Unlike clicked, textChanged also fires for setText; OnSyncInterval and OnIntervalChanged
    // count on that to have a value they put in stored.
    connect(m_interval, &QLineEdit::textChanged, this, [this] { OnIntervalChanged(); });
}

QWidget* CConnectionPage::Control(int id) const
{
    // Searches the group boxes too, as findChild goes through all descendants; null when no
    // control has the id.
    return findChild<QWidget*>(QString::number(id));
}

bool CConnectionPage::Connected() const
{
    // A null session counts as not connected, so a handler that returns early on this may use
    // m_session without a test of its own.
    return m_session && m_session->IsConnected();
}

uint32_t CConnectionPage::Address() const
{
    // Blank fields read as 0, as in the platform's IP address control.
    const QStringList parts = m_address->text().split('.');
    uint32_t a = 0;
    for (int i = 0; i < 4; ++i)
    {
        // Missing parts and blank ones both give 0, and a value above 255 is held at 255 so it
        // cannot spill into the neighbouring octet.
        const uint32_t octet = i < parts.size() ? std::min(parts[i].toUInt(), 255u) : 0u;
        a = a << 8 | octet;
    }
    return a;
}

void CConnectionPage::SetAddress(uint32_t address)
{
    m_address->setText(Dotted(address));
}

void CConnectionPage::EnableLoggingControls(bool on)
{
    // The shutdown button is switched along with the logging fields, since it needs the link as
    // they do.
    for (QWidget* w : std::initializer_list<QWidget*>{m_folder, m_overlap, m_size, m_shutdown, m_update})
        w->setEnabled(on);
}

// Run by the Connect button and by the Reconnect message. The address and port are stored only
// once the link is up, so a failed attempt does not replace the last ones that worked.
void CConnectionPage::OnConnect()
{
    const uint32_t address = Address();
    if (m_syncTime && address == Loopback)
    {
        // With the controller on this machine the clock would be set from itself. Yes turns the
        // sync off and ends the attempt without connecting; any other answer goes on with the sync
        // left on.
        if (platform::MessageBox(this, QString::fromLatin1(LocalSyncDisableQuestion), MsgButtons::YesNo,
                                 MsgIcon::Question) == MsgAnswer::Yes)
        {
            m_syncTime = 0;
            if (m_console)
                m_console->SetTimeSync(false);
            m_syncTimeBox->setChecked(false);
            return;
        }
    }
    const QString ipText = Dotted(address);
    const uint32_t port = EditValue(m_port);
    // A port beyond 16 bits cannot be reached either; it gets the same message as port 0.
    if (port == 0 || port > 65535 || address == 0)
    {
        platform::MessageBox(this, QStringLiteral("Port or IP Address Error!"));
        return;
    }
    // A failed attempt only flashes the lamp; members, settings and the logging controls stay as
    // they were.
    if (!m_session || !m_session->Connect(ipText, port))
    {
        m_lamp->Flash();
        return;
    }
    m_lamp->SetLamp(CLampStatic::Green, CLampStatic::Lit, CLampStatic::Circular);
    // Sent after each successful connect, also with the refresh off, so the console has the page's
    // present choice and interval.
    if (m_console)
        m_console->SetReportRefresh(int(m_syncIntervalOn), int(m_syncInterval));
    EnableLoggingControls(true);
    m_plcAddress = address;
    m_plcPort = port;
    m_connection.Change(
        [address, port](ConnectionSettings& c)
        {
            c.plcAddress = address;
            c.plcPort = port;
        });
}

// OnShutdown ends here as well, so the operator gets this question after a shutdown command too.
void CConnectionPage::OnDisconnect()
{
    if (!Connected())
        return;
    if (platform::MessageBox(this, QStringLiteral("Really Disconnect?"), MsgButtons::YesNo,
                             MsgIcon::Question) != MsgAnswer::Yes)
        return;
    // When the session refuses, the lamp and controls keep showing the link as up.
    if (!m_session->Disconnect())
        return;
    m_lamp->SetLamp(CLampStatic::Red, CLampStatic::Lit, CLampStatic::Circular);
    EnableLoggingControls(false);
}

// The question comes here only when a link to this same machine is already up; without a link,
// OnConnect asks when the time comes.
void CConnectionPage::OnSyncTime(bool checked)
{
    if (checked && Connected() && Address() == Loopback &&
        platform::MessageBox(this, QString::fromLatin1(LocalSyncContinueQuestion), MsgButtons::YesNo,
                             MsgIcon::Question) == MsgAnswer::No)
    {
        // The click has already ticked the box, so it is taken back here. m_syncTime, the console
        // and the store have not been touched yet.
        m_syncTimeBox->setChecked(false);
        return;
    }
    m_syncTime = checked ? 1 : 0;
    if (m_console)
        m_console->SetTimeSync(checked);
    m_connection.Change([this](ConnectionSettings& c) { c.syncTime = m_syncTime; });
}

void CConnectionPage::OnAutoSync(bool checked)
{
    m_queryReportOnConnect = checked ? 1 : 0;
    m_connection.Change([this](ConnectionSettings& c) { c.queryReportOnConnect = m_queryReportOnConnect; });
}

void CConnectionPage::OnSyncInterval(bool checked)
{
    m_syncIntervalOn = checked ? 1 : 0;
    m_interval->setEnabled(checked);
    // Ticking the box with a blank field or less than 10 raises the interval to 10 seconds; 10 and
    // above is kept.
    if (checked && (m_interval->text().isEmpty() || EditValue(m_interval) < 10))
    {
        m_syncInterval = 10;
        // Changes the text, so OnIntervalChanged runs within this call and stores the 10.
        // m_syncIntervalOn is already 1 by then, so it also passes the interval to the console.
        m_interval->setText(QStringLiteral("10"));
    }
    if (m_console)
        m_console->SetReportRefresh(checked ? 1 : 0, int(m_syncInterval));
    m_connection.Change([this](ConnectionSettings& c) { c.syncIntervalOn = m_syncIntervalOn; });
}

void CConnectionPage::OnIntervalChanged()
{
    if (m_building)
        return;
    if (m_interval->text().isEmpty())
    {
        m_interval->setText(QStringLiteral("0")); // comes back here with "0"
        // The nested call has stored the 0 and informed the console, so nothing is left to do.
        return;
    }
    m_syncInterval = EditValue(m_interval);
    m_connection.Change([this](ConnectionSettings& c) { c.syncInterval = m_syncInterval; });
    // With the refresh off the value is only stored; OnSyncInterval or the next connect hands it
    // to the console.
    if (m_syncIntervalOn && m_console)
        m_console->SetReportRefresh(1, int(m_syncInterval));
}

// Checks the file size before anything is stored or sent. The limits go to the controller ahead of
// the folder.
void CConnectionPage::OnUpdate()
{
    if (!Connected())
        return;
    const uint32_t size = EditValue(m_size);
    // A blank field reads as 0 and ends here too; the field goes back to the last size taken.
    if (size == 0)
    {
        platform::MessageBox(this, QStringLiteral("Can't have Zero length file"));
        m_size->setText(QString::asprintf("%d", int(m_maxFileSize)));
        return;
    }
    // A number too long for 32 bits also lands here, as EditValue gives the largest value for it.
    // The field is set to 4000 and nothing is sent; pressing Update again takes it.
    if (size > 4000)
    {
        platform::MessageBox(this, QStringLiteral("Current File Size limit is 4GB!"));
        m_maxFileSize = 4000;
        m_size->setText(QStringLiteral("4000"));
        return;
    }
    m_maxFileSize = size;
    m_maxLoggingOverlap = EditValue(m_overlap);
    m_logging.Change(
        [this](LoggingSettings& l)
        {
            l.maxFileSize = m_maxFileSize;
            l.maxLoggingOverlap = m_maxLoggingOverlap;
        });
    const QString folder = m_folder->text();
    if (folder.isEmpty())
    {
        platform::MessageBox(this, QStringLiteral("Can't have empty storage Directory"));
        m_folder->setText(m_recordFolder);
        return;
    }
    m_session->LoggingSetup(m_maxFileSize, m_maxLoggingOverlap);
    // A refused folder is replaced in the field by the one the logging settings hold.
    if (!m_session->SetPath(folder))
        m_folder->setText(QString::fromStdString(m_logging.Get().recordFolder));
}

void CConnectionPage::OnShutdown()
{
    if (!Connected())
        return;
    const MsgAnswer a = platform::MessageBox(this, QStringLiteral("    Shutdown the Operating System?"),
                                             MsgButtons::YesNoCancel, MsgIcon::Question);
    // Cancel is the one answer that sends nothing. No still sends the command, with 0 in place of
    // 1, and the disconnect follows in both cases.
    if (a == MsgAnswer::Cancel)
        return;
    m_session->Shutdown(a == MsgAnswer::Yes ? 1 : 0);
    // This blocks the GUI thread for a fifth of a second.
    QThread::msleep(200); // let the controller take the command before the link goes
    OnDisconnect();
}

// Changes the shown text only; neither m_recordFolder nor the logging settings follow.
void CConnectionPage::SetRecordFolderText(const QString& folder)
{
    m_folder->setText(folder);
}

bool CConnectionPage::event(QEvent* e)
{
    // The type is tested before the cast below, which is valid only for CAppMessageEvent.
    if (e->type() != CAppMessageEvent::EventType())
        return QWidget::event(e);
    switch (static_cast<CAppMessageEvent*>(e)->Message())
    {
    case AppMsg::LoggingOn:
        // The folder cannot be edited while logging runs; the size and overlap fields are left as
        // they are.
        m_folder->setEnabled(false);
        break;
    case AppMsg::LoggingOff:
        // Without a link the folder stays off, in line with EnableLoggingControls(false).
        if (Connected())
            m_folder->setEnabled(true);
        break;
    case AppMsg::LinkLost:
        // No question is asked, since the link is already gone. The answer is not looked at
        // either: lamp and controls go to the closed state whatever it is.
        if (m_session)
            m_session->Disconnect();
        m_lamp->SetLamp(CLampStatic::Red, CLampStatic::Lit, CLampStatic::Circular);
        EnableLoggingControls(false);
        break;
    case AppMsg::Reconnect:
        // Uses what the address and port fields show now, and can raise the same questions and
        // error message as the button.
        OnConnect();
        break;
    default:
        return QWidget::event(e);
    }
    return true;
}

void CConnectionPage::keyPressEvent(QKeyEvent* e)
{
    // A key taken by SwallowClosingKey goes no further; the others get the usual widget handling.
    if (!SwallowClosingKey(e))
        QWidget::keyPressEvent(e);
}
