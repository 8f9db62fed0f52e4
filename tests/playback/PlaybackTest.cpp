// File playback on the real console: the "Playback" page, the players, "Play" and "Stop".
#include "app/ConsoleProgram.h"
#include "console/ConsoleDlg.h"
#include "displays/DisplayWindow.h"
#include "netutils/QvFile.h"
#include "netutils/QvRecord.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "platform/Sound.h"
#include "playback/PlaybackPage.h"
#include "settings/Settings.h"
#include "support/TestEnvironment.h"
#include "tests/playback/XtfFixture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace xtffixture;

namespace
{
// Keeps what the record road hands to its slot's window.
class CRecordingWindow : public CDisplayWindow,
                         public ISideScanSink,
                         public ISubBottomSink,
                         public INavigationSink,
                         public IBathymetrySink,
                         public IWaterColumnSink
{
public:
    using CDisplayWindow::CDisplayWindow;
    // Sample lines, side-scan and sub-bottom alike, in the order they arrived.
    std::vector<std::vector<unsigned char>> lines;
    // The other records as raw bytes, so that a live run and a playback can be compared without
    // knowing each type.
    std::vector<std::vector<unsigned char>> other;
    std::vector<SonarPing> pings;
    std::vector<QvNavigation> fixes;

    // Each window is offered the lines of both side-scan sonars and keeps those whose sonar number
    // is its own index. The ping is stored in the same step as the samples, so in a side-scan
    // window pings[k] belongs to lines[k].
    void OnSideScan(const SideScanLine& line) override
    {
        if (line.sonar != DisplayIndex())
            return;
        pings.push_back(line.ping);
        lines.emplace_back(line.samples, line.samples + line.count);
    }
    void OnSubBottom(const SubBottomLine& line) override
    {
        lines.emplace_back(line.samples, line.samples + line.count);
    }
    // Kept twice: as the fix itself, for tests that look at its values, and as the bytes of six
    // chosen doubles, 48 in all, for comparing runs. Choosing the fields leaves out the sequence
    // number and any padding of the structure.
    void OnNavigation(const QvNavigation& nav) override
    {
        fixes.push_back(nav);
        std::vector<unsigned char> fields;
        for (double v : {nav.latitude, nav.longitude, nav.depth, nav.altitude, double(nav.yaw),
                         double(nav.stamp.seconds)})
        {
            const auto* b = reinterpret_cast<const unsigned char*>(&v);
            fields.insert(fields.end(), b, b + sizeof v);
        }
        other.push_back(fields);
    }
    void OnBathymetry(const MultibeamPing& ping) override
    {
        const auto* b = reinterpret_cast<const unsigned char*>(ping.times);
        other.emplace_back(b, b + 4 * size_t(ping.count));
    }
    void OnWaterColumn(const WaterColumn& image) override
    {
        // One byte for each sample of each beam. The cast comes before the product, so it is
        // worked out in size_t.
        other.emplace_back(image.data, image.data + size_t(image.beams) * image.samples);
    }
};

// A folder for the test's files whose path holds neither "XTF" nor "SQV": the reader is chosen by
// the whole path, and a random temporary name could hold either by chance.
QString FilesFolder()
{
    // One temporary folder serves the whole process and is removed at its end. Each call only
    // hands out the next name in it, case0, case1 and so on, which the caller has to create.
    static std::unique_ptr<QTemporaryDir> dir;
    static int next = 0;
    auto clean = [](const QString& path)
    { return !path.toUpper().contains("XTF") && !path.toUpper().contains("SQV"); };
    // The first pass makes the folder; later calls find a good one and skip the loop. A name that
    // holds either word is thrown away and drawn again, up to 20 times, and replacing the pointer
    // removes the rejected folder.
    for (int tries = 0; tries < 20 && (!dir || !clean(dir->path())); ++tries)
        dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/marltav-playback-XXXXXX");
    return dir->path() + QStringLiteral("/case%1/").arg(next++);
}

// The depth follows the sequence number, so that records differ in a field the window keeps:
// number 3 arrives with a depth of 13.
std::vector<unsigned char> Navigation(uint32_t sequence)
{
    QvNavigation nav;
    nav.depth = 10.0 + sequence;
    return QvBuildNavigation(5000, QvTime{}, nav, sequence);
}

class PlaybackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = FilesFolder();
        ASSERT_TRUE(QDir().mkpath(folder));
        platform::SetProgramFolder(folder.toStdString());
        config.Store().SetDefaults();
        config.Store().Save();
        platform::SetMessageBoxes(&boxes);
        platform::SetSound(&sound);
        platform::SetClock(&clock);
        platform::SetFileDialogs(&dialogs);

