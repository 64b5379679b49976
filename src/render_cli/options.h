#pragma once
// The options of virelle-render, one row each: what the parser is told and
// what --help lists.

#include <span>
#include <string>

class QCommandLineParser;

namespace virelle::cli {

// Every option, one row each: its names (short first), the name of its value
// (nullptr for a flag) and its line in --help. A new option is a row here and
// its reading in read_request().
struct OptionSpec {
    const char* names; // comma-separated; the long one is read by
    const char* value;
    std::string help;
    // An option with a value given twice is refused (the second would
    // silently win), unless its help says how repeats add up.
    bool repeatable = false;
};

std::span<const OptionSpec> option_table();

// The table's options, for parser to read.
void add_options(QCommandLineParser& parser);

} // namespace virelle::cli
