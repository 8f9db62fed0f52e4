// Writes the seed corpora of fuzz/corpus/: a few sound inputs of the shape each target reads (records of
// every type, report texts, commands, settings files, XTF packets), so a run starts from inputs that reach
// deep instead of from nothing. Run: fuzz_make_seeds <corpus folder> [<an XTF file>].
#include "netutils/QvCommand.h"
#include "netutils/QvRecord.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<unsigned char>;
namespace fs = std::filesystem;

fs::path g_root;

// Puts one seed in the folder named after its target, making the folder if needed and replacing a
// seed of the same name. fuzz_seeds looks its corpora up by these folder names and stops when one
// of its four is empty, so the strings must agree with its table.
void Write(const std::string& target, const std::string& name, const Bytes& bytes)
{
    const fs::path folder = g_root / target;
    fs::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

Bytes Text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

Bytes Cat(const std::vector<Bytes>& parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

struct Record
{
    std::string name;
    Bytes bytes;
};

// Builds one small record per case, numbered 1 to 19 by the last argument. Order and names both
// count: main picks entries 0 and 3 by position for its garbage seed, and selects the status and
// acknowledgement records by the start of their names.
std::vector<Record> Records()
{
    QvSideScanPing ss;
    ss.port.assign(64, 0x0800);
    ss.starboard.assign(64, 0x0400);
    ss.portExponent = ss.starboardExponent = 9;
    QvSubBottomPing sbp;
    sbp.re.assign(48, 300);
    sbp.im.assign(48, -200);
    QvNavigation nav{};
    nav.depth = 41.5;
    nav.altitude = 12.0;
    QvSonarSettings settings{};
    settings.displayRange = 50.0f;
    settings.soundSpeed = 1500.0f;
    QvRemoteSettings remote{};
    remote.range = 50.0f;
    remote.filterFlags = 0x300;
    const std::vector<float> angles{-1.0f, -0.5f, 0.0f, 0.5f, 1.0f};
    // Five beams of eight samples, the same five as in the angles and the bathymetry times, so the
    // multibeam records agree with each other. The last sample is 39 * 6 = 234, so no value wraps.
    Bytes image(5 * 8);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i * 6);
    return {
        {"sss_hf", QvBuildSideScan(QvDevice::SssHf, {}, ss, 1)},
        {"sss_lf", QvBuildSideScan(QvDevice::SssLf, {}, ss, 2)},
        {"sbp", QvBuildSubBottom(QvDevice::Sbp, {}, sbp, 3)},
        {"navigation", QvBuildNavigation(11004, {}, nav, 4)},
        {"sonar_settings", QvBuildSonarSettings(11003, {}, settings, 5)},
        {"sonar_config",
         QvBuildSonarConfig(11003, {},
                            "<Sonar><Name deviceid=\"11003\">Kestro QV</Name><RxBeamSpacing uniform=\"yes\" "
                            "angles=\"0.00821331\" beams=\"256\"/></Sonar>",
                            6)},
        {"beam_geometry", QvBuildBeamGeometry(11003, {}, std::vector<float>(5, 0.0f), angles, 7)},
        {"bathymetry", QvBuildBathymetry(11003, {}, {0.05f, 0.06f, 0.0f, 0.06f, 0.05f}, 8)},
        {"imagery", QvBuildImagery(11003, {}, 5, 8, image, 9)},
        {"remote_control", QvBuildRemoteControl(11003, {}, 1003, 50.0f, 10)},
        {"remote_settings", QvBuildRemoteSettings(11003, {}, remote, 11)},
        {"ack_ok", QvBuildAcknowledge(0, {}, 1, 7, 207, 12)},
        {"ack_link_lost", QvBuildAcknowledge(0, {}, 0, 0, 0, 13)},
        {"status_version", QvBuildStatus(0, {}, 0, 0, 0, "3.0625", 14)},
        {"status_runlist",
         QvBuildStatus(
             0, {}, 0, 0, 2,
             "RunList: 2, Sensor =11000,1,0,4000,0,1,Edgetech SBP, Sensor =11002,1,2,4002,0,3,Edgetech "
             "SSSHF",
             15)},
        {"status_logging", QvBuildStatus(0, {}, 0, 0, 3, "Logging =1,C:\\Runs\\marl_1.sqv,0.125", 16)},
        {"status_alarm", QvBuildStatus(0, {}, 1, 1, 2, "11002,Sensor not answering its commands", 17)},
        {"status_health_passed", QvBuildStatus(0, {}, 1, 0, 0, "System Health Check Passed", 18)},
        {"status_pulse_files", QvBuildStatus(QvDevice::SssHf, {}, 0, 0, 4, "PulseFiles: 2,a.spf,b.spf", 19)},
    };
}

const char* const ReportTexts[] = {
    "3.0625",
    "Modules: 2, Module =1,PLC Core,3.0625, Module =2,EdgeTech Sonar Interface,2.25",
    "RunList: 5, Sensor =11000,1,0,4000,0,1,Edgetech SBP, Sensor =11001,1,1,4001,0,2,Edgetech SSSLF, Sensor "
    "=11002,1,2,4002,0,3,Edgetech SSSHF, Sensor =11003,1,0,4003,0,4,Kestro QV Multibeam, Sensor "
    "=11004,1,0,4004,0,5,Vehicle BlueFin Navigation",
    "Logging =1,C:\\DatastoreMarl\\marl_20261218_101500_1.sqv,0.125",
    "Health: 2, 11000, 1, 11002, 0",
    "PulseFiles: 3,HF_540kHz_FM_2ms.spf,HF_540kHz_CW_20us.spf,HF_850kHz_CW_10us.spf",
};

// One piece of a segmented input: selector, length, body. The length has to fit one byte, so a
// longer body is cut to 255 and the byte still tells the true length. The longest report text, the
// run list of five sensors, has 240 characters and goes in whole.
Bytes Segment(uint8_t selector, const Bytes& body)
{
    Bytes s{selector, uint8_t(std::min<size_t>(body.size(), 255))};
    s.insert(s.end(), body.begin(), body.begin() + long(std::min<size_t>(body.size(), 255)));
    return s;
}

// Whole command records, each with its arguments written between QvCommandWriter and Finish. main
// takes entry 10, the version command, by position, so a command added above it changes that seed.
std::vector<std::pair<std::string, Bytes>> Commands()
{
    auto cmd = [](QvCommand code, uint32_t device, auto fill)
    {
        CQvRecordWriter w = QvCommandWriter(uint32_t(code), 1, device);
        fill(w);
        return w.Finish();
    };
    auto none = [](CQvRecordWriter&) {};
    return {
        {"subscribe_hf", cmd(QvCommand::Subscribe, QvDevice::SssHf, [](CQvRecordWriter& w) { w.U32(3000); })},
        {"subscribe_nav", cmd(QvCommand::Subscribe, 11004, [](CQvRecordWriter& w) { w.U32(3100); })},
        {"set_range", cmd(QvCommand::SetRange, 11003, [](CQvRecordWriter& w) { w.F32(75.0f); })},
        {"set_pulse", cmd(QvCommand::SetPulse, QvDevice::SssHf, [](CQvRecordWriter& w) { w.Text("a.spf"); })},
        {"filters", cmd(QvCommand::RangeDepthFilters, 11003,
                        [](CQvRecordWriter& w) { w.F32(1.0f).F32(90.0f).F32(2.0f).F32(80.0f); })},
        {"logging_on", cmd(QvCommand::Logging, 0, [](CQvRecordWriter& w) { w.U32(1); })},
        {"set_path", cmd(QvCommand::SetPath, 0, [](CQvRecordWriter& w) { w.Text("\\runs\\a\\"); })},
        {"switch_file", cmd(QvCommand::SwitchFileName, 0, [](CQvRecordWriter& w) { w.Text("line7"); })},
        {"add", cmd(QvCommand::Add, 0, [](CQvRecordWriter& w) { w.I32(1).I32(2).I32(3).Text("X"); })},
        {"health_check", cmd(QvCommand::AutoHealthCheck, 0, [](CQvRecordWriter& w) { w.U32(1).U32(500); })},
        {"version", cmd(QvCommand::Version, 0, none)},
        {"run_list", cmd(QvCommand::RunList, 0, none)},
        {"report_alarms", cmd(QvCommand::ReportAlarms, 0, none)},
        {"health", cmd(QvCommand::Health, 0, none)},
    };
}

// A settings file of 741 bytes, zero wherever nothing is put. Variant 0 leaves the waterfalls
// hidden, 1 shows them, and 2 shows them with the far corner of every place 20000 away instead of
// 400.
Bytes SettingsFile(int variant)
{
    Bytes b(741, 0);
    // Copied with memcpy because some offsets, such as 373 and 377, are not multiples of 4, where
    // a direct int32_t store would be misaligned.
    auto put = [&](size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); };
    put(0, 0x0043B380);
    put(48, 100); // console place
    put(52, 100);
    put(377, 0x7F000001);
    put(381, 6510);
    put(373, 10);
    put(397, 10);
    put(401, 200);
    put(405, 100);
    // Exactly the 16 characters, without a terminator: the zero already at offset 425 ends the
    // text.
    std::memcpy(b.data() + 409, "C:\\DatastoreMarl", 16);
    for (int i = 0; i < 3; ++i)
        put(8 + 4 * size_t(i), variant > 0 ? 1 : 0); // the waterfalls shown
    const int32_t size = variant == 2 ? 20000 : 400;
    for (size_t at : {60u, 92u, 124u, 160u, 176u})
    {
        put(at, 50);
        put(at + 4, 60);
        put(at + 8, 50 + size);
        put(at + 12, 60 + size);
    }
    return b;
}