        program = std::make_unique<CConsoleProgram>(config);
        // Has to be set before Initialise, or the displays would not be the recording ones. The
        // test keeps a plain pointer to each window, to be used only while the program lives.
        program->SetWindowFactory(
            [this](int index) -> CDisplayWindow*
            {
                auto* w = new CRecordingWindow(index);
                windows[size_t(index)] = w;
                return w;
            });
        program->Initialise();
        console = &program->Console();
        console->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(console));
        // Entry 1 of the mode list is playback; entry 0 is the live mode, which one test below
        // switches back to.
        qobject_cast<QComboBox*>(console->Control(ConsoleId::Mode))->setCurrentIndex(1);
        page = dynamic_cast<CPlaybackPage*>(console->Page(ConsolePage::Playback));
        ASSERT_NE(page, nullptr);
    }
    void TearDown() override
    {
        program.reset();
        platform::SetFileDialogs(nullptr);
        platform::SetMessageBoxes(nullptr);
        platform::SetSound(nullptr);
        platform::SetClock(nullptr);
        platform::SetProgramFolder(testenv::Folder().toStdString());
    }

    // Writes records numbered from 0 and then takes cut bytes off the end, which leaves the last
    // one incomplete: three records with a cut of 20 give two whole ones. The cut must not be
    // larger than the file.
    QString WriteQv(const QString& name, int records, size_t cut = 0)
    {
        std::vector<unsigned char> bytes;
        for (int i = 0; i < records; ++i)
        {
            const auto r = Navigation(uint32_t(i));
            bytes.insert(bytes.end(), r.begin(), r.end());
        }
        bytes.resize(bytes.size() - cut);
        return WriteBytes(name, bytes);
    }
    QString WriteBytes(const QString& name, const std::vector<unsigned char>& bytes)
    {
        const QString path = folder + name;
        // The name may carry a folder of its own, such as "survey/a.sqv", which is created here.
        // The file is closed on return, so its bytes are written out before a player opens it.
        QDir().mkpath(path.left(path.lastIndexOf('/')));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        return path;
    }
    // Each ping carries its number as the first port and the last starboard sample, so a displayed
    // line tells which ping it came from, and a lost, repeated or exchanged one shows.
    QString WriteXtf(const QString& name, int pings)
    {
        std::vector<std::vector<unsigned char>> parts{FileHeader(1)};
        for (int i = 0; i < pings; ++i)
            parts.push_back(Ping(1, {uint32_t(i), 1, 2}, {3, 4, uint32_t(i)}));
        const QString path = folder + name;
        QDir().mkpath(path.left(path.lastIndexOf('/')));
        EXPECT_TRUE(Write(path, parts));
        return path;
    }

    void Click(QWidget* w)
    {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(qobject_cast<QPushButton*>(w), Qt::LeftButton);
    }
    // In playback mode the console's Record button is the one that plays.
    void Play() { Click(console->Control(ConsoleId::Record)); }
    void Stop() { Click(console->Control(ConsoleId::Stop)); }
    void Speed(int index)
    {
        qobject_cast<QComboBox*>(page->Control(PlaybackId::Speed))->setCurrentIndex(index);
    }
    // The answer is queued before the click, because the dialog is asked for and answered while
    // the click is handled. A click without a queued answer counts as cancelled.
    void OpenFile(const QString& path)
    {
        dialogs.answers.push_back({path});
        Click(page->Control(PlaybackId::OpenFile));
    }
    QString Static(int id) { return qobject_cast<QLabel*>(page->Control(id))->text(); }
    QString PlayerPath() { return QFile::decodeName(program->Players().Player().Path().c_str()); }
    // The list is searched for a whole text, so "Playback Completed" does not match "Playback
    // Completed - All Files". A box from an earlier run does match, however: reset the boxes
    // before waiting for the same text again.
    bool WaitForBox(const QString& text, int ms = 5000)
    {
        return QTest::qWaitFor([&] { return boxes.Texts().contains(text); }, ms);
    }
    CRecordingWindow& Slot(int i) { return *windows[size_t(i)]; }

    QString folder;
    CScriptedMessageBox boxes;
    CFakeSound sound;
    CFakeClock clock;
    CScriptedFileDialog dialogs;
    CSettings config;
    std::unique_ptr<CConsoleProgram> program;
    // This and the page belong to the program and are valid only until it is reset.
    CConsoleDlg* console = nullptr;
    CPlaybackPage* page = nullptr;
    std::array<CRecordingWindow*, CDisplayManager::DisplayCount> windows{};
};
} // namespace

