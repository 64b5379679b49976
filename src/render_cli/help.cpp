/*
 * Builds the --help text as one string, mixing fixed prose with parts generated from the option,
 * parameter, system and file format tables. help_text puts the sections in order; the helpers
 * above it lay out usage lines, settings and memory figures. A new row in one of those tables
 * shows up in the generated parts by itself, while limits and rules written out in the prose have
 * to be kept in step by hand.
 */
#include "render_cli/help.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

#include "export/file_formats.h"
#include "export/picture_limits.h"
#include "render_cli/options.h"
#include "settings/diagram_settings.h"
#include "settings/diagram_system.h"
#include "settings/parameters.h"
#include "settings/printable_text.h"

namespace virelle::cli {

namespace {

// Fills up with blanks to the given width, counted in columns and not bytes, so that names with
// multi-byte characters still line up. Text already that wide or wider comes back unchanged, which
// is why callers add 2 to the widest entry to keep a gap.
std::string pad(std::string s, std::size_t width)
{
    const std::size_t used = columns(s);
    if (used < width)
        s.append(width - used, ' ');
    return s;
}

// "-o, --output FILE" in the list of options.
std::string option_names(const OptionRow& row)
{
    std::string out = shown_names(row, ", ");
    if (row.value)
        out.append(" ").append(row.value);
    return out;
}

// "-o FILE", "[--format FORMAT]", "[--set NAME=VALUE]...": an option in a
// usage line, by its first name.
std::string usage_item(const OptionRow& row)
{
    const std::string_view names(row.names);
    // Names are stored without dashes and separated by commas. With a single name find gives npos,
    // and substr then takes the whole string.
    std::string item(names.substr(0, names.find(',')));
    // The length of the name decides the dashes: "o" becomes "-o" and "format" becomes "--format".
    item.insert(0, item.size() == 1 ? "-" : "--");
    // A row may carry a separate value text for the usage line; otherwise the one from the option
    // list serves both places.
    const char* value = row.synopsis_value ? row.synopsis_value : row.value;
    if (value)
        item.append(" ").append(value);
    // Brackets mark what may be left out, so a needed option returns before they are added. This
    // also means that a needed option never gets the "..." of a repeatable one.
    if (row.needed)
        return item;
    item = "[" + item + "]";
    // A list of values already says that it takes more than one.
    if (row.repeatable && !(value && std::string_view(value).ends_with("...]")))
        item += "...";
    return item;
}

// The options of the table's group, in a usage line.
std::vector<std::string> usage_items(Synopsis group)
{
    std::vector<std::string> items;
    // The items keep the order of the table, so moving a row there moves it in the usage line too.
    for (const OptionRow& row : option_table())
        if (row.synopsis == group)
            items.push_back(usage_item(row));
    return items;
}

// "virelle-render" and words after lead, broken where a line would be wider
// than a terminal (the full 80 columns, where the prose keeps to 79); the
// lines after the first indented as wide as the lead and the name.
std::string usage_line(const std::string& lead, const std::vector<std::string>& words)
{
    std::string line = lead + "virelle-render", out;
    // With the lead "usage: " the indent is 7 + 14 = 21 columns, and every continuation line
    // starts its first word after one more blank only if it were appended; the break below
    // therefore places the word directly at the indent.
    const std::size_t indent = columns(line);
    for (const std::string& word : words) {
        // The 1 stands for the blank before the word. A line of 70 columns still takes a word of
        // 9, making exactly 80, but a word of 10 moves to the next line. A word is never split, so
        // one wider than the space left after the indent overruns.
        if (columns(line) + 1 + columns(word) > 80) {
            out += line + "\n";
            line = std::string(indent, ' ') + word;
        } else {
            line += " " + word;
        }
    }
    return out + line + "\n";
}

// The two ways to run the program: one figure, its request's options before
// its figure's, and a jobs file.
std::string usage_lines()
{
    // SYSTEM is an argument by position and has no row in the option table, so it is put in by
    // hand ahead of the options.
    std::vector<std::string> figure{"SYSTEM"};
    for (const Synopsis group : {Synopsis::Request, Synopsis::Figure})
        std::ranges::copy(usage_items(group), std::back_inserter(figure));
    // The seven blanks are as wide as "usage: ", which puts the program's name in the same column
    // on both usages.
    return usage_line("usage: ", figure) + usage_line("       ", usage_items(Synopsis::Jobs));
}

std::string on_off(bool on)
{
    return on ? "on" : "off";
}

// The settings of every system with their accepted ranges and defaults,
// straight from the parameter and system tables.
std::string settings_help()
{
    struct Line {
        std::string name, range, default_text;
    };
    // A default-constructed settings object supplies the defaults printed below, so they follow
    // the initial values of DiagramSettings.
    const DiagramSettings defaults;
    std::vector<std::pair<std::string, std::vector<Line>>> systems;
    // The widths are gathered over all systems before anything is printed, so the columns line up
    // from one system's block to the next. That is why the lines are stored first and written out
    // in a second loop.
    std::size_t name_width = 0, range_width = 0;
    for (const DiagramSystem& sys : diagram_systems()) {
        std::vector<Line> lines;
        std::string title =
            std::string(sys.radio_text) + " (" + std::to_string(sys.code) + ", " + std::string(sys.alias) + ")";
        for (const ParameterRow* row : sys.rows) {
            // Rows without a unit add nothing to the title. The others name their first field, the
            // second if there is one, and the unit.
            if (row->unit.empty())
                continue;
            title.append(", ").append(row->first->name);
            if (row->second)
                title.append(" and ").append(row->second->name);
            title.append(" in units of ").append(row->unit);
        }
        for (const ParameterField* f : fields_of(sys))
            lines.push_back({std::string(f->name), accepted_range(*f), defaults.*f->last});
        // The two switches are added here from the system's own flags, after the fields of its
        // parameter rows, and their range text is written by hand.
        if (sys.wavelength_toggle)
            lines.push_back({"WL", "on or off (wavelength labels)", on_off(defaults.WL == WL_On)});
        if (sys.grid_toggle)
            lines.push_back({"GL", "on or off (grid lines)", on_off(defaults.GL == GL_On)});
        for (const Line& l : lines) {
            name_width = std::max(name_width, columns(l.name));
            range_width = std::max(range_width, columns(l.range));
        }
        systems.emplace_back(std::move(title), std::move(lines));
    }
    std::string out;
    for (const auto& [title, lines] : systems) {
        out += "  " + title + "\n";
        for (const Line& l : lines)
            out += "    " + pad(l.name, name_width + 2) + pad(l.range, range_width + 2) + "default " + l.default_text +
                "\n";
    }
    return out;
}

// "4.25 bytes a pixel for PNG and TIFF, 10.25 for JPEG": the raster formats
// of the table, those that take the same memory together.
std::string memory_per_pixel()
{
    std::vector<std::pair<double, std::vector<std::string>>> groups;
    for (const exporting::FileFormatRow& row : exporting::file_formats()) {
        if (!row.raster)
            continue;
        // Comparing doubles for equality works here because both sides are table values carried
        // over without arithmetic. Groups appear in the order in which their figure first occurs
        // in the table.
        auto group =
            std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == row.bytes_per_pixel; });
        if (group == groups.end())
            group = groups.insert(groups.end(), {row.bytes_per_pixel, {}});
        group->second.emplace_back(row.title);
    }
    std::string out;
    for (const auto& [bytes, titles] : groups) {
        char number[32];
        // %g drops trailing zeros, so 4.25 prints as "4.25" and 4.0 as "4".
        std::snprintf(number, sizeof number, "%g", bytes);
        std::string names;
        // Three titles read "A, B and C", two read "A and B"; the first never gets a separator.
        for (std::size_t i = 0; i < titles.size(); ++i)
            names += (i == 0 ? "" : i + 1 == titles.size() ? " and " : ", ") + titles[i];
        // Only the first group spells out "bytes a pixel"; the later ones continue the sentence
        // after a comma.
        out += out.empty() ? std::string(number) + " bytes a pixel for " + names
                           : ", " + std::string(number) + " for " + names;
    }
    return out;
}

} // namespace

