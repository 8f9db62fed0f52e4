// Turns the short plain-text source of a program's manual page (kept beside the program's code, e.g.
// plcsim/plcsim.1.txt) into the roff of man(7). The source:
//
//   plcsim(1) -- the payload controller simulator of Marl Tav     first line: name, section, summary
//   # OPTIONS                                                      a section (.SH)
//   ## Record folders                                              a subsection (.SS)
//   Text, with `code` (bold) and *words* (italic).                 a paragraph; a blank line ends it
//   - an item                                                      a bullet item; indented lines go on
//   `--port N`                                                     a term (bold, its dashes minus signs),
//   : what it does                                                 then its definition; indented lines go on
//   ```                                                            a block shown as it is, up to the next
//                                                                  ```
//
// Everything else is escaped: a backslash, a leading dot or quote, and every character beyond ASCII.
#pragma once

#include <string>

namespace manpage
{
// The page for source; false, with the line and the reason in error, for a source it cannot read.
// version goes into the page's footer ("Marl Tav <version>").
bool ToRoff(const std::string& source, const std::string& version, std::string& roff, std::string& error);
} // namespace manpage
