// The Debian package without installing it: what it holds, and its programs run from where it is unpacked.
#include "support/PlcSimProcess.h"
#include "support/ProcessRun.h"
#include "support/TestEnvironment.h"
#include "tests/plcsim/PlcLinkSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace
{
using testenv::Exec;
using testenv::Ran;

// Joins both streams, so a failure message shows what the tool said whichever stream it wrote to.
QString Text(const Ran& r)
{
    return r.out + r.err;
}

// Leaves out every write bit. Combined with WriteOwner it is also the mode that is given back to
// the folder afterwards.
const auto ReadOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                      QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;

// The package is made once, from this build, into a folder of its own, and unpacked beside it.
class PackageTest : public ::testing::Test
{
protected:
    // Runs once for the suite and asserts nothing: each step leaves its result in a static member,
    // and SetUp judges these before every test. A failed step ends the set-up early, so the later
    // members stay at their initial values.
    static void SetUpTestSuite()
    {
        // The cpack of the cmake that configured this build.
        const QString cpack = QStringLiteral(MARL_CPACK);
        if (!QFileInfo(cpack).isExecutable() || QStandardPaths::findExecutable("dpkg-deb").isEmpty())
        {
            s_missing = "cpack or dpkg-deb is not on this machine";
            return;
        }
        // Made only once the tools are known to be there, so a skipped suite leaves the pointer
        // null, which the tear-down allows for.
        s_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/marltav-package-XXXXXX");
        const QString out = s_dir->filePath("deb");
        s_made = Exec(cpack, {"-G", "DEB", "--config", MARL_BINARY_DIR "/CPackConfig.cmake", "-B", out});
        const QStringList debs = QDir(out).entryList({"*.deb"}, QDir::Files);
        // Anything but exactly one .deb leaves s_deb empty, and SetUp reports that with cpack's
        // output.
        if (s_made.code != 0 || debs.size() != 1)
            return;
        s_deb = out + "/" + debs.front();
        s_root = s_dir->filePath("root");
        // dpkg-deb -x only extracts the files: no maintainer script runs, nothing is registered
        // with dpkg, and no root rights are needed.
        s_unpacked = Exec("dpkg-deb", {"-x", s_deb, s_root});
    }
    static void TearDownTestSuite()
    {
        // The read-only test can leave early by a failed assertion with this folder still
        // unwritable. Its entries could then not be deleted, so the write bit is put back before
        // the temporary folder goes.
        if (s_dir)
            QFile::setPermissions(s_root + "/usr/bin", ReadOnly | QFileDevice::WriteOwner);
        s_dir.reset();
    }
    void SetUp() override
    {
        // The skip comes first, because without the tools the results below were never filled. The
        // rest follows the order of the steps, so the first one that failed is the one reported.
        if (!s_missing.isEmpty())
            GTEST_SKIP() << s_missing.toStdString();
        ASSERT_EQ(s_made.code, 0) << Text(s_made).toStdString();
        ASSERT_FALSE(s_deb.isEmpty()) << "cpack made no single .deb: " << Text(s_made).toStdString();
        ASSERT_EQ(s_unpacked.code, 0) << Text(s_unpacked).toStdString();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // A folder named after the test keeps the files of one test apart from those of another,
        // though they share the temporary folder.
        folder = s_dir->filePath(info->name());
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    static QString Bin(const QString& program) { return s_root + "/usr/bin/" + program; }

    QString folder;
    static inline std::unique_ptr<QTemporaryDir> s_dir;
    static inline QString s_missing, s_deb, s_root;
    static inline Ran s_made, s_unpacked;
};
} // namespace

TEST_F(PackageTest, TheDebHoldsTheProgramsTheDesktopEntryAndTheIconAndNamesWhatTheyNeed)
{
    const Ran contents = Exec("dpkg-deb", {"-c", s_deb});
    ASSERT_EQ(contents.code, 0) << Text(contents).toStdString();
    // In the listing a path stands last on its line after a space. Searching with both the space
    // and the newline matches the whole path, so "./usr/bin/plcsim" is not found in a longer name
    // that begins the same way.
    for (const char* path :
         {"./usr/bin/marltav", "./usr/bin/plcsim", "./usr/bin/sqvdump", "./usr/bin/sqv2xtf",
          "./usr/bin/marlmosaic", "./usr/share/applications/marl-tav.desktop",
          "./usr/share/icons/hicolor/32x32/apps/marl-tav.png",
          "./usr/share/icons/hicolor/16x16/apps/marl-tav.png"})
        EXPECT_TRUE(contents.out.contains(QString(" ") + path + "\n")) << path << "\n"
                                                                       << contents.out.toStdString();
    for (const char* program : {"marltav", "plcsim", "sqvdump", "sqv2xtf", "marlmosaic"})
        EXPECT_TRUE(QFileInfo(Bin(program)).isExecutable()) << program;

    const Ran fields = Exec("dpkg-deb", {"-f", s_deb, "Package", "Version", "Depends"});
    ASSERT_EQ(fields.code, 0);
    EXPECT_TRUE(fields.out.contains("Package: marl-tav")) << fields.out.toStdString();
    EXPECT_TRUE(fields.out.contains("Version: " MARL_VERSION)) << fields.out.toStdString();
    // The libraries the programs link (the OpenGL displays' among them) and the font they draw with.
    for (const char* dependency :
         {"libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6multimedia6", "libqt6openglwidgets6",
          "libopengl0", "libglu1", "libdeflate0", "zlib1g", "libc6", "fonts-liberation2"})
        EXPECT_TRUE(fields.out.contains(dependency)) << dependency << ": " << fields.out.toStdString();

    // The desktop entry starts the installed console by name and shows the program's icon.
    QFile entry(s_root + "/usr/share/applications/marl-tav.desktop");
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    // The list's contains compares whole lines, so "Exec=marltav" with an argument after it would
    // not pass. value(0) gives an empty string rather than failing on an empty list.
    const QStringList lines = QString::fromUtf8(entry.readAll()).split('\n');
    EXPECT_EQ(lines.value(0), "[Desktop Entry]");
    for (const char* line :
         {"Type=Application", "Name=Marl Tav", "Exec=marltav", "Icon=marl-tav", "Terminal=false"})
        EXPECT_TRUE(lines.contains(line)) << line;
    EXPECT_EQ(QImage(s_root + "/usr/share/icons/hicolor/32x32/apps/marl-tav.png").size(), QSize(32, 32));
    EXPECT_EQ(QImage(s_root + "/usr/share/icons/hicolor/16x16/apps/marl-tav.png").size(), QSize(16, 16));
    // The program's own icon, from res/ beside this test's folder.
    const QString res = QFileInfo(QStringLiteral(__FILE__)).dir().filePath("../../res/");
    // QImage compares size and pixels, so 128.png must itself be 32 by 32. Two images that failed
    // to load would also be equal; the size check above catches that.
    EXPECT_EQ(QImage(s_root + "/usr/share/icons/hicolor/32x32/apps/marl-tav.png"), QImage(res + "128.png"));
}

TEST_F(PackageTest, LintianFindsNothingToSayAgainstTheDeb)
{
    if (QStandardPaths::findExecutable("lintian").isEmpty())
        GTEST_SKIP() << "lintian is not on this machine: the deb is not checked against Debian's policy";
    // The pedantic and info tags are asked for as well, and a limit of 0 shows every occurrence of
    // a tag instead of the first few.
    const Ran r = Exec("lintian", {"--pedantic", "--display-info", "--tag-display-limit", "0", s_deb});
    // Its tags, one a line ("E: marl-tav: tag [what]"); its notes on how it runs are no finding.
    QStringList tags;
    // Only a line with a colon in second place after one of the five severity letters counts, so
    // "N: ..." notes and blank lines are passed over. The length is checked first, which keeps the
    // index in range.
    for (const QString& line : r.out.split('\n'))
        if (line.size() > 3 && line[1] == ':' && QStringLiteral("EWIPX").contains(line[0]))
            tags << line;
    EXPECT_TRUE(tags.isEmpty()) << tags.join('\n').toStdString();
    // The tags above decide the outcome, not the exit code. Only -1 is refused here, as otherwise
    // a run that broke off with no output would look like one without findings.
    EXPECT_NE(r.code, -1) << "lintian did not finish: " << Text(r).toStdString();
}

TEST_F(PackageTest, EveryProgramHasItsManualPageWithEveryOptionItsHelpNames)
{
    // The programs are read from the unpacked folder rather than listed here, so one that is added
    // to the package without a page fails at once.
    const QStringList programs = QDir(s_root + "/usr/bin").entryList(QDir::Files);
    ASSERT_FALSE(programs.isEmpty());
    for (const QString& program : programs)
    {
        const QString page = s_root + "/usr/share/man/man1/" + program + ".1.gz";
        const Ran roff = Exec("gzip", {"-dc", page});
        ASSERT_EQ(roff.code, 0) << program.toStdString()
                                << " has no manual page: " << Text(roff).toStdString();
        // The page holds its name with each hyphen written \-, as roff needs it, so the plain name
        // is escaped the same way before the search.
        EXPECT_TRUE(roff.out.contains(".SH NAME\n" + QString(program).replace("-", "\\-") + " \\- "))
            << program.toStdString();
        EXPECT_TRUE(roff.out.contains("Marl Tav " MARL_VERSION)) << program.toStdString();
        // The console takes no options; the tools say theirs with --help, and the page tells each.
        if (program == "marltav")
            continue;
        const Ran help = Exec(Bin(program), {"--help"});
        ASSERT_EQ(help.code, 0) << program.toStdString();
        // The look-behind refuses a hyphen that follows a word character or another hyphen. So
        // "--data-root" is captured once and whole, and the hyphen inside a word such as
        // "read-only" starts no option.
        const QRegularExpression option(QStringLiteral("(?<![\\w-])(--?[a-z][a-z-]*)"));
        int options = 0;
        for (auto it = option.globalMatch(help.out); it.hasNext(); ++options)
        {
            const QString name = it.next().captured(1);
            EXPECT_TRUE(roff.out.contains(QString(name).replace("-", "\\-")))
                << program.toStdString() << ": " << name.toStdString() << " is not in its manual page";
        }
        // Guards the loop itself: if the help text changed its form and nothing matched, no option
        // would be checked and the test would pass for nothing.
        EXPECT_GT(options, 1) << program.toStdString() << ": " << help.out.toStdString();
    }
}

TEST_F(PackageTest, TheDebCarriesItsCopyrightAndAChangelogOfItsVersion)
{
    const QString doc = s_root + "/usr/share/doc/marl-tav/";
    QFile copyright(doc + "copyright");
    ASSERT_TRUE(copyright.open(QIODevice::ReadOnly));
    EXPECT_TRUE(copyright.readAll().startsWith("Format: https://www.debian.org/doc/packaging-manuals/"));
    const Ran changelog = Exec("gzip", {"-dc", doc + "changelog.gz"});
    ASSERT_EQ(changelog.code, 0) << Text(changelog).toStdString();
    // A Debian changelog has its newest entry first, so the start of the file must name the
    // version being built.
    EXPECT_TRUE(changelog.out.startsWith("marl-tav (" MARL_VERSION ") ")) << changelog.out.toStdString();
}

TEST_F(PackageTest, TheUnpackedConsoleInAReadOnlyFolderKeepsItsSettingsInTheXdgFolder)
{
    const QString bin = s_root + "/usr/bin";
    ASSERT_TRUE(QFile::setPermissions(bin, ReadOnly));
    // The settings, runtime and home folders all point into this test's folder, so the console
    // neither reads nor changes those of the user who runs the tests.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", folder + "/config");
    env.insert("XDG_RUNTIME_DIR", folder + "/run");
    env.insert("HOME", folder + "/home");
    for (const char* sub : {"/run", "/home"})
        ASSERT_TRUE(QDir().mkpath(folder + sub));
    // The XDG specification asks for a runtime folder that only its owner can enter, mode 0700.
    QFile::setPermissions(folder + "/run",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QProcess console;
    console.setProcessEnvironment(env);
    console.start(bin + "/marltav", {});
    ASSERT_TRUE(console.waitForStarted(10000));
    const QString settings = folder + "/config/marl-tav/DryEndConfig.cfg";
    // The wait also ends when the console exits, to avoid sitting out the 30 seconds. Because that
    // makes the wait succeed too, the size is read again. Waiting for the full 741 bytes, not for
    // the file's mere existence, keeps a half-written file from counting.
    const bool appeared =
        QTest::qWaitFor(
            [&] { return QFileInfo(settings).size() == 741 || console.state() == QProcess::NotRunning; },
            30000) &&
        QFileInfo(settings).size() == 741;
    // Up, and staying up past its start.
    QTest::qWait(1000);
    const bool running = console.state() == QProcess::Running;
    // Asks the console to end and kills it only after five seconds, so that no process outlives
    // the test.
    console.terminate();
    if (!console.waitForFinished(5000))
    {
        console.kill();
        console.waitForFinished(5000);
    }
    // Given back before the expectations, so the folder is writable again whatever they find.
    QFile::setPermissions(bin, ReadOnly | QFileDevice::WriteOwner);

    EXPECT_TRUE(appeared) << QString::fromLocal8Bit(console.readAllStandardError()).toStdString();
    EXPECT_TRUE(running) << "the console came up and stayed up";
    EXPECT_FALSE(QFile::exists(bin + "/DryEndConfig.cfg"));
}

TEST_F(PackageTest, TheUnpackedPlcSimulatorAnswersAClient)
{
    CPlcSimProcess plc;
    ASSERT_TRUE(plc.Start({"--data-root", folder + "/plc", "--no-alarms"}, 0, Bin("plcsim")));
    CMarlRemoteClient client;
    plctest::CInbox inbox;
    ASSERT_TRUE(plctest::Connect(client, inbox, plc.Port()));
    ASSERT_TRUE(client.Version());
    // Gives the index of the first matching message, or a negative number when none came. That is
    // why it is asserted before it is cast to an unsigned index.
    const long at = inbox.WaitFor(0, [](const plctest::Received& r) { return r.IsMessage(0, 0); });
    ASSERT_GE(at, 0) << "no version report";
    EXPECT_EQ(inbox.At(size_t(at)).Text(), "3.0625");
    client.Disconnect();
}

TEST_F(PackageTest, TheUnpackedToolsListAndConvertARecording)
{
    const QString sqv = folder + "/run.sqv";
    const QString xtf = folder + "/run.xtf";
    // This recording is the input of the three tools below, so its failure ends the test, while a
    // failure of one tool still lets the others run.
    Ran r = Exec(Bin("plcsim"), {"--record", sqv, "--seconds", "2", "--no-alarms"});
    ASSERT_EQ(r.code, 0) << Text(r).toStdString();
    r = Exec(Bin("sqvdump"), {"-q", sqv});
    EXPECT_EQ(r.code, 0) << Text(r).toStdString();
    EXPECT_TRUE(r.out.contains("end of file after")) << r.out.toStdString();
    r = Exec(Bin("sqv2xtf"), {sqv, xtf});
    EXPECT_EQ(r.code, 0) << Text(r).toStdString();
    EXPECT_TRUE(r.out.contains("HF pings")) << r.out.toStdString();
    // An XTF file header alone takes 1024 bytes, so a larger file holds at least something after
    // it.
    EXPECT_GT(QFileInfo(xtf).size(), 1024);
    r = Exec(Bin("marlmosaic"), {sqv, folder + "/run.tif"});
    EXPECT_EQ(r.code, 0) << Text(r).toStdString();
    EXPECT_TRUE(r.out.contains("pings laid")) << r.out.toStdString();
    // Besides the picture it is told to write, the mosaic tool leaves a second one, with "-depth"
    // added to the name.
    EXPECT_TRUE(QFileInfo(folder + "/run-depth.tif").size() > 0);
}