// The path picks the reader and the content then decides whether it opens. "XTF_DATA/RUN1.SQV"
// holds both words and goes to the XTF reader, while a QV record under an .xtf name is refused and
// leaves nothing chosen.
TEST_F(PlaybackTest, TheReaderIsChosenByTheUpperCasedPath)
{
    const std::vector<unsigned char> xtf = []
    {
        std::vector<unsigned char> b = FileHeader(1);
        const auto p = Ping(1, {1}, {2});
        b.insert(b.end(), p.begin(), p.end());
        return b;
    }();
    const std::vector<unsigned char> qv = Navigation(0);
    struct Case
    {
        const char* name;
        const std::vector<unsigned char>* bytes; // null: no such file
        IConsolePlayback::FileKind kind;
        const char* box;
    } cases[] = {
        {"XTF_DATA/RUN1.SQV", &xtf, IConsolePlayback::Xtf, nullptr},
        {"survey/line1.sqv", &qv, IConsolePlayback::Qv, nullptr},
        {"survey/Line2.Xtf", &xtf, IConsolePlayback::Xtf, nullptr},
        {"survey/notes.txt", &qv, IConsolePlayback::None, "File Type Not Recognized"},
        {"survey/line3.xtf", &qv, IConsolePlayback::None, "File could not be opened for reading"},
        {"survey/missing.sqv", nullptr, IConsolePlayback::None, "Error opening QV file"},
    };
    for (const Case& c : cases)
    {
        // Closes the choice of the case before, so that a kind found afterwards can only come from
        // this path.
        program->Players().ClosePlaybackFiles();
        boxes.Reset();
        const QString path = c.bytes ? WriteBytes(c.name, *c.bytes) : folder + c.name;
        program->Players().OpenPlaybackFile(false, path, 40);
        EXPECT_EQ(program->Players().ChosenKind(), c.kind) << c.name;
        // Comparing the whole list also proves that a good file brings up no box and a bad one
        // exactly one.
        EXPECT_EQ(boxes.Texts(), c.box ? QStringList{c.box} : QStringList{}) << c.name;
    }

    // Nothing chosen: "Play" does nothing.
    Play();
    EXPECT_FALSE(program->State().Playing());
}

TEST_F(PlaybackTest, OpenFileShowsTheFolderNameSizeAndCount)
{
    struct Case
    {
        qint64 bytes;
        // 1000000 and 1000001 stand on either side of the change from a whole number to one with
        // six decimals.
        const char* size;
    } cases[] = {
        {999999, "999999 KB"}, {2500000, "2.500000 MB"}, {1000000, "1000000 KB"}, {1000001, "1.000001 MB"}};
    for (const Case& c : cases)
    {
        // The content is nothing but zero bytes, without one valid record: choosing a QV file
        // shows its size and name and does not look for records yet.
        const QString path = WriteBytes(QStringLiteral("survey/size%1.sqv").arg(c.bytes),
                                        std::vector<unsigned char>(size_t(c.bytes), 0));
        OpenFile(path);
        EXPECT_EQ(Static(PlaybackId::FileSize), c.size);
        EXPECT_EQ(Static(PlaybackId::CurrentPath), folder + "survey");
        EXPECT_EQ(Static(PlaybackId::FileName), QStringLiteral("size%1.sqv").arg(c.bytes));
        EXPECT_EQ(Static(PlaybackId::FileCount), "1");
        EXPECT_EQ(program->Players().ChosenKind(), IConsolePlayback::Qv);
    }
    EXPECT_TRUE(boxes.Texts().isEmpty());

    // A file that cannot be read is told, and nothing is chosen.
    OpenFile(folder + "survey/gone.sqv");
    // Comparing the full list shows that the four files opened before brought up no box either.
    EXPECT_EQ(boxes.Texts(), QStringList{"Error Accessing file, check file status/permissions"});
    EXPECT_EQ(program->Players().ChosenKind(), IConsolePlayback::None);

    // Cancel leaves nothing chosen either: the files were closed before the dialog.
    OpenFile(WriteQv("survey/a.sqv", 1));
    Click(page->Control(PlaybackId::OpenFile)); // no answer scripted: cancelled
    EXPECT_EQ(program->Players().ChosenKind(), IConsolePlayback::None);
}