// The first n bytes of a file, or all of it when it is shorter. A file that cannot be opened gives
// an empty seed.
Bytes Prefix(const fs::path& file, size_t n)
{
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() > n)
        b.resize(n);
    return b;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: fuzz_make_seeds <corpus folder> [<an XTF file>]\n");
        return 2;
    }
    g_root = argv[1];
    const auto records = Records();
    std::vector<Bytes> all;
    for (const Record& r : records)
    {
        for (const char* target : {"fuzz_decode_record", "fuzz_framer", "fuzz_file", "fuzz_sqv_player"})
            Write(target, r.name, r.bytes);
        // rfind from position 0 can match only at the start, so this is a prefix test.
        if (r.name.rfind("status_", 0) == 0)
            Write("fuzz_status", r.name, r.bytes);
        if (r.name.rfind("ack_", 0) == 0)
            Write("fuzz_acknowlege", r.name, r.bytes);
        all.push_back(r.bytes);
    }
    const Bytes stream = Cat(all);
    Write("fuzz_framer", "all_types", stream);
    Write("fuzz_file", "all_types", stream);
    Write("fuzz_sqv_player", "all_types", stream);
    Write("fuzz_client_receive", "all_types", stream);
    Write("fuzz_client_receive", "garbage_between",
          Cat({Text("noise QVR4"), all[0], Bytes(17, 0x51), all[3]}));
    Write("fuzz_client_receive", "cut_short",
          Bytes(stream.begin(), stream.begin() + long(stream.size() / 3)));

    // The intake's and the display manager's targets: a type index, a device index, the payload.
    const uint32_t intakeTypes[] = {3000, 3001, 3100, 7000, 7001, 7004, 7006, 7011, 7500, 7503, 11000, 11002};
    // A seed holds a position in its table, not the type itself, so one type can have two bytes:
    // 7004 is 5 for the intake and 4 here. An entry put in the middle shifts all those behind it.
    const uint32_t displayTypes[] = {3000, 3001, 3100, 7000, 7004, 7006, 7011};
    const uint32_t devices[] = {11000, 11001, 11002, 7};
    for (const Record& r : records)
    {
        const uint32_t type = QvGetU32(r.bytes.data() + 32), device = QvGetU32(r.bytes.data() + 36);
        // Index 3 serves for whatever is not among the first three devices: a record of 11003 or
        // 11004 keeps it.
        uint8_t deviceIndex = 3;
        for (uint8_t i = 0; i < 4; ++i)
            if (devices[i] == device)
                deviceIndex = i;
        const Bytes payload(r.bytes.begin() + QV_HEADER_SIZE, r.bytes.end() - 4);
        // i is a uint8_t so that {i, deviceIndex} is a list of bytes; an int there would be a
        // narrowing conversion and would not compile. A type in neither table gets no seed from
        // these loops.
        for (uint8_t i = 0; i < std::size(intakeTypes); ++i)
            if (intakeTypes[i] == type)
                Write("fuzz_intake", r.name, Cat({{i, deviceIndex}, payload}));
        for (uint8_t i = 0; i < std::size(displayTypes); ++i)
            if (displayTypes[i] == type)
                Write("fuzz_display_manager", r.name, Cat({{i, deviceIndex}, payload}));
    }

    // Report texts: the parsers' target takes one text; the report's takes segments (selector, length, text).
    const uint8_t selectors[] = {0, 1, 2, 3, 4, 9};
    std::vector<Bytes> segments;
    // selectors and ReportTexts run in step, six entries each: the last text, the pulse files,
    // goes under 9, the others under their own index. A new text needs a selector too.
    for (size_t i = 0; i < std::size(ReportTexts); ++i)
    {
        Write("fuzz_report_parsers", "text" + std::to_string(i), Text(ReportTexts[i]));
        segments.push_back(Segment(selectors[i], Text(ReportTexts[i])));
    }
    segments.push_back(Segment(10, {})); // a view change
    Write("fuzz_report_texts", "every_report", Cat(segments));
    Write(
        "fuzz_report_texts", "run_list_then_health",
        Cat({Segment(2, Text(ReportTexts[2])), Segment(10 + 13 * 3, {}), Segment(4, Text(ReportTexts[4]))}));

    // Commands, for the simulator's command handling and its server (segments: client and seal, length,
    // bytes).
    std::vector<Bytes> serverSegments;
    uint8_t client = 0;
    for (const auto& [name, bytes] : Commands())
    {
        Write("fuzz_plc_commands", name, bytes);
        // % binds tighter than |, so the selectors run 0x80, 0x81, 0x82, 0x80 and so on:
        // consecutive commands come from different clients, each with the top bit set.
        serverSegments.push_back(Segment(uint8_t(0x80 | client++ % 3), bytes));
    }
    Write("fuzz_plcsim_server", "three_consoles", Cat({{2}, Cat(serverSegments)}));
    Write("fuzz_plcsim_server", "one_console_raw", Cat({{0}, Segment(0, Commands()[10].second)}));

    Write("fuzz_settings", "defaults", SettingsFile(0));
    Write("fuzz_settings", "windows_shown", SettingsFile(1));
    Write("fuzz_settings", "windows_20000", SettingsFile(2));
    Write("fuzz_settings_file", "scaling", Text(R"({"scaling": {"hf": true, "lf": false, "sbp": true}})"));
    Write("fuzz_settings_file", "later_members",
          Text(R"({"later": {"charts": ["a.tif", "b.shp"], "shown": true}, "scaling": {"hf": 1}})"));

    // Braces make a list of one zero byte, where parentheses would make an empty vector. It is
    // joined on by Cat because a literal given to Text would end at its first NUL.
    const Bytes sep{0};
    // Six fields in the order of the target's kFields, each a flag byte and a text, with a NUL
    // between fields. Flag 1 has the text inserted through the validator. The last field needs no
    // NUL, as the target then reads to the end of the input.
    Write("fuzz_setup_texts", "typed",
          Cat({{1},
               Text("127.0.0.1"),
               sep,
               {1},
               Text("6510"),
               sep,
               {1},
               Text("10"),
               sep,
               {1},
               Text("200"),
               sep,
               {1},
               Text("100"),
               sep,
               {1},
               Text("\\runs\\a\\")}));
    // Flag 0 sets the text as a whole, without the validator. The octet 300 and the port 99999 are
    // beyond what the target lets a connect carry. After these four fields the target's loop
    // stops, so overlap and folder keep their defaults.
    Write(
        "fuzz_setup_texts", "set",
        Cat({{0}, Text("10.0.300.1"), sep, {0}, Text("99999"), sep, {0}, Text("0"), sep, {0}, Text("4001")}));

    // Alarm messages: code, mode, the operator's step, then the text up to 0xFF.
    const std::pair<int, const char*> alarms[] = {{1, "PLC cabinet temperature high"},
                                                  {2, "11002,Sensor not answering its commands"},
                                                  {3, "11001,20517,20530"},
                                                  {4, "11003,2,37,Receiver array"},
                                                  {10, "11000,2,Client send buffer overflow"},
                                                  {14, "2,41,Command queue full"},
                                                  {0, "System Health Check Passed"}};
    std::vector<Bytes> raised, cleared;
    uint8_t step = 0;
    for (const auto& [code, text] : alarms)
    {
        // The step byte runs 0, 9, 18 and on to 54 for the seven alarms. 0xFF can mark the end
        // because the texts are plain ASCII and never contain it.
        raised.push_back(Cat({{uint8_t(code), 1, uint8_t(step++ * 9)}, Text(text), {0xFF}}));
        cleared.push_back(Cat({{uint8_t(code), 0, 0}, Text(text), {0xFF}}));
    }
    Write("fuzz_alarm_text", "raised", Cat(raised));
    Write("fuzz_alarm_text", "raised_then_cleared", Cat({Cat(raised), Cat(cleared)}));

    // The multibeam's description, as its 7001 record carries it, alone and with a query behind it.
    const std::string description =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Sonar version=\"2.1\">\n<Name deviceid=\"11003\" "
        "enumerator=\"0\">Kestro QV</Name>\n<Range min=\"5\" max=\"500\" unit=\"m\"/>\n<Power min=\"170\" "
        "max=\"220\" unit=\"dB\"/>\n<RxBeamSpacing uniform=\"yes\" angles=\"0.00821331\" "
        "beams=\"256\"/>\n</Sonar>\n";
    Write("fuzz_sonar_description", "kestro", Text(description));
    // A hex escape takes in every hex digit that follows it. The bracket and the m are none, so
    // both escapes stay single bytes; a word beginning with a to f would be drawn in.
    Write("fuzz_sonar_description", "kestro_and_a_query", Text(description + "\x01(Range\x02max"));

    // 37 is odd, so the 64 bytes all differ although they wrap at 256. The target spends the first
    // six (0, 37, 74, 111, 148, 185) on its set-up, with a line limit of 1 + 74 = 75 and a history
    // of 1 + 111 % 20 = 12. The seventh, 222, gives 222 % 8 = 6, a brightness change.
    Bytes pattern(64);
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = uint8_t(i * 37);
    Write("fuzz_waterfall_image", "pattern", pattern);

    // The recording is optional: without it every other corpus is still written.
    if (argc > 2)
    {
        // The file header and the first packets of a recorded file.
        Write("fuzz_xtf_reader", "recorded_head", Prefix(argv[2], 24 * 1024));
        Write("fuzz_xtf_reader", "recorded_header_only", Prefix(argv[2], 1024));
    }
    return 0;
}
