// Whatever a console sends, the PLC answers each sound command once, first with its acknowledgement,
// and keeps inside its data root.
#include "netutils/QvCommand.h"
#include "netutils/QvRecord.h"
#include "netutils/QvStatus.h"
#include "plcsim/Faults.h"
#include "plcsim/Simulator.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>

namespace fs = std::filesystem;
using namespace plcsim;

namespace
{
struct Sink : CPlcSimulator::ISink
{
    std::vector<std::vector<unsigned char>> sent;
    std::map<CPlcSimulator::ClientId, std::vector<std::vector<unsigned char>>> byClient;
    int closed = 0;
    void Send(CPlcSimulator::ClientId client, const std::vector<unsigned char>& r, bool) override
    {
        sent.push_back(r);
        byClient[client].push_back(r);
    }
    void Close(CPlcSimulator::ClientId) override { ++closed; }
};

std::vector<unsigned char> Command(std::mt19937& rng, uint32_t code)
{
    static const uint32_t devices[] = {0, 11000, 11001, 11002, 11003, 11004, 4242, 0xFFFFFFFF};
    auto w = QvCommandWriter(code, rng(), devices[rng() % 8]);
    // Arguments of any shape: too few, too many, texts with lying counts and hostile contents.
    static const char* texts[] = {"..",
                                  "C:\\..\\plcsim-escape-probe",
                                  "../plcsim-escape-probe",
                                  "a/b",
                                  "HF_540kHz_CW_20us.spf",
                                  "",
                                  "x:y",
                                  "line7"};
    const int n = static_cast<int>(rng() % 6);
    for (int i = 0; i < n; ++i)
        switch (rng() % 4)
        {
        case 0:
            w.U32(rng());
            break;
        case 1:
            w.F32(std::uniform_real_distribution<float>(-1e6f, 1e6f)(rng));
            break;
        case 2:
            w.Text(texts[rng() % 8]);
            break;
        default:
            w.U32(0xFFFFFFF0u);
            break; // a text count far past the payload
        }
    return w.Finish();
}
} // namespace

TEST(PlcCommands, AnySoundCommandGetsOneAcknowledgementFirst)
{
    // One level down in this process's own folder, so an escape lands where no other run looks.
    const fs::path root = fs::path(testenv::Folder().toStdString()) / "plc-fuzz" / "root";
    fs::remove_all(root);
    fs::remove_all(root.parent_path() / "plcsim-escape-probe");
    SimConfig config;
    config.dataRoot = root;
    config.alarms = false;
    Sink sink;
    CPlcSimulator sim(config, &sink);
    sim.AddClient(1);
    std::mt19937 rng(12345);
    CFaultInjector damage(7, 1.0);
    std::vector<uint32_t> codes = {1, 2, 0, 3, 99, 300, 0xFFFFFFFF};
    for (uint32_t c = 100; c <= 116; ++c)
        codes.push_back(c);
    for (uint32_t c = 200; c <= 218; ++c)
        codes.push_back(c);
    size_t sound = 0;
    for (int i = 0; i < 4000; ++i)
    {
        uint32_t code = codes[rng() % codes.size()];
        if (code == 113)
            code = 112; // a shutdown would close the link; it has its own test
        std::vector<unsigned char> record = Command(rng, code);
        FaultKind kind = FaultKind::None;
        if (rng() % 4 == 0)
            record = damage.Apply(std::move(record), true, kind);
        const size_t before = sink.sent.size();
        sim.OnRecord(1, record.data(), record.size());
        sim.Advance(i * 0.01);
        if (kind != FaultKind::None && IsFramingFault(kind))
            continue; // not a sound record: no answer is owed
        ++sound;
        ASSERT_GT(sink.sent.size(), before) << "command " << code << " went unanswered";
        const auto& ack = sink.sent[before];
        ASSERT_EQ(QvGetU32(&ack[32]), 11000u) << "the first answer to " << code << " is no acknowledgement";
        size_t acks = 0;
        for (size_t k = before; k < sink.sent.size(); ++k)
            acks += QvGetU32(&sink.sent[k][32]) == 11000;
        EXPECT_EQ(acks, 1u) << code;
    }
    EXPECT_GT(sound, 2000u);
    EXPECT_EQ(sink.closed, 0);
    // Nothing was made outside the data root.
    EXPECT_FALSE(fs::exists(root.parent_path() / "plcsim-escape-probe"));
    EXPECT_TRUE(fs::is_directory(root / "a" / "b"));
    fs::remove_all(root);
}

TEST(PlcCommands, FaultyAlarmCopiesAreAlwaysFollowedByTheSoundMessage)
{
    SimConfig config;
    config.dataRoot = fs::path(testenv::Folder().toStdString()) / "plc-alarm-faults";
    config.faults = true;
    Sink sink;
    CPlcSimulator sim(config, &sink);
    sim.AddClient(1);
    for (double t = 0; t < 900.0; t += 0.5)
        sim.Advance(t);
    size_t lies = 0, sound = 0;
    for (size_t i = 0; i < sink.sent.size(); ++i)
    {
        std::vector<unsigned char> r = sink.sent[i];
        ASSERT_EQ(QvGetU32(&r[32]), 11002u);
        CQvStatus status;
        tagEMESSAGETYPE type;
        tagEMODE mode;
        int code;
        const unsigned long n = static_cast<unsigned long>(r.size());
        if (status.Decode(r.data(), n, false, type, mode, code))
        {
            ++sound;
            continue;
        }
        ++lies;
        // The next message is the sound one of the same code.
        ASSERT_LT(i + 1, sink.sent.size());
        std::vector<unsigned char> next = sink.sent[i + 1];
        const unsigned long m = static_cast<unsigned long>(next.size());
        ASSERT_TRUE(status.Decode(next.data(), m, false, type, mode, code));
        EXPECT_EQ(static_cast<uint32_t>(code), QvGetU32(&r[QV_HEADER_SIZE + 8]));
    }
    EXPECT_GT(lies, 0u);
    EXPECT_GT(sound, 20u);
    fs::remove_all(config.dataRoot);
}