TEST_F(PlaybackTest, ThreeFilesPlayInCaseBlindOrderAndTheListStartsAgain)
{
    const QString b = WriteQv("b.sqv", 2), a = WriteQv("A.sqv", 3), c = WriteQv("c.sqv", 4);
    // Chosen as b, A, c; the page is expected to put them in order itself.
    dialogs.answers.push_back({b, a, c});
    Click(page->Control(PlaybackId::OpenMultiple));
    EXPECT_EQ(page->Files(), (QStringList{a, b, c}));
    Speed(0);

    const struct
    {
        QString path;
        const char* count;
        // The window is not cleared between the files, so these are running totals: 3, then 3 + 2
        // = 5, then 5 + 4 = 9. The count beside them is the number of files left, this one
        // included.
        size_t records;
    } order[] = {{a, "3", 3}, {b, "2", 5}, {c, "1", 9}};
    for (const auto& step : order)
    {
        // Each file is opened, not started.
        ASSERT_EQ(PlayerPath(), step.path);
        EXPECT_EQ(Static(PlaybackId::FileCount), step.count);
        EXPECT_FALSE(program->State().Playing());
        Play();
        EXPECT_TRUE(program->State().Playing());
        EXPECT_EQ(console->windowTitle(), "Playing QV File...");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !program->State().Playing(); }, 15000)) << step.count;
        // The playback can be over while its last records are still queued for the intake; they
        // have to be delivered before they are counted.
        QApplication::processEvents();
        EXPECT_EQ(Slot(3).other.size(), step.records);
    }
    ASSERT_TRUE(WaitForBox("Playback Completed - All Files"));
    // Within a list the box of a single file is left out; only the one for the whole list appears.
    EXPECT_FALSE(boxes.Texts().contains("Playback Completed"));
    EXPECT_TRUE(program->State().AllFilesDone());
    EXPECT_EQ(console->windowTitle(), "Marl Tav - SYSTEM IDLE");

    // The next "Play" opens the first file again; the one after starts it.
    Play();
    QApplication::processEvents();
    EXPECT_FALSE(program->State().Playing());
    EXPECT_EQ(PlayerPath(), a);
    EXPECT_EQ(Static(PlaybackId::FileCount), "3");
    Play();
    EXPECT_TRUE(program->State().Playing());
}

TEST_F(PlaybackTest, ANewListChosenAfterACompletedOnePlaysOnTheFirstPlay)
{
    // A list of just one file also ends with the box for all files, which is the quickest way into
    // the finished state.
    dialogs.answers.push_back({WriteQv("first.sqv", 2)});
    Click(page->Control(PlaybackId::OpenMultiple));
    Speed(0);
    Play();
    ASSERT_TRUE(WaitForBox("Playback Completed - All Files"));
    ASSERT_TRUE(program->State().AllFilesDone());

    // The finished list is forgotten with the new choice: "Play" starts its first file at once.
    const QString d = WriteQv("d.sqv", 3), e = WriteQv("e.sqv", 1);
    dialogs.answers.push_back({e, d});
    Click(page->Control(PlaybackId::OpenMultiple));
    ASSERT_EQ(PlayerPath(), d);
    EXPECT_FALSE(program->State().AllFilesDone());
    // The records of first.sqv are still in the window. Without this the count below would be 5
    // instead of the 3 of d.sqv.
    Slot(3).other.clear();
    Play();
    EXPECT_TRUE(program->State().Playing());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !program->State().Playing(); }, 5000));
    QApplication::processEvents();
    EXPECT_EQ(Slot(3).other.size(), 3u);
    // When the first file ends the next one is opened and waits for its own "Play".
    EXPECT_EQ(PlayerPath(), e);
}

