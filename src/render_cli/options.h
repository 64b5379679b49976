#pragma once
// The options of virelle-render, one row each: what the parser is told, and
// what --help lists and shows in its usage lines.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "diagrams/system_registry.h"

class QCommandLineParser;

namespace virelle::cli {


// Where an option shows in the usage lines at the top of --help. The first
// line, one figure, shows the options of its request before those of its
// figure; the second runs a jobs file.
enum class Synopsis {
    None, // not shown (--help, --version)
    Request, // the file, the settings and the picture
    Figure, // what the figure shows besides: overlays, observer, theme, colours outside sRGB
    Jobs,
};

// Every option, one row each. A new option is a row here and its reading in
// read_request().
struct OptionRow {
    const char* names; // comma-separated, short first; the parser's values are read by the last
    const char* value = nullptr; // the name of its value; nullptr for a flag
    // What it asks of a system, where not every one takes it: --help names
    // the systems the registry gives for it, and the others refuse it.
    std::optional<SystemOption> goes_on{};
    std::string help; // its line in --help, after the systems
    // An option with a value given twice is refused (the second would
    // silently win), unless its help says how repeats add up.
    bool repeatable = false;
    bool overlay = false; // drawn on a chromaticity diagram, refused on the other systems
    Synopsis synopsis = Synopsis::None;
    bool needed = false; // shown in the usage lines without brackets
    const char* synopsis_value = nullptr; // its value as the usage lines show it, where they say more
};

std::span<const OptionRow> option_table();

// row's names as given on a command line, "-o" and "--output", with
// separator between them.
std::string shown_names(const OptionRow& row, std::string_view separator);

// row's text in --help: the systems it goes on, then its help.
std::string option_help(const OptionRow& row);

// The table's options, for parser to read.
void add_options(QCommandLineParser& parser);

} // namespace virelle::cli
