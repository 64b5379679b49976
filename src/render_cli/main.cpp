// virelle-render: the diagrams of the window program, written to files (or to
// standard output) from the command line. Same settings, same reading and
// range rules, same builders, painting and writing; no window.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <variant>
#include <vector>

#include <QCommandLineParser>
#include <QGuiApplication>

#include "colour/illuminants.h"
#include "colour/rgb_gamuts.h"
#include "diagrams/builders.h"
#include "figure/figure.h"
#include "diagrams/figure_options.h"
#include "diagrams/gamut_boundary.h"
#include "diagrams/overlays.h"
#include "diagrams/points_file.h"
#include "export/file_formats.h"
#include "export/file_store.h"
#include "export/picture_limits.h"
#include "export/write_figure.h"
#include "memory/heap_pages.h"
#include "plot/figure_renderer.h"
#include "plot/painting_thread.h"
#include "render_cli/arguments.h"
#include "render_cli/figure_fonts.h"
#include "render_cli/job_lines.h"
#include "render_cli/parallel_jobs.h"
#include "settings/diagram_settings.h"
#include "settings/diagram_system.h"
#include "settings/field_reading.h"
#include "settings/parameters.h"
#include "settings/printable_text.h"
#include "settings/range_rules.h"
#include "version.h"

using namespace virelle;
using cli::argument_bytes;
using exporting::FileFormat;