TEST_F(PlaybackTest, AListKeepsFiftyFilesAndAFileThatIsGoneStopsIt)
{
    QStringList chosen;
    // Chosen from run55 down to run01. The list keeps the first fifty of them, run55 to run06, and
    // sorts afterwards; sorting first would have kept run01 to run50. The two-digit numbers make
    // the order by name the order by number.
    for (int i = 55; i > 0; --i)
        chosen << WriteQv(QStringLiteral("run%1.sqv").arg(i, 2, 10, QLatin1Char('0')), 1);
    QFile::remove(folder + "run06.sqv"); // the first of the fifty kept, once sorted
    dialogs.answers.push_back(chosen);
    Click(page->Control(PlaybackId::OpenMultiple));
    ASSERT_EQ(page->Files().size(), 50);
    EXPECT_EQ(page->Files().front(), folder + "run06.sqv");
    EXPECT_EQ(page->Files().back(), folder + "run55.sqv");
    EXPECT_EQ(boxes.Texts(), QStringList{"Error Accessing file(s), check file status/permissions"});
    // The missing file was not opened, so the list has not moved on from its first entry.
    EXPECT_EQ(page->NextIndex(), 0);
    EXPECT_EQ(program->Players().ChosenKind(), IConsolePlayback::None);

    // Only cancelled: the list and the files stay as they were.
    Click(page->Control(PlaybackId::OpenMultiple));
    EXPECT_EQ(page->Files().size(), 50);

    // Names that are all empty are no choice at all.
    dialogs.answers.push_back({QString()});
    boxes.Reset();
    Click(page->Control(PlaybackId::OpenMultiple));
    EXPECT_EQ(boxes.Texts(), QStringList{"Error Opening File(s)"});
    EXPECT_TRUE(page->Files().isEmpty());
}

TEST_F(PlaybackTest, ASpeedChangeDuringAPlaybackTakesEffectAtOnce)
{
    // Both players are tried, since each keeps a period of its own. 500 records are enough for
    // neither file to run out before the speed has been changed twice.
    for (const QString& path : {WriteXtf("run.xtf", 500), WriteQv("run.sqv", 500)})
    {
        OpenFile(path);
        Speed(2);
        Play();
        ASSERT_TRUE(program->State().Playing());
        const bool xtf = program->Players().ChosenKind() == IConsolePlayback::Xtf;
        // Asks the player that is in use; the other one's period would say nothing about this
        // playback.
        auto period = [&]
        { return xtf ? program->Players().XtfPlayer().Period() : program->Players().Player().Period(); };
        // Entries 2, 0 and 4 of the speed list stand for periods of 40, 10 and 100.
        EXPECT_EQ(period(), 40) << path.toStdString();
        Speed(0);
        EXPECT_EQ(period(), 10) << path.toStdString();
        EXPECT_TRUE(program->State().Playing());
        Speed(4);
        EXPECT_EQ(period(), 100) << path.toStdString();
        Stop();
        EXPECT_FALSE(program->State().Playing());
    }
}

TEST_F(PlaybackTest, AQvStopRewindsSoTheNextPlayStartsFromTheFirstRecord)
{
    OpenFile(WriteQv("rewind.sqv", 200));
    Speed(0);
    Play();
    // Some records must have gone by before the stop, or a rewind could not be told from a
    // playback that had never moved.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Slot(3).other.size() >= 3; }, 5000));
    Stop();
    EXPECT_EQ(console->windowTitle(), "Marl Tav - SYSTEM IDLE");
    QApplication::processEvents(); // records already queued still arrive
    // The stop has to come before the end of the file, as otherwise the second run would start
    // over for another reason.
    ASSERT_LT(Slot(3).other.size(), 200u);
    const std::vector<unsigned char> first = Slot(3).other.front();
    Slot(3).other.clear();

    Play();
    ASSERT_TRUE(WaitForBox("Playback Completed"));
    QApplication::processEvents();
    // After a mere pause at, say, record 5 only 195 would follow the cleared list.
    ASSERT_EQ(Slot(3).other.size(), 200u) << "the whole file again, not its rest";
    EXPECT_EQ(Slot(3).other.front(), first);
}

TEST_F(PlaybackTest, AnXtfStopPausesUntilTheFirstEndAndRewindsAfterIt)
{
    OpenFile(WriteXtf("five.xtf", 5));
    Speed(0);
    Play();
    EXPECT_EQ(console->windowTitle(), "Playing XTF File...");
    // Waits for two of the five pings, so that the stop falls inside the file.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Slot(0).lines.size() >= 2; }, 15000));
    Stop();
    EXPECT_EQ(console->windowTitle(), "Marl Tav - SYSTEM IDLE");
    const size_t paused = Slot(0).lines.size();
    Play();
    ASSERT_TRUE(WaitForBox("Playback Completed"));
    EXPECT_FALSE(program->State().Playing());
    // Paused, not rewound: each ping shown once.
    ASSERT_EQ(Slot(0).lines.size(), 5u) << "paused after " << paused;
    // Ping 2, for example, must read 2 1 2 3 4 2: its three port samples, then its three starboard
    // ones.
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(Slot(0).lines[i], (std::vector<unsigned char>{uint8_t(i), 1, 2, 3, 4, uint8_t(i)}));

    // After the end the file starts again from its first ping.
    boxes.Reset();
    Play();
    ASSERT_TRUE(WaitForBox("Playback Completed"));
    ASSERT_EQ(Slot(0).lines.size(), 10u);
    EXPECT_EQ(Slot(0).lines[5], Slot(0).lines[0]);
}

