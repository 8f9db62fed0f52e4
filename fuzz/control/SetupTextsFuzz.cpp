// The texts of the "Setup" page, typed (through the edits' validators) or set as a whole: address, port,
// report interval, file size, overlap and record folder, then "Connect", "Update" and "Disconnect".
// Whatever the texts, a connect goes out only to a dotted address of four octets and a port of 1..65535,
// and "Disconnect" leaves no link up.
#include "FuzzTemp.h"

#include "control/ConnectionPage.h"
#include "link/ControllerSession.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "remotemarl/MarlRemoteClient.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Takes every connect and checks what it is handed; sends nothing anywhere.
class CCheckingClient : public CMarlRemoteClient
{
public:
    bool Connect(MarlCallback, void*, MarlCallback, void*, const char* ip, const unsigned int& port) override
    {
        if (!ip || !DottedQuad(ip) || port == 0 || port > 65535)
        {
            std::fprintf(stderr, "connect to \"%s\" port %u\n", ip ? ip : "(null)", port);
            std::abort();
        }
        return true;
    }
    bool Disconnect() override { return true; }
    bool LoggingSetup(const unsigned long& size, const unsigned long&) override
    {
        if (size == 0 || size > 4000)
            std::abort(); // the page refuses these before sending
        return true;
    }
    bool SetPath(const char* folder) override
    {
        if (!folder || !*folder)
            std::abort(); // the page refuses an empty folder before sending
        return std::strlen(folder) % 2 == 0;
    }

private:
    static bool DottedQuad(const char* text)
    {
        const QStringList parts = QString::fromLatin1(text).split('.');
        if (parts.size() != 4)
            return false;
        for (const QString& p : parts)
        {
            bool ok = false;
            if (p.isEmpty() || p.size() > 3 || p.toUInt(&ok) > 255 || !ok)
                return false;
        }
        return true;
    }
};

const int kFields[] = {ConnectionId::Address,     ConnectionId::Port,    ConnectionId::Interval,
                       ConnectionId::MaxFileSize, ConnectionId::Overlap, ConnectionId::Folder};

// One page for every input: making it (its shaded buttons, its lamp) is most of the time an input would
// take. Each input starts from the page as it was made: every field's text and every box's tick.
struct Page
{
    CControllerSession session;
    CConnectionPage page;
    QStringList texts;
    std::vector<std::pair<QCheckBox*, bool>> boxes;

    Page(CSettings& config, CScriptedMessageBox& messageBoxes, CFakeClock& clock)
        : session(config.Connection(), config.Monitoring(), messageBoxes, clock,
                  std::make_unique<CCheckingClient>()),
          page(config.Connection(), config.Logging(), &session, nullptr)
    {
        for (int field : kFields)
            texts << Edit(field)->text();
        for (int id : {ConnectionId::SyncTime, ConnectionId::AutoSync, ConnectionId::SyncInterval})
            if (auto* box = qobject_cast<QCheckBox*>(page.Control(id)))
                boxes.push_back({box, box->isChecked()});
    }
    QLineEdit* Edit(int field) const
    {
        auto* edit = qobject_cast<QLineEdit*>(page.Control(field));
        if (!edit)
            std::abort();
        return edit;
    }
    void AsMade()
    {
        for (size_t i = 0; i < std::size(kFields); ++i)
            Edit(kFields[i])->setText(texts[qsizetype(i)]);
        for (const auto& [box, ticked] : boxes)
            box->setChecked(ticked);
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "setup_texts_fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication* app = []
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        platform::SetProgramFolder(FuzzTempFolder());
        return new QApplication(argc, argv);
    }();
    static CScriptedMessageBox boxes;
    static CFakeClock clock;
    static CSettings config;
    static Page* setup = [&]
    {
        platform::SetMessageBoxes(&boxes);
        platform::SetClock(&clock);
        config.Store().SetDefaults();
        config.Store().Save();
        return new Page(config, boxes, clock);
    }();
    boxes.Reset();
    config.Store().SetDefaults();
    setup->AsMade();
    CConnectionPage& page = setup->page;

    // Fields apart by a NUL; the first byte of each says how it is entered.
    size_t at = 0;
    for (int field : kFields)
    {
        if (at >= size)
            break;
        const bool typed = data[at] & 1;
        ++at;
        const void* end = std::memchr(data + at, 0, size - at);
        const size_t length = end ? size_t(static_cast<const uint8_t*>(end) - (data + at)) : size - at;
        const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data + at), qsizetype(length));
        at += length + 1;
        QLineEdit* edit = setup->Edit(field);
        if (typed)
        {
            edit->clear();
            edit->insert(text); // as keys would: the validator decides
        }
        else
            edit->setText(text);
    }
    page.OnConnect();
    page.OnUpdate();
    page.OnDisconnect();
    if (setup->session.IsConnected())
        std::abort(); // the page was told to disconnect and the scripted answer says yes
    QCoreApplication::removePostedEvents(nullptr);
    (void)app;
    return 0;
}