std::string help_text()
{
    std::string out = usage_lines() + "\n";
    using exporting::Formats;
    using exporting::listed_names;
    out += wrapped("Draws one diagram and writes it to FILE, in the format of its extension: " +
                       listed_names(Formats::Raster, "or", ".") + " (raster, at the given resolution), or " +
                       listed_names(Formats::Vector, "or", ".") +
                       " (vector). With -o - the file goes to standard output, in the format --format names.",
                   0) +
        "\n";
    out += "\n"
           "SYSTEM is a system's name, its code or its short name, as listed below.\n"
           "\n"
           "Options (--name VALUE, --name=VALUE; -o FILE, -oFILE):\n";
    // The widest entry is found first so that every option's help starts in the same column: with
    // a widest entry of 20, two leading blanks and the padded 22 put it at column 24, the width +
    // 4 handed to wrapped.
    std::size_t width = 0;
    for (const OptionRow& row : option_table())
        width = std::max(width, option_names(row).size());
    for (const OptionRow& row : option_table())
        out += "  " + pad(option_names(row), width + 2) + wrapped(option_help(row), width + 4) + "\n";
    out += "\n"
           "Settings of each system, read and range-checked as in the parameter window;\n"
           "a setting of another system is refused:\n";
    out += settings_help();
    // Which systems take what, from the registry.
    std::string overlays;
    // Spellings of one overlay are joined with a slash and the overlays with commas, so that
    // alternatives do not look like separate options.
    for (const OptionRow& row : option_table())
        if (row.overlay)
            overlays += (overlays.empty() ? "" : ", ") + shown_names(row, "/");
    out += '\n';
    // The system names come from systems_taking, so the sentence follows the registry, but its
    // wording fixes which option belongs to which group.
    out += wrapped("Overlays (" + overlays + ") and --observer go on the chromaticity diagrams, " +
                       systems_taking(SystemOption::Overlays) + "; any other system refuses them. --theme goes on " +
                       "every system. --out-of-gamut goes on " + systems_taking(SystemOption::OutOfGamut) +
                       ", --gamut-boundary on " + systems_taking(SystemOption::GamutBoundary) + ".",
                   0);
    // The limits of 100000 points and 64 MiB and the default size of 6 are plain text here; a
    // change in the code that reads points files has to be repeated in this paragraph.
    out += "\n"
           "\n"
           "A points file is CSV text (commas, or semicolons with decimal commas), a\n"
           "header line naming the columns, then one point per line: x and y, or u' and\n"
           "v', or X, Y and Z; optional columns label, colour (#rrggbb), marker (o, s, ^,\n"
           "+ or x) and size (points, default 6). A point without a colour takes its own\n"
           "at the diagram's luminance (white when sRGB cannot show it). A file with any\n"
           "fault is refused whole, naming its line and column. A file holds at most\n"
           "100000 points and 64 MiB.\n";
    // Appended apart: GCC 12 warns falsely (-Wrestrict) about "\n" + string.
    out += "\n";
    // The side limit is taken from kMaxPictureSide and the memory figures from the format table,
    // while 1 GiB is typed in. So is the 64 KiB for job lines further down, which read_job_line
    // takes from kMaxJobLine.
    out += wrapped("A raster picture (" + exporting::listed_titles(Formats::Raster) +
                       ") is refused when the canvas at the given dpi would be more than " +
                       std::to_string(exporting::kMaxPictureSide) +
                       " pixels on a side, or when the picture and its encoder would take more than 1 GiB of memory (" +
                       memory_per_pixel() + "); the crop then makes the written picture a little smaller.",
                   0) +
        "\n"
        "\n"
        "A jobs file has one job a line, such as \"lab --set L=10 -o lab10.png\", its\n"
        "words split as a shell splits them ('single', \"double\" quotes, backslash)\n"
        "but nothing expanded. Blank lines and lines starting with # are skipped. Each\n"
        "job is read, checked and written on its own; a bad one is reported with its\n"
        "line number and the others still run. A job cannot write to standard output\n"
        "(-o -) nor hold --jobs, --parallel, --help or --version. Lines longer than\n"
        "64 KiB are refused; a NUL byte ends the reading (not a text file). Up to\n"
        "--parallel jobs run at once, each in a process of its own; their messages\n"
        "still come in the order of their lines, and the exit status is the same.\n"
        "\n"
        "Exit status: 0 when the file is written; 1 when it cannot be written; 2 for a\n"
        "bad argument or value, in which case nothing is written. With --jobs: 0 when\n"
        "every job's file is written; 2 when any job was refused or the jobs file\n"
        "could not be read; else 1 when any file could not be written.\n";
    return out;
}

} // namespace virelle::cli