TEST_F(PlaybackTest, TruncatedFilesEndCleanly)
{
    std::vector<std::vector<unsigned char>> xtf{FileHeader(1), Ping(1, {1, 2}, {3, 4}),
                                                Ping(1, {5, 6}, {7, 8})};
    // An XTF ping header takes 256 bytes, so 200 cuts the second ping inside its header, before
    // any sample.
    xtf.back().resize(200);
    const QString xtfPath = folder + "cut.xtf";
    ASSERT_TRUE(Write(xtfPath, xtf));
    const struct
    {
        QString path;
        CRecordingWindow* window;
        // The whole records before the cut: two of three navigation records, one of two pings.
        size_t delivered;
    } cases[] = {{WriteQv("cut.sqv", 3, 20), &Slot(3), 2}, {xtfPath, &Slot(0), 1}};
    for (const auto& c : cases)
    {
        boxes.Reset();
        OpenFile(c.path);
        Speed(0);
        Play();
        ASSERT_TRUE(WaitForBox("Playback Completed")) << c.path.toStdString();
        // The end of a cut file is told like any other end, with no error box beside it.
        EXPECT_EQ(boxes.Texts(), QStringList{"Playback Completed"});
        EXPECT_FALSE(program->State().Playing());
        EXPECT_EQ(console->windowTitle(), "Marl Tav - SYSTEM IDLE");
        QApplication::processEvents();
        // XTF pings arrive as sample lines in window 0, navigation records as other data in window
        // 3.
        EXPECT_EQ(c.window == &Slot(0) ? c.window->lines.size() : c.window->other.size(), c.delivered)
            << c.path.toStdString();
    }
}

TEST_F(PlaybackTest, AReplayedFileNeverSetsTheClock)
{
    // Time setting is switched on, so a clock left alone can only be due to the records coming
    // from a file.
    program->State().SetTimeSync(true);
    OpenFile(WriteQv("timed.sqv", 3));
    Speed(0);
    Play();
    ASSERT_TRUE(WaitForBox("Playback Completed"));
    QApplication::processEvents();
    ASSERT_EQ(Slot(3).other.size(), 3u);
    EXPECT_EQ(clock.setCount, 0);

    // The same records on the live road do set it.
    qobject_cast<QComboBox*>(console->Control(ConsoleId::Mode))->setCurrentIndex(0);
    const auto record = Navigation(7);
    std::vector<unsigned char> bytes(record);
    // Takes the road of the link: the callback hands the record over, and the posted event
    // delivers it.
    CRecordIntake::DataCallback(&program->Intake(), bytes.data(), (unsigned long)bytes.size());
    QCoreApplication::sendPostedEvents(&program->Intake());
    // Shows that the zero above was no accident: the same kind of record does set the clock when
    // it arrives live.
    EXPECT_EQ(clock.setCount, 1);
}

TEST_F(PlaybackTest, ARecordAsLargeAsTheLinkCarriesPlays)
{
    CQvRecordWriter big(7011, 5000);
    // Pads the payload to the largest one allowed, so the finished record has exactly
    // QV_MAX_RECORD bytes, the limit itself and not one below it.
    big.PadTo(QV_MAX_PAYLOAD);
    const std::vector<unsigned char> record = big.Finish();
    ASSERT_EQ(record.size(), size_t(QV_MAX_RECORD));
    std::vector<unsigned char> bytes = record;
    const auto after = Navigation(1);
    bytes.insert(bytes.end(), after.begin(), after.end());
    OpenFile(WriteBytes("big.sqv", bytes));
    Speed(0);
    Play();
    ASSERT_TRUE(WaitForBox("Playback Completed"));
    QApplication::processEvents();
    // The large record gives this window nothing. The small one behind it is found only if the
    // player read the large one to its exact end.
    EXPECT_EQ(Slot(3).other.size(), 1u) << "the record after the large one";
}