namespace {

constexpr int kExitOk = 0;
constexpr int kExitWriteFailed = 1;
constexpr int kExitUsage = 2;

constexpr const char* kStandardOutput = "-";
constexpr const char* kStandardInput = "-";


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

// The formats' lists come from their table (export/file_formats.h).
const OptionSpec kOptions[] = {
    {"o,output", "FILE", "the file to write; - writes it to standard output", false},
    {"set", "NAME=VALUE",
     "a setting of the system by its own name (see below); may be repeated, and a setting given more than once "
     "takes its last value (the earlier ones are not read)", true},
    {"format", "FORMAT",
     exporting::listed_names(exporting::Formats::All) +
         ": needed with -o -, and with a file name it must agree with the extension",
     false},
    {"size", "WIDTHxHEIGHT",
     "the canvas in pixels at 100 pixels per inch, each 50 to 4000 (default 630x630, the "
     "diagram window's)", false},
    {"dpi", "N", "dots per inch of raster files, 10 to 1200 (default 400)", false},
    {"text-as-paths", nullptr,
     exporting::listed_names(exporting::Formats::Vector, "and", ".") +
         ": texts as glyph outlines instead of text (for publishers who ask for outlined fonts)",
     false},
    {"gamut", "NAME[,NAME...]",
     "Yxy and u'v': the gamut triangles of RGB spaces, each with its white point, named in a legend: srgb, "
     "display-p3, dci-p3, rec2020, adobe-rgb, prophoto; may be repeated. They are drawn in CIE 1931 xy, where "
     "they are defined; with --observer 1964 each legend entry says so, as in \"sRGB (CIE 1931 xy)\"", true},
    {"white-point", "NAME[,NAME...]",
     "Yxy and u'v': the white points of standard illuminants, each with its name: A, D50, D55, D65, D75, E; may be "
     "repeated", true},
    {"planckian", nullptr,
     "Yxy and u'v': the Planckian locus from 1000 to 25000 K, with isotemperature lines at 1500, 2000, 2500, 3000, "
     "4000, 5000, 6500 and 10000 K reaching Duv -0.02 to 0.02", false},
    {"macadam", nullptr, "Yxy and u'v': the 25 MacAdam (1942) ellipses, drawn ten times enlarged", false},
    {"points", "FILE", "Yxy and u'v': sample points from a CSV file (see below)", false},
    {"observer", "1931|1964",
     "Yxy and u'v': the standard observer, CIE 1931 2\u00b0 (the default) or CIE 1964 10\u00b0, of the spectral "
     "locus, the wavelength marks, the Planckian locus and the white points; the gamut triangles stay in CIE 1931 "
     "xy, and with 1964 their legend entries add \"(CIE 1931 xy)\"", false},
    {"theme", "light|dark",
     "light (the default) or dark, for slides: a near-black background with light texts and lines; the diagram's "
     "colours stay as they are", false},
    {"out-of-gamut", "clip|grey|white",
     "Yxy, u'v', L*u*v* and L*a*b*: what a sample outside sRGB shows: its colour clipped channel by channel (clip, "
     "the default), the neutral grey of its luminance (grey) or white", false},
    {"gamut-boundary", nullptr, "L*u*v* and L*a*b*: the boundary of the sRGB gamut on the plane, as a thin line", false},
    {"jobs", "FILE",
     "many figures in one run: one job a line of FILE, or of standard input with --jobs -, in the words of this "
     "command line without the program's name (see below); nothing else goes with --jobs but --parallel", false},
    {"parallel", "N",
     "with --jobs: how many jobs run at once, each in a process of its own, 1 to 64 (default: one for each "
     "processor); 1 runs them one after the other in this process", false},
    {"force", nullptr,
     "replace an existing file even when it is read-only (without it such a file is refused and left as it is)",
     false},
    {"h,help", nullptr, "this text", false},
    {"version", nullptr, "the program's version", false},
};

// What a run is asked to do, every value read and checked.
struct Request {
    const DiagramSystem* system = nullptr;
    DiagramSettings settings;
    std::string output; // a path, or kStandardOutput
    FileFormat format = FileFormat::Png;
    int width_px = 630, height_px = 630;
    double dpi = exporting::kSaveDpi;
    bool text_as_paths = false;
    bool force = false; // replace a read-only file
    FigureOptions figure_options; // overlays of the chromaticity diagrams
};

// Why a run does not go ahead, and the exit status that says so.
struct Refusal {
    int status = kExitUsage;
    std::string message;
};

std::string lower(std::string s)
{
    for (auto& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// ---------------------------------------------------------------- help

std::string pad(std::string s, std::size_t width)
{
    const std::size_t used = columns(s);
    if (used < width)
        s.append(width - used, ' ');
    return s;
}

std::string option_names(const OptionSpec& spec)
{
    std::string out;
    const QStringList names = QString::fromLatin1(spec.names).split(',');
    for (const QString& n : names) {
        if (!out.empty())
            out += ", ";
        out += (n.size() == 1 ? "-" : "--") + n.toStdString();
    }
    if (spec.value)
        out += std::string(" ") + spec.value;
    return out;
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
    const DiagramSettings defaults;
    std::vector<std::pair<std::string, std::vector<Line>>> systems;
    std::size_t name_width = 0, range_width = 0;
    for (const DiagramSystem& sys : diagram_systems()) {
        std::vector<Line> lines;
        std::string title =
            std::string(sys.radio_text) + " (" + std::to_string(sys.code) + ", " + std::string(sys.alias) + ")";
        for (const ParameterRow* row : sys.rows) {
            if (row->unit.empty())
                continue;
            title.append(", ").append(row->first->name);
            if (row->second)
                title.append(" and ").append(row->second->name);
            title.append(" in units of ").append(row->unit);
        }
        for (const ParameterField* f : fields_of(sys))
            lines.push_back({std::string(f->name), accepted_range(*f), defaults.*f->last});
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
        auto group =
            std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == row.bytes_per_pixel; });
        if (group == groups.end())
            group = groups.insert(groups.end(), {row.bytes_per_pixel, {}});
        group->second.emplace_back(row.title);
    }
    std::string out;
    for (const auto& [bytes, titles] : groups) {
        char number[32];
        std::snprintf(number, sizeof number, "%g", bytes);
        std::string names;
        for (std::size_t i = 0; i < titles.size(); ++i)
            names += (i == 0 ? "" : i + 1 == titles.size() ? " and " : ", ") + titles[i];
        out += out.empty() ? std::string(number) + " bytes a pixel for " + names
                           : ", " + std::string(number) + " for " + names;
    }
    return out;
}

std::string help_text()
{
    std::string out = "usage: virelle-render SYSTEM -o FILE [--set NAME=VALUE]... [--format FORMAT]\n"
                      "                     [--size WIDTHxHEIGHT] [--dpi N] [--text-as-paths] [--force]\n"
                      "                     [--gamut NAME[,NAME...]] [--white-point NAME[,NAME...]]\n"
                      "                     [--planckian] [--macadam] [--points FILE]\n"
                      "                     [--observer 1931|1964] [--theme light|dark]\n"
                      "                     [--out-of-gamut clip|grey|white] [--gamut-boundary]\n"
                      "       virelle-render --jobs FILE|- [--parallel N]\n"
                      "\n";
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
    std::size_t width = 0;
    for (const OptionSpec& spec : kOptions)
        width = std::max(width, option_names(spec).size());
    for (const OptionSpec& spec : kOptions)
        out += "  " + pad(option_names(spec), width + 2) + wrapped(spec.help, width + 4) + "\n";
    out += "\n"
           "Settings of each system, read and range-checked as in the parameter window;\n"
           "a setting of another system is refused:\n";
    out += settings_help();
    out += "\n"
           "Overlays (--gamut, --white-point, --planckian, --macadam, --points) and\n"
           "--observer go on the two chromaticity diagrams, Yxy and u'v'; any other\n"
           "system refuses them. --theme goes on every system. --out-of-gamut goes on\n"
           "Yxy, u'v', L*u*v* and L*a*b*, --gamut-boundary on L*u*v* and L*a*b*.\n"
           "\n"
           "A points file is CSV text (commas, or semicolons with decimal commas), a\n"
           "header line naming the columns, then one point per line: x and y, or u' and\n"
           "v', or X, Y and Z; optional columns label, colour (#rrggbb), marker (o, s, ^,\n"
           "+ or x) and size (points, default 6). A point without a colour takes its own\n"
           "at the diagram's luminance (white when sRGB cannot show it). A file with any\n"
           "fault is refused whole, naming its line and column. A file holds at most\n"
           "100000 points and 64 MiB.\n";
    out += "\n" +
        wrapped("A raster picture (" + exporting::listed_titles(Formats::Raster) +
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

// ---------------------------------------------------------------- reading

void add_options(QCommandLineParser& parser)
{
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    for (const OptionSpec& spec : kOptions)
        parser.addOption(QCommandLineOption(QString::fromLatin1(spec.names).split(','),
                                            QString::fromStdString(spec.help),
                                            spec.value ? QString::fromLatin1(spec.value) : QString()));
}

// A whole number within [lo, hi] read with the integer field grammar.
std::optional<int> bounded_int(std::string_view text, int lo, int hi)
{
    const auto r = read_integer_field("", text);
    if (!r.ok || r.value < lo || r.value > hi)
        return std::nullopt;
    return static_cast<int>(r.value);
}

std::optional<Refusal> read_output(const QCommandLineParser& parser, Request& request)
{
    request.output = argument_bytes(parser.value(QStringLiteral("output")));
    if (request.output.empty())
        return Refusal{kExitUsage, "no output file given (-o FILE, or -o - for standard output)"};
    std::optional<FileFormat> named;
    if (parser.isSet(QStringLiteral("format"))) {
        const std::string name = argument_bytes(parser.value(QStringLiteral("format")));
        named = exporting::format_named(name);
        if (!named)
            return Refusal{kExitUsage,
                           "--format " + in_quotes(name) + ": use " + exporting::listed_names(exporting::Formats::All)};
    }
    if (request.output == kStandardOutput) {
        if (!named)
            return Refusal{kExitUsage, "-o - needs --format " + exporting::listed_names(exporting::Formats::All)};
        request.format = *named;
        return std::nullopt;
    }
    const auto by_extension = exporting::format_for_path(request.output);
    if (!by_extension)
        return Refusal{kExitUsage, in_quotes(request.output) + ": " + exporting::unknown_file_type()};
    if (named && *named != *by_extension)
        return Refusal{kExitUsage,
                       "--format " + argument_bytes(parser.value(QStringLiteral("format"))) +
                           " does not agree with the extension of " + in_quotes(request.output)};
    request.format = *by_extension;
    return std::nullopt;
}

std::optional<Refusal> read_size_and_dpi(const QCommandLineParser& parser, Request& request)
{
    if (parser.isSet(QStringLiteral("size"))) {
        const std::string v = argument_bytes(parser.value(QStringLiteral("size")));
        const auto x = v.find('x');
        std::optional<int> w, h;
        if (x != std::string::npos) {
            w = bounded_int(std::string_view(v).substr(0, x), 50, 4000);
            h = bounded_int(std::string_view(v).substr(x + 1), 50, 4000);
        }
        if (!w || !h)
            return Refusal{kExitUsage, "--size needs WIDTHxHEIGHT in pixels, each 50 to 4000"};
        request.width_px = *w;
        request.height_px = *h;
    }
    if (parser.isSet(QStringLiteral("dpi"))) {
        const auto d = bounded_int(argument_bytes(parser.value(QStringLiteral("dpi"))), 10, 1200);
        if (!d)
            return Refusal{kExitUsage, "--dpi needs a whole number from 10 to 1200"};
        request.dpi = *d;
    }
    return std::nullopt;
}

// WL or GL: whether the system shows that switch.
std::optional<Refusal> check_switch_name(const Request& request, const std::string& name)
{
    const bool shown = name == "WL" ? request.system->wavelength_toggle : request.system->grid_toggle;
    if (!shown)
        return Refusal{kExitUsage, name + " is not a setting of " + std::string(request.system->radio_text)};
    return std::nullopt;
}

std::optional<Refusal> set_switch(Request& request, const std::string& name, const std::string& text)
{
    const std::string v = lower(text);
    if (v != "on" && v != "off")
        return Refusal{kExitUsage, name + ": " + in_quotes(text) + " is not on or off"};
    if (name == "WL")
        request.settings.WL = v == "on" ? WL_On : WL_Off;
    else
        request.settings.GL = v == "on" ? GL_On : GL_Off;
    return std::nullopt;
}

// Every --set must name a setting of the system; of a setting given more
// than once only the last value counts, and the ones before it are not read
// (so a bad early value and an out-of-range one are overridden alike). The
// values that count are stored in the order given, as a RUN stores each
// entry; then the system's range rule is tested over all its settings.
std::optional<Refusal> resolve_settings(const QStringList& assignments, Request& request)
{
    const std::string system_name(request.system->radio_text);
    std::vector<std::pair<std::string, std::string>> last_values; // name, text; in the order given
    for (const QString& assignment : assignments) {
        const std::string a = argument_bytes(assignment);
        const auto eq = a.find('=');
        if (eq == std::string::npos)
            return Refusal{kExitUsage, "--set needs NAME=VALUE, got " + in_quotes(a)};
        std::string name = a.substr(0, eq), text = a.substr(eq + 1);
        if (name == "WL" || name == "GL") {
            if (auto refusal = check_switch_name(request, name))
                return refusal;
        } else {
            const ParameterField* field = find_parameter(name);
            if (!field)
                return Refusal{kExitUsage, "no setting is called " + in_quotes(name)};
            if (!has_field(*request.system, *field))
                return Refusal{kExitUsage, std::string(name).append(" is not a setting of ").append(system_name)};
        }
        std::erase_if(last_values, [&](const auto& given) { return given.first == name; });
        last_values.emplace_back(std::move(name), std::move(text));
    }
    for (const auto& [name, text] : last_values) {
        if (name == "WL" || name == "GL") {
            if (auto refusal = set_switch(request, name, text))
                return refusal;
            continue;
        }
        const ParameterField& field = *find_parameter(name);
        const StoreOutcome stored = store_field(request.settings, field, text);
        if (!stored.ok)
            return Refusal{kExitUsage, stored.error + " (accepted: " + accepted_range(field) + ")"};
    }
    if (const auto breach = find_range_breach(*request.system, request.settings)) {
        const ParameterField& f = *breach->field;
        return Refusal{kExitUsage,
                       std::string(f.name) + ": " + in_quotes(request.settings.*f.last) +
                           " is out of range (accepted: " + accepted_range(f) + ")"};
    }
    request.settings.System_No = request.system->code;
    request.settings.outfile = std::string(request.system->output_name);
    return std::nullopt;
}

// A raster picture is painted whole in memory before it is encoded: refused
// before any work when it, with its encoder, would take unreasonable memory
// (the window's Save keeps the same rule).
std::optional<Refusal> check_picture_size(const Request& request)
{
    const auto check = exporting::check_picture_limits(
        request.format, QSizeF(request.width_px / 100.0, request.height_px / 100.0), request.dpi);
    if (check.fits)
        return std::nullopt;
    char canvas[80];
    std::snprintf(canvas, sizeof canvas, "a %dx%d canvas at %g dpi makes ", request.width_px, request.height_px,
                  request.dpi);
    return Refusal{kExitUsage, std::string(canvas) + check.why(request.format) + ": lower --dpi or --size"};
}

// The names of a --gamut or --white-point: comma-separated, any letter case,
// spaces around a name dropped, each kept once in the table's spelling.
template <typename Find>
std::optional<Refusal> read_names(const QCommandLineParser& parser, const char* option, const std::string& known,
                                  Find find, std::vector<std::string>& names)
{
    for (const QString& value : parser.values(QString::fromLatin1(option))) {
        for (const QString& part : value.split(u',')) {
            const std::string name = argument_bytes(part.trimmed());
            if (name.empty())
                return Refusal{kExitUsage,
                               std::string("--") + option + " needs names separated by commas, got " +
                                   in_quotes(argument_bytes(value))};
            const auto* found = find(name);
            if (!found)
                return Refusal{kExitUsage,
                               std::string("--") + option + ": unknown name " + in_quotes(name) + " (known: " + known +
                                   ")"};
            const std::string canonical(found->name);
            if (std::find(names.begin(), names.end(), canonical) == names.end())
                names.push_back(canonical);
        }
    }
    return std::nullopt;
}

template <typename Table>
std::string names_of(const Table& table)
{
    std::string out;
    for (const auto& row : table)
        out.append(out.empty() ? "" : ", ").append(row.name);
    return out;
}

// The overlay options, after the settings (the system and its luminance
// are known by then). A points file is read here, so that a bad one is
// refused before anything is drawn.
std::optional<Refusal> read_figure_options(const QCommandLineParser& parser, Request& request)
{
    static constexpr const char* kOverlayOptions[] = {"gamut", "white-point", "planckian", "macadam", "points"};
    const char* given = nullptr;
    for (const char* option : kOverlayOptions)
        if (!given && parser.isSet(QString::fromLatin1(option)))
            given = option;
    if (!given)
        return std::nullopt;
    const auto plane = overlay_plane(request.system->code);
    if (!plane)
        return Refusal{kExitUsage,
                       std::string("--") + given + ": " + std::string(request.system->radio_text) +
                           " is not a chromaticity diagram (overlays go on Yxy and u'v')"};
    OverlayChoice& choice = request.figure_options.overlays;
    if (auto refusal = read_names(
            parser, "gamut", names_of(rgb_gamuts()), [](const std::string& n) { return find_rgb_gamut(n); },
            choice.gamuts))
        return refusal;
    if (auto refusal = read_names(
            parser, "white-point", names_of(standard_illuminants()),
            [](const std::string& n) { return find_illuminant(n); }, choice.white_points))
        return refusal;
    choice.planckian = parser.isSet(QStringLiteral("planckian"));
    choice.macadam = parser.isSet(QStringLiteral("macadam"));
    if (parser.isSet(QStringLiteral("points"))) {
        const std::string path = argument_bytes(parser.value(QStringLiteral("points")));
        const double Y = *plane == ChromaticityPlane::xy ? Yxy_luminance(request.settings) : kUvprimeLuminance;
        PointsFileResult read = read_points_file(path, Y);
        if (read.error)
            return Refusal{kExitUsage,
                           read.error->line == 0 ? "--points: " + read.error->message
                                                 : "--points " + in_quotes(path) + ": " + read.error->message};
        choice.points = std::make_shared<const SamplePointSet>(SamplePointSet{path, std::move(read.points)});
    }
    return std::nullopt;
}

// The observer (chromaticity diagrams only, as the overlays) and the theme
// (every system).
std::optional<Refusal> read_observer_and_theme(const QCommandLineParser& parser, Request& request)
{
    if (parser.isSet(QStringLiteral("observer"))) {
        const std::string v = argument_bytes(parser.value(QStringLiteral("observer")));
        if (!overlay_plane(request.system->code))
            return Refusal{kExitUsage,
                           "--observer: " + std::string(request.system->radio_text) +
                               " is not a chromaticity diagram (the observer applies to Yxy and u'v')"};
        if (v == "1931")
            request.figure_options.observer = Observer::CIE1931_2;
        else if (v == "1964")
            request.figure_options.observer = Observer::CIE1964_10;
        else
            return Refusal{kExitUsage, "--observer " + in_quotes(v) + ": use 1931 (2\u00b0) or 1964 (10\u00b0)"};
    }
    if (parser.isSet(QStringLiteral("theme"))) {
        const std::string v = argument_bytes(parser.value(QStringLiteral("theme")));
        if (lower(v) == "light")
            request.figure_options.theme = Theme::Light;
        else if (lower(v) == "dark")
            request.figure_options.theme = Theme::Dark;
        else
            return Refusal{kExitUsage, "--theme " + in_quotes(v) + ": use light or dark"};
    }
    return std::nullopt;
}

// What samples outside sRGB show (the planes and the chromaticity
// diagrams) and the sRGB boundary (the planes).
std::optional<Refusal> read_gamut_options(const QCommandLineParser& parser, Request& request)
{
    const std::string system_name(request.system->radio_text);
    if (parser.isSet(QStringLiteral("out-of-gamut"))) {
        const std::string v = argument_bytes(parser.value(QStringLiteral("out-of-gamut")));
        if (!takes_out_of_gamut(request.system->code))
            return Refusal{kExitUsage,
                           "--out-of-gamut: " + system_name +
                               " has no colours outside sRGB (it goes on Yxy, u'v', L*u*v* and L*a*b*)"};
        if (lower(v) == "clip")
            request.figure_options.out_of_gamut = OutOfGamut::Clip;
        else if (lower(v) == "grey")
            request.figure_options.out_of_gamut = OutOfGamut::Grey;
        else if (lower(v) == "white")
            request.figure_options.out_of_gamut = OutOfGamut::White;
        else
            return Refusal{kExitUsage, "--out-of-gamut " + in_quotes(v) + ": use clip, grey or white"};
    }
    if (parser.isSet(QStringLiteral("gamut-boundary"))) {
        if (!takes_gamut_boundary(request.system->code))
            return Refusal{kExitUsage,
                           "--gamut-boundary: " + system_name +
                               " is not a plane of constant lightness (the boundary goes on L*u*v* and L*a*b*)"};
        request.figure_options.gamut_boundary = true;
    }
    return std::nullopt;
}

std::variant<Request, Refusal> read_request(const QCommandLineParser& parser)
{
    Request request;
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        return Refusal{kExitUsage, "no system given"};
    if (positional.size() > 1) {
        std::string named;
        for (const QString& word : positional)
            named += (named.empty() ? "" : ", ") + in_quotes(argument_bytes(word));
        return Refusal{kExitUsage, "more than one system given: " + named};
    }
    const std::string system_name = argument_bytes(positional.front());
    request.system = find_system(std::string_view(system_name));
    if (!request.system)
        return Refusal{kExitUsage, "unknown system " + in_quotes(system_name)};

    if (auto refusal = read_output(parser, request))
        return *refusal;
    if (auto refusal = read_size_and_dpi(parser, request))
        return *refusal;
    request.text_as_paths = parser.isSet(QStringLiteral("text-as-paths"));
    request.force = parser.isSet(QStringLiteral("force"));
    if (auto refusal = check_picture_size(request))
        return *refusal;
    if (auto refusal = resolve_settings(parser.values(QStringLiteral("set")), request))
        return *refusal;
    if (auto refusal = read_figure_options(parser, request))
        return *refusal;
    if (auto refusal = read_observer_and_theme(parser, request))
        return *refusal;
    if (auto refusal = read_gamut_options(parser, request))
        return *refusal;
    return request;
}

// ---------------------------------------------------------------- rendering

// Headless runs (scripts, cron, CI) have no session runtime folder; Qt's note
// about it says nothing about the figure, so it is not passed on.
void quiet_qt_messages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    std::cerr << qFormatLogMessage(type, context, message).toStdString() << '\n';
}

exporting::ExportOptions export_options(const Request& request)
{
    return {request.dpi, request.text_as_paths, request.force};
}

Refusal write_failure(const std::string& message)
{
    return {kExitWriteFailed, message};
}

// Standard output was closed when the program started (it then leads to
// /dev/null, so that no file the program opens takes its number).
bool g_standard_output_closed = false;

std::optional<Refusal> write_to_standard_output(const plot::FigureRenderer& renderer, const Request& request,
                                                QSizeF size_in)
{
    if (g_standard_output_closed)
        return write_failure("cannot write to standard output: standard output is closed");
    const auto encoded = exporting::encode_figure(renderer, request.format, size_in, export_options(request));
    if (!encoded.ok)
        return write_failure("cannot write to standard output: " + encoded.error);
    const auto size = static_cast<std::size_t>(encoded.bytes.size());
    if (std::fwrite(encoded.bytes.constData(), 1, size, stdout) != size || std::fflush(stdout) != 0)
        return write_failure(std::string("cannot write to standard output: ") + std::strerror(errno));
    return std::nullopt;
}

// Draws requests and writes their files. What painting needs (an application
// off screen: the platform, the fonts) is set up at the first request and
// kept for the others; each figure and its picture go with its request.
class FigureWriter {
public:
    explicit FigureWriter(char* program) : qt_argv_{program, nullptr} { }

    std::optional<Refusal> write(const Request& request)
    {
        try {
            start();
            plot::FigureRenderer renderer(
                std::make_shared<const DiagramFigure>(build_diagram(request.settings, request.figure_options)));
            const QSizeF size_in(request.width_px / 100.0, request.height_px / 100.0);
            if (request.output == kStandardOutput)
                return write_to_standard_output(renderer, request, size_in);
            const auto written = exporting::write_figure(renderer, request.output, size_in, export_options(request));
            if (!written.ok)
                return write_failure(written.cause == exporting::kReadOnlyFile
                                         ? written.error + " (--force replaces it)"
                                         : written.error);
            return std::nullopt;
        } catch (const std::bad_alloc&) {
            // Building the figure itself found no memory (painting and writing
            // say so in their own words).
            return write_failure("not enough memory to build the " + std::string(request.system->radio_text) +
                                 " diagram");
        }
    }

private:
    void start()
    {
        if (app_)
            return;
        // Always drawn off screen: an inherited platform (xcb without a display,
        // wayland without a compositor, a misspelt name) would abort the start.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        cli::use_figure_font_configuration();
        qInstallMessageHandler(quiet_qt_messages);
        app_ = std::make_unique<QGuiApplication>(qt_argc_, qt_argv_);
        plot::paint_on_this_thread();
    }

    int qt_argc_ = 1; // QGuiApplication keeps a reference to it
    char* qt_argv_[2];
    std::unique_ptr<QGuiApplication> app_;
};

int refuse(const Refusal& refusal)
{
    // Messages echo what was given (names, values, paths): escaped, so that
    // no byte of it can act on the terminal or break the line.
    std::cerr << "virelle-render: " << printable(refusal.message) << '\n';
    if (refusal.status == kExitUsage)
        std::cerr << "(try --help)\n";
    return refusal.status;
}

// The parser's own complaints (an unknown option, a missing value) in the
// words of the other refusals.
Refusal parse_failure(const QCommandLineParser& parser)
{
    if (!parser.unknownOptionNames().isEmpty()) {
        const QString name = parser.unknownOptionNames().front();
        return {kExitUsage, "unknown option " + in_quotes((name.size() == 1 ? "-" : "--") + argument_bytes(name))};
    }
    return {kExitUsage, parser.errorText().toStdString()};
}

// An option that takes one value, given more than once: refused rather than
// one of the values silently taken.
std::optional<Refusal> repeated_option(const QCommandLineParser& parser)
{
    for (const OptionSpec& spec : kOptions) {
        if (!spec.value || spec.repeatable)
            continue;
        const QString name = QString::fromLatin1(spec.names).split(',').back();
        const QStringList values = parser.values(name);
        if (values.size() < 2)
            continue;
        std::string given;
        for (const QString& v : values)
            given += (given.empty() ? "" : ", ") + in_quotes(argument_bytes(v));
        std::string shown;
        for (const QString& n : QString::fromLatin1(spec.names).split(','))
            shown.append(shown.empty() ? "" : "/").append(n.size() == 1 ? "-" : "--").append(n.toStdString());
        return Refusal{kExitUsage, shown + " is given more than once (" + given + "); it takes one value"};
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- jobs

// One line of a jobs file: its words read exactly as a command line's, with
// what only the command line may do refused.
std::variant<Request, Refusal> read_job(const std::vector<std::string>& words)
{
    QStringList args{QStringLiteral("virelle-render")};
    for (const std::string& word : words)
        args << cli::argument_text(word.c_str());
    QCommandLineParser parser;
    add_options(parser);
    if (!parser.parse(args))
        return parse_failure(parser);
    for (const char* option : {"jobs", "parallel", "help", "version"})
        if (parser.isSet(QString::fromLatin1(option)))
            return Refusal{kExitUsage, std::string("--") + option + " cannot be given in a job"};
    if (auto refusal = repeated_option(parser))
        return *refusal;
    auto request = read_request(parser);
    if (const auto* r = std::get_if<Request>(&request); r && r->output == kStandardOutput)
        return Refusal{kExitUsage, "-o -: a job writes to a file (on standard output the jobs' bytes would mix)"};
    return request;
}

// Many figures in one run: every line of the jobs file read, checked, drawn
// and written on its own, a bad one reported with its line number while the
// others go on. 2 when any job was refused (or the file could not be read),
// else 1 when any file could not be written. With more than one worker
// (--parallel) the jobs run in processes of their own, the lines still read
// here and the messages printed in their order.
int run_jobs(const QCommandLineParser& parser, char* program)
{
    const QStringList given = parser.optionNames();
    if (!parser.positionalArguments().isEmpty() || std::any_of(given.begin(), given.end(), [](const QString& name) {
            return name != QLatin1String("jobs") && name != QLatin1String("parallel");
        }))
        return refuse({kExitUsage,
                       "--jobs goes alone (or with --parallel): the system and the options of each job are on its "
                       "line"});
    int workers = cli::default_parallel_jobs();
    if (parser.isSet(QStringLiteral("parallel"))) {
        const auto n = bounded_int(argument_bytes(parser.value(QStringLiteral("parallel"))), 1, cli::kMaxParallelJobs);
        if (!n)
            return refuse(
                {kExitUsage, "--parallel needs a whole number from 1 to " + std::to_string(cli::kMaxParallelJobs)});
        workers = *n;
    }
    const std::string source = argument_bytes(parser.value(QStringLiteral("jobs")));
    if (source.empty())
        return refuse({kExitUsage, "--jobs needs a file, or - for standard input"});
    const bool from_stdin = source == kStandardInput;
    const std::string name = from_stdin ? "standard input" : source;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(nullptr, std::fclose);
    if (!from_stdin) {
        file.reset(std::fopen(source.c_str(), "rbe"));
        // A folder opens, and fails only at the first read.
        struct stat st { };
        if (file && fstat(fileno(file.get()), &st) == 0 && S_ISDIR(st.st_mode)) {
            file.reset();
            errno = EISDIR;
        }
        if (!file)
            return refuse({kExitUsage, "cannot read the jobs file " + in_quotes(source) + ": " + std::strerror(errno)});
    }
    std::FILE* in = from_stdin ? stdin : file.get();

    FigureWriter writer(program);
    int status = kExitOk;
    const auto report = [&](std::size_t number, const Refusal& refusal) {
        // Escaped as every message: the file's name and its words are echoed.
        std::cerr << "virelle-render: " << printable(name + ":" + std::to_string(number) + ": " + refusal.message)
                  << '\n';
        status = std::max(status, refusal.status); // 2 over 1
    };
    const auto run_job = [&](const std::vector<std::string>& job) -> std::optional<Refusal> {
        const auto request = read_job(job);
        if (const auto* refusal = std::get_if<Refusal>(&request))
            return *refusal;
        return writer.write(std::get<Request>(request));
    };
    std::optional<cli::ParallelJobs> parallel;
    if (workers > 1)
        parallel.emplace(
            in, workers, kExitWriteFailed,
            [&](const std::vector<std::string>& job) {
                const auto failure = run_job(job);
                return failure ? cli::JobOutcome{failure->status, failure->message} : cli::JobOutcome{};
            },
            [&](std::size_t number, const cli::JobOutcome& outcome) {
                report(number, {outcome.status, outcome.message});
            });
    // A line refused as it is read waits for the jobs of the lines before it.
    const auto refuse_line = [&](std::size_t number, const Refusal& refusal) {
        if (parallel)
            parallel->refused(number, {refusal.status, refusal.message});
        else
            report(number, refusal);
    };
    std::string line;
    for (std::size_t number = 1;; ++number) {
        if (parallel)
            parallel->wait_for_input();
        const cli::LineRead read = cli::read_job_line(in, line);
        if (read == cli::LineRead::End)
            break;
        if (read == cli::LineRead::Failed) {
            refuse_line(number, {kExitUsage, std::string("cannot read the jobs file: ") + std::strerror(errno)});
            break;
        }
        if (read == cli::LineRead::NotText) {
            refuse_line(number, {kExitUsage, "a NUL byte: not a text file; nothing more of it is read"});
            break;
        }
        if (read == cli::LineRead::TooLong) {
            refuse_line(number,
                        {kExitUsage, "the line is longer than " + std::to_string(cli::kMaxJobLine / 1024) + " KiB"});
            continue;
        }
        // A byte-order mark that an editor put before the first line is not
        // part of its first word.
        if (number == 1 && line.starts_with("\xEF\xBB\xBF"))
            line.erase(0, 3);
        const auto words = cli::split_words(line);
        if (const auto* error = std::get_if<std::string>(&words)) {
            refuse_line(number, {kExitUsage, *error});
            continue;
        }
        const auto& job = std::get<std::vector<std::string>>(words);
        if (job.empty())
            continue; // blank or a comment
        if (parallel)
            parallel->run(number, job);
        else if (const auto failure = run_job(job))
            report(number, *failure);
    }
    if (parallel)
        parallel->finish();
    return status;
}

// Once the files are written and the messages out, nothing is left to do:
// taking down the application, its fonts and its caches only adds to the
// wait, so the process ends at once.
[[noreturn]] void leave(int status)
{
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(status);
}

// A closed standard output or error would be taken by the next file opened,
// and a picture or a message would go into it: each is led to /dev/null
// instead, and a closed standard output is remembered to be refused.
void hold_standard_streams()
{
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int null_fd = open("/dev/null", O_WRONLY);
        if (null_fd >= 0 && null_fd != fd) {
            dup2(null_fd, fd);
            close(null_fd);
        }
        if (fd == STDOUT_FILENO)
            g_standard_output_closed = true;
    }
}

} // namespace

int main(int argc, char** argv)
{
    hold_standard_streams();
    exporting::guard_writes_against_signals();
    virelle::memory::start_heap_on_huge_page();
    QCommandLineParser parser;
    add_options(parser);
    const bool parsed = parser.parse(cli::argument_texts(argc, argv));
    if (parser.isSet(QStringLiteral("help"))) {
        std::cout << help_text();
        return kExitOk;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::cout << "virelle-render " << kVersion << '\n';
        return kExitOk;
    }
    if (!parsed)
        return refuse(parse_failure(parser));
    if (auto refusal = repeated_option(parser))
        return refuse(*refusal);
    if (parser.isSet(QStringLiteral("jobs")))
        leave(run_jobs(parser, argv[0]));
    if (parser.isSet(QStringLiteral("parallel")))
        return refuse({kExitUsage, "--parallel goes with --jobs (it runs the jobs of a jobs file at once)"});

    const auto request = read_request(parser);
    if (const auto* refusal = std::get_if<Refusal>(&request))
        return refuse(*refusal);
    FigureWriter writer(argv[0]);
    if (const auto failure = writer.write(std::get<Request>(request)))
        leave(refuse(*failure));
    leave(kExitOk);
}
