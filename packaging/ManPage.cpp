/*
 * Translates the page source line by line into man(7) roff. ToRoff splits the text, reads the
 * title line, then walks the rest with an index that blocks, terms and indented lines move further
 * on. Inline turns spans into font changes and passes the text to Escape; PutTextLine then guards
 * the start of finished text lines. The first line that cannot be read ends the run with its
 * number and reason.
 */
#include "packaging/ManPage.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <vector>

namespace manpage
{
namespace
{
// A final newline adds no empty line, and an empty text gives no lines at all, which ToRoff
// refuses. The '\r' of CRLF files is dropped.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool Blank(const std::string& line)
{
    return line.find_first_not_of(" \t") == std::string::npos;
}

// A line of spaces alone does not count, so it ends an item instead of continuing it.
bool Indented(const std::string& line)
{
    return !line.empty() && (line[0] == ' ' || line[0] == '\t') && !Blank(line);
}

std::string Trim(const std::string& s)
{
    const size_t from = s.find_first_not_of(" \t");
    const size_t to = s.find_last_not_of(" \t");
    return from == std::string::npos ? std::string() : s.substr(from, to - from + 1);
}

// One UTF-8 character from text at i (moved past it); false for bytes that are not UTF-8.
bool NextCodePoint(const std::string& text, size_t& i, uint32_t& code)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char first = byte(i);
    // The lead byte tells how many bytes follow; a stray continuation byte (0x80 to 0xBF) gives -1
    // and is refused below, as is a character cut off by the end of the text.
    const int extra = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : -1;
    if (first >= 0xF8 || extra < 0 || i + size_t(extra) >= text.size())
        return false;
    // Keeps the lead byte's payload bits, then adds six for each following byte: C3 A9 gives 3,
    // then 3 * 64 + 0x29 = 0xE9.
    code = first & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k)
    {
        if ((byte(i + size_t(k)) & 0xC0) != 0x80)
            return false;
        code = (code << 6) | (byte(i + size_t(k)) & 0x3F);
    }
    // Moved only on success, past the whole character.
    i += size_t(extra) + 1;
    return true;
}

// Plain text as roff: backslashes and characters beyond ASCII escaped; in code every dash a minus sign.
bool Escape(const std::string& text, bool code, std::string& out)
{
    for (size_t i = 0; i < text.size();)
    {
        const char c = text[i];
        if (static_cast<unsigned char>(c) >= 0x80)
        {
            uint32_t point = 0;
            // Moves i itself, which is why this branch skips the ++i below.
            if (!NextCodePoint(text, i, point))
                return false;
            char name[16];
            // groff's form for a character by its code, with at least four digits: 0xE9 becomes
            // \[u00E9].
            std::snprintf(name, sizeof name, "\\[u%04X]", unsigned(point));
            out += name;
            continue;
        }
        // A bare backslash would start a roff escape; \e prints one.
        if (c == '\\')
            out += "\\e";
        else if (c == '-' && code)
            out += "\\-";
        else
            out += c;
        ++i;
    }
    return true;
}

// A line of text with its `code` and *emphasis* spans.
bool Inline(const std::string& text, std::string& out, std::string& why)
{
    for (size_t i = 0; i < text.size();)
    {
        const char c = text[i];
        // An asterisk before a space or at the end of the line is plain text, so "2 * 3" needs no
        // closing mark. A backquote opens a span wherever it stands.
        if (c == '`' || (c == '*' && i + 1 < text.size() && text[i + 1] != ' '))
        {
            // Looks for the same mark only, so spans do not nest: an asterisk inside code is shown
            // as it is.
            const size_t end = text.find(c, i + 1);
            if (end == std::string::npos)
            {
                why = std::string("a ") + (c == '`' ? "`" : "*") + " span is not closed";
                return false;
            }
            // `--port N` becomes \fB\-\-port N\fR. Inline appends to out, so callers that reuse a
            // string must clear it first.
            out += c == '`' ? "\\fB" : "\\fI";
            if (!Escape(text.substr(i + 1, end - i - 1), c == '`', out))
            {
                why = "not UTF-8";
                return false;
            }
            out += "\\fR";
            i = end + 1;
            continue;
        }
        // The search starts after i, so a plain asterisk at i joins this run and the loop moves
        // on.
        const size_t next = text.find_first_of("`*", i + 1);
        const size_t stop = next == std::string::npos ? text.size() : next;
        if (!Escape(text.substr(i, stop - i), false, out))
        {
            why = "not UTF-8";
            return false;
        }
        i = stop;
    }
    return true;
}

// A line of roff text must not start as a request would.
void PutTextLine(std::string& roff, const std::string& line)
{
    // \& prints nothing but takes the first column: ".sqv files" is then text and not an unknown
    // request that roff would drop.
    if (!line.empty() && (line[0] == '.' || line[0] == '\''))
        roff += "\\&";
    roff += line;
    roff += '\n';
}

bool IsTerm(const std::vector<std::string>& lines, size_t i)
{
    // A term is known only by the ": " line after it, so the next line must exist; ToRoff relies
    // on that when it steps to the definition.
    return i + 1 < lines.size() && lines[i + 1].rfind(": ", 0) == 0 && !Blank(lines[i]) &&
           !Indented(lines[i]);
}

std::string Upper(std::string s)
{
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
} // namespace