TEST_F(PlaybackTest, ChoosingAFileWhilePlayingStopsThePlaybackFirst)
{
    OpenFile(WriteQv("long.sqv", 500));
    Play();
    ASSERT_TRUE(program->State().Playing());
    Click(page->Control(PlaybackId::OpenFile)); // cancelled
    EXPECT_FALSE(program->State().Playing());
    EXPECT_EQ(console->windowTitle(), "Marl Tav - SYSTEM IDLE");
    EXPECT_FALSE(program->Players().Player().IsRunning());
    // Leaves time for a timer tick that was still pending; it must not take the closed file for
    // one that has ended.
    QTest::qWait(50);
    EXPECT_TRUE(boxes.Texts().isEmpty()) << "no false end of the closed file";
    // The cancelled dialog left no file chosen, so there is nothing to play.
    Play();
    EXPECT_FALSE(program->State().Playing());
}

TEST_F(PlaybackTest, TheSharedWreckSurveyReachesTheHighFrequencyWindow)
{
    const QString data = testenv::SharedData();
    if (data.isEmpty())
        GTEST_SKIP() << "the shared test data (../shared/data) is absent: scotsman-iver2.xtf not played";
    OpenFile(data + "/scotsman-iver2.xtf");
    EXPECT_EQ(Static(PlaybackId::FileName), "scotsman-iver2.xtf");
    EXPECT_EQ(Static(PlaybackId::FileSize), "2.066304 MB");
    Speed(0);
    Play();
    ASSERT_TRUE(WaitForBox("Playback Completed", 30000));
    // The size shown above is 2066304 bytes. Without the 1024 bytes of the XTF file header,
    // 2065280 remain, which is 461 times 4480: one line for each ping.
    ASSERT_EQ(Slot(0).lines.size(), 461u);
    for (const auto& line : Slot(0).lines)
        ASSERT_EQ(line.size(), 2048u);
    // The survey has nothing for the second sonar, and none of its pings may stray into that
    // window.
    EXPECT_TRUE(Slot(1).lines.empty());
}

TEST_F(PlaybackTest, APlcsimRecordingPlaysThroughTheDisplaysExactlyAsLive)
{
    const QString path = folder + "survey.sqv";
    QProcess plcsim;
    plcsim.start(QStringLiteral(MARL_BINARY_DIR "/plcsim/plcsim"), {"--record", path, "--seconds", "4"});
    ASSERT_TRUE(plcsim.waitForFinished(60000));
    ASSERT_EQ(plcsim.exitCode(), 0) << plcsim.readAllStandardError().toStdString();

    // Live: every record through the data callback, as the link delivers them.
    CQvFile file;
    ASSERT_TRUE(file.Open(QFile::encodeName(path).constData(), QV_FILE_READ));
    // As large as the largest record, so that every record the file can hold fits.
    std::vector<unsigned char> buffer(QV_MAX_RECORD);
    unsigned long size = 0;
    const unsigned long max = QV_MAX_RECORD;
    const bool flag = false;
    int records = 0;
    while (file.Read(buffer.data(), size, max, flag, nullptr))
    {
        CRecordIntake::DataCallback(&program->Intake(), buffer.data(), size);
        // Delivers each record before the next one is put in, so none has to wait in the intake.
        QCoreApplication::sendPostedEvents(&program->Intake());
        ++records;
    }
    // A recording that was nearly empty would make the comparison at the end worth little.
    ASSERT_GT(records, 50);
    // For each window its lines, then its other records. The playback is put together the same way
    // below, so the order within each of the two kinds is compared, but not how the two were
    // mixed.
    std::vector<std::vector<std::vector<unsigned char>>> live;
    for (CRecordingWindow* w : windows)
    {
        live.push_back(w->lines);
        live.back().insert(live.back().end(), w->other.begin(), w->other.end());
        // The windows must be empty again, or the playback would be added to the live records.
        w->lines.clear();
        w->other.clear();
    }
    // Every sonar window and a vehicle window got something.
    for (int i : {0, 1, 2, 3})
        EXPECT_FALSE(live[size_t(i)].empty()) << "slot " << i;

    // Played back from the file.
    OpenFile(path);
    Speed(0);
    Play();
    ASSERT_TRUE(WaitForBox("Playback Completed", 60000));
    QApplication::processEvents();
    for (size_t i = 0; i < windows.size(); ++i)
    {
        std::vector<std::vector<unsigned char>> played = windows[i]->lines;
        played.insert(played.end(), windows[i]->other.begin(), windows[i]->other.end());
        EXPECT_EQ(played, live[i]) << "slot " << i;
    }
}

