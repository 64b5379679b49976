/*
 * Reads a jobs file line by line and splits each line into words by shell-like quoting rules,
 * without expansion. read_job_line fills the caller's string and reports how the reading went;
 * only a result of Line leaves text meant for split_words, which returns either the words or a
 * message saying what is wrong.
 */
#include "render_cli/job_lines.h"

namespace virelle::cli {

LineRead read_job_line(std::FILE* in, std::string& line)
{
    line.clear();
    bool any = false, too_long = false;
    for (;;) {
        const int c = std::getc(in);
        if (c == EOF) {
            // getc gives EOF for a read error as well, so the two are told apart here; an error
            // counts even in the middle of a line.
            if (std::ferror(in))
                return LineRead::Failed;
            // A last line without a newline still counts as a line; End comes only when nothing
            // was read.
            if (!any)
                return LineRead::End;
            break;
        }
        any = true;
        if (c == '\0')
            return LineRead::NotText;
        if (c == '\n')
            break;
        // Past the limit the rest of the line is only looked through (for its
        // end, or a NUL byte), never kept.
        if (line.size() == kMaxJobLine)
            too_long = true;
        else
            line.push_back(static_cast<char>(c));
    }
    if (too_long)
        return LineRead::TooLong;
    // Drops the carriage return of a CRLF ending, which would otherwise stick to the last word. It
    // has already counted towards the limit.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return LineRead::Line;
}

namespace {

bool blank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

std::variant<std::vector<std::string>, std::string> split_words(std::string_view line)
{
    const std::size_t first = line.find_first_not_of(" \t");
    // Blank and comment lines give an empty list, not an error. A # further along is an ordinary
    // character.
    if (first == std::string_view::npos || line[first] == '#')
        return std::vector<std::string>{};
    std::vector<std::string> words;
    std::string word;
    bool in_word = false; // also for a word that is only '' or ""
    for (std::size_t i = first; i < line.size(); ++i) {
        const char c = line[i];
        if (blank(c)) {
            if (in_word)
                words.push_back(std::move(word));
            word.clear();
            in_word = false;
            continue;
        }
        // Quoted and bare pieces join until the next blank, so a'b c'd is the single word "ab cd".
        in_word = true;
        if (c == '\'') {
            const std::size_t end = line.find('\'', i + 1);
            if (end == std::string_view::npos)
                return std::string("a single quote is not closed");
            word.append(line.substr(i + 1, end - i - 1));
            i = end;
        } else if (c == '"') {
            for (++i;; ++i) {
                if (i == line.size())
                    return std::string("a double quote is not closed");
                if (line[i] == '"')
                    break;
                // Inside double quotes a backslash escapes only a quote or another backslash;
                // before anything else it is kept, so "a\n" stays a, backslash, n.
                if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\'))
                    ++i;
                word.push_back(line[i]);
            }
        } else if (c == '\\') {
            if (i + 1 == line.size())
                return std::string("a backslash ends the line (lines do not continue)");
            word.push_back(line[++i]);
        } else {
            word.push_back(c);
        }
    }
    if (in_word)
        words.push_back(std::move(word));
    return words;
}

} // namespace virelle::cli