bool ToRoff(const std::string& source, const std::string& version, std::string& roff, std::string& error)
{
    const std::vector<std::string> lines = Lines(source);
    // Takes a line index from 0 and reports it from 1; returns false so that callers can return
    // its result directly.
    const auto fail = [&](size_t line, const std::string& why)
    {
        error = "line " + std::to_string(line + 1) + ": " + why;
        return false;
    };
    if (lines.empty())
        return fail(0, "empty");

    // name(section) -- summary
    const std::string& head = lines[0];
    const size_t open = head.find('(');
    const size_t close = head.find(')', open == std::string::npos ? 0 : open);
    const size_t dashes = head.find(" -- ", close == std::string::npos ? 0 : close);
    // In "plcsim(1) -- text" the brackets are at 6 and 8 and " -- " at 9, right after the closing
    // one. A missing " -- " fails the same comparison.
    if (open == std::string::npos || open == 0 || close == std::string::npos || dashes != close + 1)
        return fail(0, "the first line is not \"name(section) -- summary\"");
    const std::string name = head.substr(0, open);
    const std::string section = head.substr(open + 1, close - open - 1);
    // Only the first character must be a digit, so a section such as "3pm" passes.
    if (section.empty() || !std::isdigit(static_cast<unsigned char>(section[0])))
        return fail(0, "the section is not a number");
    std::string summary;
    std::string why;
    if (!Inline(Trim(head.substr(dashes + 4)), summary, why))
        return fail(0, why);

    // A bad first line leaves the caller's roff as it was; from here on a failure leaves it
    // part-built.
    roff.clear();
    roff += ".\\\" Made from its plain-text source beside the program's code; edit that instead.\n";
    std::string upperName;
    Escape(Upper(name), true, upperName);
    // .TH takes title, section, date, footer and header in that order; the empty pair holds the
    // date's place so that the version lands in the footer.
    roff += ".TH " + upperName + " " + section + " \"\" \"Marl Tav " + version + "\" \"Marl Tav\"\n";
    roff += ".SH NAME\n";
    std::string escapedName;
    Escape(name, true, escapedName);
    roff += escapedName + " \\- " + summary + "\n";

    // Lets text lines that follow each other share one .PP; a blank line, heading, block or item
    // ends the paragraph.
    bool inParagraph = false;
    for (size_t i = 1; i < lines.size(); ++i)
    {
        const std::string& line = lines[i];
        std::string text;
        if (Blank(line))
        {
            inParagraph = false;
            continue;
        }
        if (line.rfind("```", 0) == 0)
        {
            // The closing line is found before anything is written, so an open block is reported
            // at the line where it starts.
            size_t end = i + 1;
            while (end < lines.size() && lines[end].rfind("```", 0) != 0)
                ++end;
            if (end == lines.size())
                return fail(i, "a ``` block is not closed");
            // .nf keeps the line breaks as they are and .RS 4 indents the block; both are undone
            // after it.
            roff += ".PP\n.RS 4\n.nf\n";
            for (size_t k = i + 1; k < end; ++k)
            {
                // Shown as code: the dashes of a command line are the minus signs of its options.
                std::string shown;
                if (!Escape(lines[k], true, shown))
                    return fail(k, "not UTF-8");
                PutTextLine(roff, shown);
            }
            roff += ".fi\n.RE\n";
            // Stands on the closing line; the loop's ++i then steps past it.
            i = end;
            inParagraph = false;
            continue;
        }
        // The space is part of the mark: "#word" or "### word" is ordinary text.
        if (line.rfind("## ", 0) == 0 || line.rfind("# ", 0) == 0)
        {
            const bool sub = line[1] == '#';
            if (!Inline(Trim(line.substr(sub ? 3 : 2)), text, why))
                return fail(i, why);
            roff += std::string(sub ? ".SS " : ".SH ") + "\"" + (sub ? text : Upper(text)) + "\"\n";
            inParagraph = false;
            continue;
        }
        if (line.rfind("- ", 0) == 0 || IsTerm(lines, i))
        {
            const bool item = line[0] == '-' && line[1] == ' ';
            if (item)
                roff += ".IP \\(bu 2\n";
            else
            {
                std::string term;
                if (!Inline(Trim(line), term, why))
                    return fail(i, why);
                roff += ".TP\n";
                PutTextLine(roff, term);
                ++i; // the ": " line
            }
            // Both "- " and ": " are two characters long, so one cut serves for the item's line
            // and for the definition that i now stands on.
            if (!Inline(Trim(lines[i].substr(2)), text, why))
                return fail(i, why);
            PutTextLine(roff, text);
            while (i + 1 < lines.size() && Indented(lines[i + 1]))
            {
                ++i;
                // Needed because Inline appends: without it the lines before would be repeated.
                text.clear();
                if (!Inline(Trim(lines[i]), text, why))
                    return fail(i, why);
                PutTextLine(roff, text);
            }
            inParagraph = false;
            continue;
        }
        // A definition after its term was taken above together with it; one that gets here
        // follows, for instance, a blank line.
        if (line.rfind(": ", 0) == 0)
            return fail(i, "a definition without its term on the line before");
        if (!inParagraph)
            roff += ".PP\n";
        inParagraph = true;
        // Trimmed, so an indented line outside an item is ordinary paragraph text.
        if (!Inline(Trim(line), text, why))
            return fail(i, why);
        PutTextLine(roff, text);
    }
    return true;
}
} // namespace manpage
