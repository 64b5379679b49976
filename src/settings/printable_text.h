#pragma once
// User text echoed in a diagnostic or a message: whatever was typed, pasted or
// passed on a command line, made safe to print on one line of a terminal;
// and the help texts' lines.

#include <string>
#include <string_view>

namespace virelle {

// text with everything that would not print as itself escaped: control
// characters ("\n", "\t", "\r", "\x1b", C1 controls as "\u0085"), line and
// paragraph separators, bidirectional and other invisible format controls
// ("\u202e"), and bytes that are not UTF-8 ("\xff"). Everything else, letters
// of any script included, is kept as it is.
std::string printable(std::string_view text);

// printable(text) in double quotes, with quotes and backslashes of the text
// escaped too, so that the quoted part is unambiguous.
std::string in_quotes(std::string_view text);

// Help texts on a terminal. The columns a UTF-8 text takes: one per character.
std::size_t columns(const std::string& s);
// text broken into lines of at most 79 columns at its spaces, every line
// after the first indented to indent.
std::string wrapped(const std::string& text, std::size_t indent);

} // namespace virelle
