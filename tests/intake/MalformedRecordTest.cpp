/*
 * Feeds the intake records that contradict themselves and compares what reaches the recording
 * targets with what should. A table pairs a sound payload with one change to it; the changed
 * payload gets a fresh, correct envelope, so that its own contents are what is judged. The second
 * test damages the envelope instead, and the third turns to status records, which enter by their
 * own callback. The fixture calls callback and handler directly, one after the other, so the log
 * can be read as soon as the feeding method returns.
 */
#include "tests/intake/IntakeFixture.h"

#include <functional>
#include <gtest/gtest.h>

// Every record type with counts and offsets that lie: each must be dropped whole, with nothing read or
// written past the record or the line buffers (run under the address and undefined-behaviour
// sanitizers to see the second half).
namespace
{
// Device numbers, passed as the second argument of Wrap. The status test uses 11000 and 11002
// again, but there they are record types.
constexpr uint32_t HF = 11002, SBP = 11000;

using Mutate = std::function<void(std::vector<unsigned char>&)>;

struct Case
{
    const char* name;
    uint32_t type;
    uint32_t device;
    std::vector<unsigned char> payload; // a sound payload of the type
    Mutate mutate;
    QStringList expected; // what still reaches the targets (empty: dropped)
};

std::vector<unsigned char> SideScan4()
{
    QvSideScanPing p;
    p.port = {1, 2, 3, 4};
    p.starboard = {5, 6, 7, 8};
    // The port samples start at 96 and take 8 bytes, so the starboard header is at 104, its
    // samples at 168 and the trailers at 176, 160 bytes up to the end.
    return PayloadOf(QvBuildSideScan(HF, {}, p)); // 336 bytes; Np at 40, Bs at 108, Ns at 112
}
std::vector<unsigned char> SubBottom2()
{
    QvSubBottomPing p;
    p.re = {1, 2};
    p.im = {3, 4};
    return PayloadOf(QvBuildSubBottom(SBP, {}, p)); // 274 bytes; B at 36, N at 40
}

Mutate SetU32(size_t at, uint32_t v)
{
    // The copies made by [=] are needed because the returned function runs after these parameters
    // are gone.
    return [=](std::vector<unsigned char>& p) { PutU32(p, at, v); };
}
Mutate SetU8(size_t at, uint8_t v)
{
    return [=](std::vector<unsigned char>& p) { p[at] = v; };
}
Mutate CutTo(size_t size)
{
    return [=](std::vector<unsigned char>& p) { p.resize(size); };
}
Mutate CutBy(size_t bytes)
{
    // bytes must not exceed the payload's size, since the unsigned subtraction would wrap to a
    // huge number.
    return [=](std::vector<unsigned char>& p) { p.resize(p.size() - bytes); };
}

std::vector<Case> Cases()
{
    const auto ss = SideScan4();
    const auto sb = SubBottom2();
    const auto nav = PayloadOf(QvBuildNavigation(7, {}, QvNavigation{}));
    const auto settings = PayloadOf(QvBuildSonarSettings(7, {}, QvSonarSettings{50.0f, 1500.0f}));
    const auto config = PayloadOf(QvBuildSonarConfig(7, {}, "<S/>"));
    // 12 fixed bytes plus 8 for each of n beams: 12 + 16 = 28. With n set to 3 the arrays would
    // need 36.
    const auto geometry = PayloadOf(QvBuildBeamGeometry(7, {}, {1, 2}, {3, 4}));        // 28 bytes
    const auto bathy = PayloadOf(QvBuildBathymetry(7, {}, {1, 2}));                     // 26 bytes
    // 20 fixed bytes plus one per sample of each beam: 20 + 2 x 3 = 26. Four samples per beam
    // would need 28.
    const auto image = PayloadOf(QvBuildImagery(7, {}, 2, 3, std::vector<uint8_t>(6))); // 26 bytes
    const auto control = PayloadOf(QvBuildRemoteControl(7, {}, 1003, 1.0f));
    const auto remote = PayloadOf(QvBuildRemoteSettings(7, {}, QvRemoteSettings{}));
    const Mutate none = [](std::vector<unsigned char>&) {};

    // Many values sit right at a limit. Starboard samples begin at 168, which leaves 168 bytes or
    // 84 two-byte samples before the end; with the 4 port samples that makes SideScan(0,88), and
    // 85 is one too many. The wrapping counts give a product of 0 in 32 bits, for example
    // 0x80000000 x 2 or 0x20000000 x 8, so a size check done in 32 bits would let them through.
    return {
        // Side-scan: the sound record first, so the table shows the mutations are what drops them.
        {"3000 sound", 3000, HF, ss, none, {"SideScan(0,8)"}},
        {"3000 empty", 3000, HF, ss, CutTo(0), {}},
        {"3000 no port header", 3000, HF, ss, CutTo(95), {}},
        {"3000 trailer one byte short", 3000, HF, ss, CutBy(1), {}},
        {"3000 Np one too many", 3000, HF, ss, SetU32(40, 5), {}},
        {"3000 Np huge", 3000, HF, ss, SetU32(40, 0xFFFFFFFF), {}},
        {"3000 Np x Bp wraps 32 bits", 3000, HF, ss, SetU32(40, 0x80000000), {}},
        {"3000 Bp 1", 3000, HF, ss, SetU8(36, 1), {}},
        {"3000 Bp 0", 3000, HF, ss, SetU8(36, 0), {}},
        {"3000 Bp 4", 3000, HF, ss, SetU8(36, 4), {}},
        {"3000 Bs 1", 3000, HF, ss, SetU8(108, 1), {}},
        // Starboard samples may run into the trailers (they are placed by the port size), not past the end.
        {"3000 Ns up to the payload end", 3000, HF, ss, SetU32(112, 84), {"SideScan(0,88)"}},
        {"3000 Ns one past the payload end", 3000, HF, ss, SetU32(112, 85), {}},
        {"3000 Ns huge", 3000, HF, ss, SetU32(112, 0xFFFFFFFF), {}},
        {"3000 zero samples",
         3000,
         HF,
         ss,
         [](std::vector<unsigned char>& p)
         {
             // With no port samples the starboard header starts at 96 instead of 104, so its count
             // and sample width have to be written at the new place.
             PutU32(p, 40, 0);
             PutU32(p, 96 + 8, 0); // the starboard header moves up to 96
             // This byte belonged to the port samples and would now be read as the starboard
             // sample width, which has to be 2.
             p[96 + 4] = 2;
             // The 64-byte starboard header ends at 160 and the trailers take another 160. An
             // empty line is still passed on, as SideScan(0,0).
             p.resize(160 + 160);
         },
         {"SideScan(0,0)"}},
        // Sub-bottom.
        {"3001 sound", 3001, SBP, sb, none, {"SubBottom(2)"}},
        {"3001 no channel header", 3001, SBP, sb, CutTo(95), {}},
        {"3001 exponent one byte short", 3001, SBP, sb, CutBy(1), {}},
        {"3001 N one too many", 3001, SBP, sb, SetU32(40, 3), {}},
        {"3001 N huge", 3001, SBP, sb, SetU32(40, 0xFFFFFFFF), {}},
        {"3001 N x B wraps 32 bits", 3001, SBP, sb, SetU32(40, 0x40000000), {}},
        {"3001 B 2", 3001, SBP, sb, SetU8(36, 2), {}},
        {"3001 B 0", 3001, SBP, sb, SetU8(36, 0), {}},
        // Fixed layouts one byte short.
        {"3100 short", 3100, 7, nav, CutBy(1), {}},
        {"7000 sound", 7000, 7, settings, none, {"MultibeamSettings(50,1500)"}},
        {"7000 short", 7000, 7, settings, CutBy(1), {}},
        {"7001 short", 7001, 7, config, CutTo(91), {}},
        {"7500 short", 7500, 7, control, CutBy(1), {}},
        {"7503 short", 7503, 7, remote, CutBy(1), {}},
        // Counted arrays.
        {"7004 sound", 7004, 7, geometry, none, {"Geometry(2)"}},
        {"7004 no count", 7004, 7, geometry, CutTo(11), {}},
        {"7004 n one too many", 7004, 7, geometry, SetU32(8, 3), {}},
        {"7004 8n wraps 32 bits", 7004, 7, geometry, SetU32(8, 0x20000000), {}},
        {"7004 n huge", 7004, 7, geometry, SetU32(8, 0xFFFFFFFF), {}},
        {"7006 sound", 7006, 7, bathy, none, {"Bathymetry(2)"}},
        {"7006 no count", 7006, 7, bathy, CutTo(17), {}},
        {"7006 n one too many", 7006, 7, bathy, SetU32(14, 3), {}},
        {"7006 4n wraps 32 bits", 7006, 7, bathy, SetU32(14, 0x40000000), {}},
        {"7011 sound", 7011, 7, image, none, {"WaterColumn(2,3)"}},
        {"7011 no counts", 7011, 7, image, CutTo(19), {}},
        {"7011 one sample too many", 7011, 7, image, SetU32(10, 4), {}},
        {"7011 beams x samples wraps 32 bits",
         7011,
         7,
         image,
         [](std::vector<unsigned char>& p)
         {
             // 65536 x 65536 is 2 to the power 32, which is 0 in 32 bits and would seem to fit the
             // 26 bytes.
             PutU32(p, 6, 0x10000);
             PutU32(p, 10, 0x10000);
         },
         {}},
        {"7011 huge", 7011, 7, image, SetU32(6, 0xFFFFFFFF), {}},
    };
}

class MalformedRecordTest : public ::testing::Test
{
protected:
    // The order of these members matters: the boxes and the clock refer to targets.calls, and the
    // intake is built from both.
    CRecordingTargets targets;
    CLoggingMessageBox boxes{targets.calls};
    CLoggingClock clock{targets.calls};
    CRecordIntake intake{boxes, clock};
    void SetUp() override { intake.SetReceivers(targets.All()); }

