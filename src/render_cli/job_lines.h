#pragma once
// The lines of a jobs file: read one at a time, never more than one line of
// bounded length held, and each split into the words of a command line.

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace virelle::cli {

// The longest line read as a job; a longer one is skipped whole.
inline constexpr std::size_t kMaxJobLine = 64 * 1024;

enum class LineRead {
    Line, // line holds it, without its newline (nor the carriage return before one)
    TooLong, // more than kMaxJobLine bytes; skipped up to its newline
    NotText, // a NUL byte: the input is not text, and nothing more should be read
    Failed, // the input could not be read (errno says why)
    End,
};

LineRead read_job_line(std::FILE* in, std::string& line);

// The words of a line as a shell splits them, without expanding anything:
// blanks (spaces, tabs) separate words; 'single quotes' keep everything
// inside; "double quotes" keep everything but \" and \\, which stand for the
// quote and the backslash; outside quotes a backslash keeps the next byte.
// Parts next to each other make one word. A line that is blank, or whose
// first non-blank byte is #, has no words. On a quote left open or a
// backslash at the end, the reason instead.
std::variant<std::vector<std::string>, std::string> split_words(std::string_view line);

} // namespace virelle::cli