TEST(PlcCommands, TheCodeIsCheckedBeforeTheDeviceAndSubscriptionsOnlyTakeWhatADeviceSends)
{
    SimConfig config;
    config.dataRoot = fs::path(testenv::Folder().toStdString()) / "plc-codes";
    config.alarms = false;
    Sink sink;
    CPlcSimulator sim(config, &sink);
    sim.AddClient(1);
    struct Case
    {
        uint32_t code, device;
        std::vector<uint32_t> args;
        uint32_t status;
    } cases[] = {
        {150, 0, {}, 4},        // no such code, to the system
        {150, 11002, {}, 4},    // no such code, to a sensor
        {117, 4242, {}, 4},     // no such code, to no device
        {299, 0, {}, 4},        // no such system code
        {101, 0, {0}, 3},       // a device command to the system
        {101, 4242, {0}, 3},    // a device command to no device
        {101, 11002, {}, 4},    // a device command without its argument
        {1, 11002, {3000}, 1},  // HF side-scan pings
        {1, 11002, {3001}, 4},  // a sub-bottom type from a side-scan
        {1, 11000, {3001}, 1},  // sub-bottom pings
        {1, 11003, {7011}, 1},  // multibeam imagery
        {1, 11003, {7503}, 1},  // multibeam remote settings
        {1, 11003, {12345}, 4}, // nothing sends it
        {1, 11004, {0xFFFFFFFF}, 4},
        {2, 11003, {7005}, 4}, // unsubscribe of a type the multibeam never sends
        {2, 11003, {7011}, 1},
        {1, 4242, {3000}, 3}, // no such device
    };
    uint32_t id = 1;
    for (const Case& c : cases)
    {
        auto w = QvCommandWriter(c.code, id++, c.device);
        for (uint32_t a : c.args)
            w.U32(a);
        const auto record = w.Finish();
        sink.sent.clear();
        sim.OnRecord(1, record.data(), record.size());
        ASSERT_FALSE(sink.sent.empty()) << c.code;
        EXPECT_EQ(QvGetU32(&sink.sent[0][QV_HEADER_SIZE]), c.status)
            << "code " << c.code << " device " << c.device << " arg " << (c.args.empty() ? 0 : c.args[0]);
    }
    fs::remove_all(config.dataRoot);
}

TEST(PlcCommands, EachConsoleGetsOneSequenceInSendingOrder)
{
    SimConfig config;
    config.dataRoot = fs::path(testenv::Folder().toStdString()) / "plc-sequence";
    config.alarms = true; // broadcasts too
    config.seed = 3;
    Sink sink;
    CPlcSimulator sim(config, &sink);
    sim.AddClient(1);
    sim.AddClient(2);
    auto command =
        [&](CPlcSimulator::ClientId client, uint32_t code, uint32_t device, std::vector<uint32_t> args)
    {
        static uint32_t id = 1;
        auto w = QvCommandWriter(code, id++, device);
        for (uint32_t a : args)
            w.U32(a);
        const auto record = w.Finish();
        sim.OnRecord(client, record.data(), record.size());
    };
    command(1, 1, 11002, {3000});
    command(1, 1, 11004, {3100});
    command(2, 1, 11003, {7006});
    command(2, 1, 11000, {3001});
    for (double t = 0.0; t < 120.0; t += 0.25)
    {
        sim.Advance(t);
        // Answers with more than one record: the acknowledgement, then the answer after it.
        command(1, 114, 11003, {});
        command(2, 218, 0, {});
        command(2, 101, 11003, {0});
    }
    ASSERT_EQ(sink.byClient.size(), 2u);
    for (const auto& [client, records] : sink.byClient)
    {
        ASSERT_GT(records.size(), 1000u);
        uint32_t expected = 1;
        size_t types = 0;
        std::map<uint32_t, int> seen;
        for (const auto& r : records)
        {
            ASSERT_EQ(QvGetU32(&r[16]), expected)
                << "console " << client << ", record type " << QvGetU32(&r[32]);
            ++expected;
            ++seen[QvGetU32(&r[32])];
            unsigned long n = static_cast<unsigned long>(r.size());
            tagRECORDHEADERQVVERSION4* h;
            unsigned char* p;
            unsigned long pn;
            std::vector<unsigned char> copy = r;
            ASSERT_TRUE(CQvProtocol().DecodeRecord(copy.data(), n, false, h, p, pn)) << "CRC no longer holds";
        }
        types = seen.size();
        EXPECT_GE(types, 4u) << "console " << client;
        EXPECT_TRUE(seen.count(11002)) << "no alarm or report reached console " << client;
    }
    fs::remove_all(config.dataRoot);
}