    void Feed(std::vector<unsigned char> r)
    {
        // r is the method's own copy, so the caller's bytes stay as they were. OnDataReady is
        // called by hand, so no event loop has to run first.
        CRecordIntake::DataCallback(&intake, r.data(), (unsigned long)r.size());
        intake.OnDataReady();
    }
    void FeedStatus(std::vector<unsigned char> r)
    {
        CRecordIntake::StatusCallback(&intake, r.data(), (unsigned long)r.size());
        intake.OnStatusReady();
    }
};
} // namespace

TEST_F(MalformedRecordTest, PayloadsThatLieAreDropped)
{
    for (int i = 0; i < CRecordIntake::ScalerCount; ++i)
        intake.Scaler(i).SetEnabled(true);
    for (Case& c : Cases())
    {
        SCOPED_TRACE(c.name);
        // Only the log starts afresh; the same intake serves the whole table, so a sound case also
        // shows that it still works after the bad records before it.
        targets.calls.clear();
        std::vector<unsigned char> payload = c.payload;
        c.mutate(payload);
        Feed(Wrap(c.type, c.device, payload));
        // The whole list is compared, so an extra call fails as well as a missing one.
        EXPECT_EQ(targets.calls, c.expected);
    }
}

TEST_F(MalformedRecordTest, DamagedRecordsAreDropped)
{
    const auto good = Wrap(3100, 7, PayloadOf(QvBuildNavigation(7, {}, QvNavigation{})));
    struct Damage
    {
        const char* name;
        std::function<void(std::vector<unsigned char>&)> apply;
    };
    // The envelope has its magic at 0, the record length at 8 and the payload length at 12. The
    // checksum is not recomputed after a change.
    const std::vector<Damage> damages{
        {"checksum", [](auto& r) { r[60] ^= 1; }},
        {"shorter than a header", [](auto& r) { r.resize(40); }},
        {"cut before its end", [](auto& r) { r.resize(r.size() - 1); }},
        {"record length beyond the bytes", [](auto& r) { PutU32(r, 8, uint32_t(r.size() + 4)); }},
        {"payload length beyond the record", [](auto& r) { PutU32(r, 12, 0xFFFFFFF0); }},
        {"bad magic", [](auto& r) { r[0] = 'X'; }},
    };
    for (const Damage& d : damages)
    {
        SCOPED_TRACE(d.name);
        // A fresh copy, so the damages do not add up.
        auto r = good;
        d.apply(r);
        Feed(r);
        FeedStatus(r);
    }
    EXPECT_TRUE(targets.calls.isEmpty());
    // The undamaged record goes through the same intake last, which shows that the silence came
    // from the damage and not from an intake that had stopped working.
    Feed(good);
    EXPECT_EQ(targets.calls, QStringList{"Navigation(0)"});
}

TEST_F(MalformedRecordTest, StatusRecordsThatLieAreDropped)
{
    // The text's count says more than the payload holds.
    auto status = PayloadOf(QvBuildStatus(0, {}, 0, 0, 0, "abc"));
    // The count at offset 12 now claims 2147483647 characters for a text of three.
    PutU32(status, 12, 0x7FFFFFFF);
    FeedStatus(Wrap(11002, 0, status));
    // An acknowledgement too short for its fields.
    auto ack = PayloadOf(QvBuildAcknowledge(0, {}, 0, 0, 0));
    ack.resize(8);
    FeedStatus(Wrap(11000, 0, ack));
    // Status fields too short for a message.
    FeedStatus(Wrap(11002, 0, {1, 0, 0}));
    // One check covers all three records: none may log a target call, a wait or a message box.
    EXPECT_TRUE(targets.calls.isEmpty());
}