TEST_F(PlaybackTest, AConvertedRecordingPlaysEachSonarInItsOwnWindow)
{
    const QString sqv = folder + "survey.sqv";
    const QString xtf = folder + "survey.xtf";
    // The order matters: the converter reads the file that the simulator has just written.
    for (const auto& [program, args] :
         {std::pair{QStringLiteral(MARL_BINARY_DIR "/plcsim/plcsim"),
                    QStringList{"--record", sqv, "--seconds", "3"}},
          std::pair{QStringLiteral(MARL_BINARY_DIR "/plcsim/sqv2xtf"), QStringList{sqv, xtf}}})
    {
        QProcess p;
        p.start(program, args);
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }

    std::array<size_t, 3> played{};
    std::vector<SonarPing> qvPings;
    size_t qvFixes = 0;
    // The QV file goes first, since its counts and pings are the measure for the converted one.
    for (const QString& path : {sqv, xtf})
    {
        for (CRecordingWindow* w : windows)
            w->lines.clear(), w->pings.clear(), w->fixes.clear();
        OpenFile(path);
        Speed(0);
        Play();
        ASSERT_TRUE(WaitForBox("Playback Completed", 60000)) << path.toStdString();
        // Both files end with the same text, so the first box must be gone before the second wait.
        boxes.shown.clear();
        QApplication::processEvents();
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_FALSE(Slot(int(i)).lines.empty()) << path.toStdString() << " slot " << i;
            // Windows 0 and 1 show the two side-scan sonars with 4000 samples a line, window 2 the
            // third sonar with 2000. A line in the wrong window would show by its length.
            for (const auto& line : Slot(int(i)).lines)
                ASSERT_EQ(line.size(), i < 2 ? 4000u : 2000u) << path.toStdString() << " slot " << i;
        }
        if (path == sqv)
        {
            for (size_t i = 0; i < 3; ++i)
                played[i] = Slot(int(i)).lines.size();
            // Copied, because the windows are cleared before the second file plays.
            qvPings = Slot(0).pings;
            qvFixes = Slot(3).fixes.size();
        }
        else
            for (size_t i = 0; i < 3; ++i)
                EXPECT_EQ(Slot(int(i)).lines.size(), played[i]) << "slot " << i;
    }
    // Every side-scan line of both files comes with its ping, so a contact can be placed on it; the XTF
    // file brings the navigation of each ping's moment as a fix of its own, every sonar's ping one.
    const std::vector<SonarPing>& xtfPings = Slot(0).pings;
    ASSERT_EQ(qvPings.size(), played[0]);
    ASSERT_EQ(xtfPings.size(), played[0]);
    for (size_t k = 0; k < xtfPings.size(); ++k)
    {
        const SonarPing &q = qvPings[k], &x = xtfPings[k];
        EXPECT_EQ(x.portSamples, q.portSamples);
        EXPECT_EQ(x.starboardSamples, q.starboardSamples);
        EXPECT_NEAR(double(x.starboardIntervalNs), q.starboardIntervalNs, 1.0);
        EXPECT_EQ(x.time.day, q.time.day);
        EXPECT_EQ(x.time.hours, q.time.hours);
        // XTF keeps the time in hundredths of a second, so up to 0.01 s can be lost; the rest is
        // room for rounding.
        EXPECT_NEAR(x.time.seconds, q.time.seconds, 0.011);
        // The file's slant range is the window's far end: the QV read-out's metre more.
        EXPECT_NEAR(x.rangeMetres, q.rangeMetres + 1, 1) << k;
    }
    const std::vector<QvNavigation>& fixes = Slot(3).fixes;
    EXPECT_GT(qvFixes, 0u);
    // With one fix for each ping of each of the three sonars, the total is the sum of the three
    // line counts.
    ASSERT_EQ(fixes.size(), played[0] + played[1] + played[2]);
    for (const QvNavigation& nav : fixes)
    {
        // The navigation is held in radians and compared here in degrees.
        EXPECT_NEAR(nav.latitude * 180 / 3.14159265358979, 56.412, 0.01);
        EXPECT_NEAR(nav.longitude * 180 / 3.14159265358979, -5.486, 0.01);
        EXPECT_NEAR(nav.altitude, 12.0, 3.0);
    }
}
