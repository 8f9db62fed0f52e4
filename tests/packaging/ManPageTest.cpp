// The manual pages' plain-text sources made into roff: what each construct becomes, what must be escaped
// so that man(1) shows the text as written, and the sources it refuses.
#include "packaging/ManPage.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{
// Converts a body under a head line at the fixed version 9.8, which the title line then repeats.
// EXPECT_TRUE does not stop the test, so a refusal is reported with the converter's own message
// and the comparison still runs on whatever roff holds.
std::string Roff(const std::string& body, const std::string& head = "tool(1) -- does a thing")
{
    std::string roff, error;
    EXPECT_TRUE(manpage::ToRoff(head + "\n" + body, "9.8", roff, error)) << error;
    return roff;
}

// The roff after the NAME section: what the body became.
std::string Body(const std::string& body)
{
    const std::string roff = Roff(body);
    // The inner find gives the end of the ".SH NAME" line and the outer one the end of the line
    // under it, so what follows that second newline is the body alone. For the body "one" that is
    // ".PP\none\n".
    const size_t name = roff.find(".SH NAME\n");
    const size_t after = roff.find('\n', roff.find('\n', name) + 1);
    return roff.substr(after + 1);
}
} // namespace

TEST(ManPage, TheHeadLineGivesTheTitleTheSectionAndTheNameLine)
{
    // The head holds a hyphen and a code span on purpose: the title is upper-cased, the hyphens of
    // the name become \- in both places, and the span turns bold within the NAME line.
    const std::string roff = Roff("", "sqv-tool(1) -- turn `a` into b");
    EXPECT_NE(roff.find(".TH SQV\\-TOOL 1 \"\" \"Marl Tav 9.8\" \"Marl Tav\"\n"), std::string::npos) << roff;
    EXPECT_NE(roff.find(".SH NAME\nsqv\\-tool \\- turn \\fBa\\fR into b\n"), std::string::npos) << roff;
}

TEST(ManPage, EachConstructBecomesItsRequest)
{
    struct Case
    {
        const char* what;
        std::string source, roff;
    } cases[] = {
        {"section", "# see also", ".SH \"SEE ALSO\"\n"},
        {"subsection", "## Record folders", ".SS \"Record folders\"\n"},
        {"paragraphs", "one\ntwo\n\nthree", ".PP\none\ntwo\n.PP\nthree\n"},
        {"code and emphasis", "run `plcsim --port 0` with *care*",
         ".PP\nrun \\fBplcsim \\-\\-port 0\\fR with \\fIcare\\fR\n"},
        {"prose keeps its hyphens", "a 2-16 kHz sweep", ".PP\na 2-16 kHz sweep\n"},
        {"bullet items", "- first\n  goes on\n- second",
         ".IP \\(bu 2\nfirst\ngoes on\n.IP \\(bu 2\nsecond\n"},
        {"terms", "`-f`, `--force`\n: replace it\n  whole",
         ".TP\n\\fB\\-f\\fR, \\fB\\-\\-force\\fR\nreplace it\nwhole\n"},
        {"a block as it is", "```\nplcsim --record x.sqv\n  .indented\n```",
         ".PP\n.RS 4\n.nf\nplcsim \\-\\-record x.sqv\n  .indented\n.fi\n.RE\n"},
        {"text after a list is a paragraph", "- item\nafter", ".IP \\(bu 2\nitem\n.PP\nafter\n"},
    };
    // The whole remainder is compared, not searched, so a stray request or a lost newline fails
    // the case too.
    for (const Case& c : cases)
        EXPECT_EQ(Body(c.source), c.roff) << c.what;
}

// Roff takes a line that begins with a dot or an apostrophe as a request, and a backslash as the
// start of an escape. The zero-width \& moves the first character off the line's start; a code
// span needs none, since its \fB already stands there.
TEST(ManPage, TextThatRoffWouldReadAsItsOwnIsEscaped)
{
    struct Case
    {
        const char* what;
        std::string source, roff;
    } cases[] = {
        {"a backslash", "C:\\DatastoreMarl", ".PP\nC:\\eDatastoreMarl\n"},
        {"a leading dot", ".sqv files", ".PP\n\\&.sqv files\n"},
        {"a leading quote", "'quoted'", ".PP\n\\&'quoted'\n"},
        {"a code span that starts a line with a dot", "`.sqv`", ".PP\n\\fB.sqv\\fR\n"},
        {"characters beyond ASCII", "0 < X \xE2\x89\xA4 100, 30\xC2\xB0",
         ".PP\n0 < X \\[u2264] 100, 30\\[u00B0]\n"},
        {"a lone asterisk", "2 * 3", ".PP\n2 * 3\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Body(c.source), c.roff) << c.what;
}

TEST(ManPage, ASourceItCannotReadIsRefusedWithItsLine)
{
    struct Case
    {
        std::string source;
        const char* error;
    } cases[] = {
        {"", "line 1: empty"},
        {"tool -- no section", "line 1: the first line is not"},
        {"tool(x) -- a", "line 1: the section is not a number"},
        {"tool(1) -- a\n\nan `open span", "line 3: a ` span is not closed"},
        {"tool(1) -- a\n```\nnever closed", "line 2: a ``` block is not closed"},
        {"tool(1) -- a\n\n: no term", "line 3: a definition without its term"},
        {"tool(1) -- a\nbad \xC3 byte", "line 2: not UTF-8"},
    };
    for (const Case& c : cases)
    {
        std::string roff, error;
        EXPECT_FALSE(manpage::ToRoff(c.source, "1", roff, error)) << c.source;
        // rfind from position 0 finds the text only at the very start, so the message must begin
        // with it but may say more after it.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.source << ": " << error;
    }
}

// The pages of the package's programs, made by the build, read by man itself without a warning.
TEST(ManPage, ThePackagesPagesReadCleanInMan)
{
    if (QStandardPaths::findExecutable("man").isEmpty())
        GTEST_SKIP() << "man is not on this machine";
    for (const char* program : {"marltav", "plcsim", "sqvdump", "sqv2xtf"})
    {
        const QString page = QStringLiteral(MARL_BINARY_DIR "/man/%1.1.gz").arg(program);
        QProcess man;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A fixed width and locale keep the output from depending on the terminal or the user's
        // environment.
        env.insert("MANWIDTH", "80");
        env.insert("LC_ALL", "C.UTF-8");
        man.setProcessEnvironment(env);
        // With -l man reads this very file instead of searching its path for an installed page.
        // The warnings go to standard error, which must therefore stay empty.
        man.start("man", {"--warnings", "-E", "UTF-8", "-l", page});
        ASSERT_TRUE(man.waitForFinished(60000)) << program;
        const QString out = QString::fromUtf8(man.readAllStandardOutput());
        EXPECT_EQ(man.exitCode(), 0) << program;
        EXPECT_EQ(QString::fromUtf8(man.readAllStandardError()), QString()) << program;
        EXPECT_TRUE(out.contains("NAME")) << program << ": " << out.toStdString();
        EXPECT_TRUE(out.contains(QString(program) + " -")) << program << ": " << out.toStdString();
    }
}
