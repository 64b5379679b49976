/*
 * Turns a command line held by QCommandLineParser into a Request, or into the Refusal that tells
 * why it is turned down. read_request fills one Request step by step: a reader writes its own
 * fields and returns nothing when all is well, and the first refusal ends the reading. The order
 * matters: the settings and figure options depend on the system, the picture check on format, size
 * and dpi, and the points file on the stored settings. parse_failure and repeated_option examine
 * the parser separately, and refuse prints a refusal and hands back its status.
 */
#include "render_cli/request.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <vector>

#include <QCommandLineParser>

#include "colour/ascii.h"
#include "colour/illuminants.h"
#include "colour/rgb_gamuts.h"
#include "diagrams/builders.h"
#include "diagrams/gamut_boundary.h"
#include "diagrams/overlays.h"
#include "diagrams/points_file.h"
#include "diagrams/system_registry.h"
#include "export/picture_limits.h"
#include "render_cli/arguments.h"
#include "render_cli/options.h"
#include "settings/field_reading.h"
#include "settings/parameters.h"
#include "settings/printable_text.h"
#include "settings/range_rules.h"

namespace virelle::cli {

using exporting::FileFormat;

namespace {

// The name the parser knows an option by.
QString long_name(const OptionRow& row)
{
    // The last of the comma-separated names is taken: a row "o,output" gives "output", and a row
    // without a comma gives its whole text.
    return QString::fromLatin1(row.names).split(',').back();
}

// Settles where the picture goes and in which format. The format comes from --format, from the
// extension of the path, or from both when they agree.
std::optional<Refusal> read_output(const QCommandLineParser& parser, Request& request)
{
    request.output = argument_bytes(parser.value(QStringLiteral("output")));
    // An option that is not given and has no default reads as an empty string, so a missing -o and
    // an empty one are refused alike.
    if (request.output.empty())
        return Refusal{kExitUsage, "no output file given (-o FILE, or -o - for standard output)"};
    // Stays empty when --format is not given, which the tests below tell apart from a format that
    // was named. A wrong name is refused here even when the extension alone would have settled the
    // format.
    std::optional<FileFormat> named;
    if (parser.isSet(QStringLiteral("format"))) {
        const std::string name = argument_bytes(parser.value(QStringLiteral("format")));
        named = exporting::format_named(name);
        if (!named)
            return Refusal{kExitUsage,
                           "--format " + in_quotes(name) + ": use " + exporting::listed_names(exporting::Formats::All)};
    }
    // Standard output has no extension to go by, so the format must be named. This case has to
    // return before the extension is looked up.
    if (request.output == kStandardOutput) {
        if (!named)
            return Refusal{kExitUsage, "-o - needs --format " + exporting::listed_names(exporting::Formats::All)};
        request.format = *named;
        return std::nullopt;
    }
    const auto by_extension = exporting::format_for_path(request.output);
    if (!by_extension)
        return Refusal{kExitUsage, in_quotes(request.output) + ": " + exporting::unknown_file_type()};
    // The formats are compared, not their spellings, so any accepted name of the extension's
    // format agrees with it.
    if (named && *named != *by_extension)
        return Refusal{kExitUsage,
                       "--format " + argument_bytes(parser.value(QStringLiteral("format"))) +
                           " does not agree with the extension of " + in_quotes(request.output)};
    request.format = *by_extension;
    return std::nullopt;
}

// A length with its unit ("89mm", "8.5cm", "3.5in", "252pt"; a space
// between may be given) in inches, within 0.5 to 40 inches, the canvas
// sizes --size allows.
std::optional<double> length_in_inches(std::string_view text)
{
    struct Unit {
        std::string_view name;
        double per_inch;
    };
    // Units to the inch, so a length is divided by them: 89mm is 89 / 25.4, about 3.5 inches, and
    // 252pt is 252 / 72 = 3.5. No name here is the ending of another, so the order of the rows
    // does not matter.
    constexpr Unit kUnits[] = {{"mm", 25.4}, {"cm", 2.54}, {"in", 1.0}, {"pt", 72.0}};
    for (const Unit& unit : kUnits) {
        // The text must be longer than the unit, so that something is left to read as the number:
        // "mm" alone matches no row and ends at the last return.
        if (text.size() <= unit.name.size() || !equal_ignoring_case(text.substr(text.size() - unit.name.size()),
                                                                     unit.name))
            continue;
        std::string_view number = text.substr(0, text.size() - unit.name.size());
        // Drops the spaces between number and unit, so "89 mm" reads as "89mm" does. Spaces before
        // the number are left to the field reader.
        while (!number.empty() && number.back() == ' ')
            number.remove_suffix(1);
        const auto r = read_real_field("", number);
        // A NaN must be stopped here: both comparisons of the range test below are false for it,
        // so it would pass as a length.
        if (!r.ok || !std::isfinite(r.value))
            return std::nullopt;
        const double inches = r.value / unit.per_inch;
        // The same limits as the 12.7 mm to 1016 mm of the message in read_size_and_dpi, and as 50
        // to 4000 pixels at 100 to the inch. A change to one of them must be made to the others.
        if (inches < 0.5 || inches > 40)
            return std::nullopt;
        return inches;
    }
    return std::nullopt;
}

// --font, --font-size, --font-scale, --title, --no-title.
std::optional<Refusal> read_type(const QCommandLineParser& parser, Request& request)
{
    if (parser.isSet(QStringLiteral("font"))) {
        const std::string family = argument_bytes(parser.value(QStringLiteral("font")));
        // A name that printable() would alter is refused rather than altered, so the family stored
        // is exactly the one given.
        if (family.empty() || printable(family) != family)
            return Refusal{kExitUsage, "--font " + in_quotes(family) + ": give a font family's name"};
        request.type.family = family;
    }
    // Reads the value of a named option as a number from lo to hi, both included. The name serves
    // for the lookup and for the message, so it is written without its dashes.
    const auto real_within = [&](const char* name, double lo, double hi) -> std::variant<double, Refusal> {
        const std::string v = argument_bytes(parser.value(QString::fromLatin1(name)));
        const auto r = read_real_field("", v);
        // Written as "not within" rather than "below or above" so that a NaN, for which every
        // comparison is false, is refused too.
        if (!r.ok || !(r.value >= lo && r.value <= hi)) {
            char range[64];
            std::snprintf(range, sizeof range, "a number from %g to %g", lo, hi);
            return Refusal{kExitUsage, "--" + std::string(name) + " " + in_quotes(v) + ": give " + range};
        }
        return r.value;
    };
    if (parser.isSet(QStringLiteral("font-size"))) {
        const auto v = real_within("font-size", 4, 40);
        if (const auto* refusal = std::get_if<Refusal>(&v))
            return *refusal;
        // The size is that of the tick labels in points, kept as a ratio: a value equal to
        // kTickLabelPt gives a scale of 1, and twice that gives 2.
        request.type.scale = std::get<double>(v) / kTickLabelPt;
    }
    if (parser.isSet(QStringLiteral("font-scale"))) {
        const auto v = real_within("font-scale", 0.25, 4);
        if (const auto* refusal = std::get_if<Refusal>(&v))
            return *refusal;
        // Multiplies what is there, so the two options combine: a font size that gives 1.5 with a
        // font scale of 2 makes 3. It must follow the font size, whose assignment would wipe it
        // out.
        request.type.scale *= std::get<double>(v);
    }
    const bool titled = parser.isSet(QStringLiteral("title"));
    if (titled && parser.isSet(QStringLiteral("no-title")))
        return Refusal{kExitUsage, "--title and --no-title: give one or the other"};
    if (titled) {
        const std::string title = argument_bytes(parser.value(QStringLiteral("title")));
        if (printable(title) != title)
            return Refusal{kExitUsage, "--title " + in_quotes(title) +
                                           ": a title of printable characters on one line"};
        request.type.title = title;
    }
    // Stored as an empty title. With neither title option given, the field is not touched and
    // keeps what Request starts with.
    if (parser.isSet(QStringLiteral("no-title")))
        request.type.title = std::string();
    return std::nullopt;
}

// Reads the canvas in pixels, the finished width and height in inches, and the dpi. Fields whose
// options are not given keep their starting values, and a finished width may be given without a
// height, or the reverse.
std::optional<Refusal> read_size_and_dpi(const QCommandLineParser& parser, Request& request)
{
    if (parser.isSet(QStringLiteral("size"))) {
        const std::string v = argument_bytes(parser.value(QStringLiteral("size")));
        // Splits at the first lower-case x: "1200x800" gives 1200 and 800. A second x stays in the
        // height's text.
        const auto x = v.find('x');
        // Both stay empty when there is no x, so the one test below catches a missing x, a bad
        // number and a side out of range. Neither side is stored unless both are good.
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
    for (const char* side : {"width", "height"}) {
        const QString name = QString::fromLatin1(side);
        if (!parser.isSet(name))
            continue;
        if (parser.isSet(QStringLiteral("size")))
            return Refusal{kExitUsage, "--size sets the canvas, --" + std::string(side) +
                                           " the finished figure: give one or the other"};
        const std::string v = argument_bytes(parser.value(name));
        const auto inches = length_in_inches(v);
        if (!inches)
            return Refusal{kExitUsage, "--" + std::string(side) + " " + in_quotes(v) +
                                           ": give a length with its unit, as 89mm, 8.5cm, 3.5in or 252pt, "
                                           "from 12.7 mm to 1016 mm"};
        (std::string_view(side) == "width" ? request.finished.width_in : request.finished.height_in) = *inches;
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
    // Any name but WL is taken for GL here, and in set_switch too. The callers must pass only
    // these two names.
    const bool shown = name == "WL" ? request.system->wavelength_toggle : request.system->grid_toggle;
    if (!shown)
        return Refusal{kExitUsage, name + " is not a setting of " + std::string(request.system->radio_text)};
    return std::nullopt;
}

// Stores one switch, on or off in any letter case. The name has already passed check_switch_name,
// so only the text can be refused here.
std::optional<Refusal> set_switch(Request& request, const std::string& name, const std::string& text)
{
    const bool on = equal_ignoring_case(text, "on");
    if (!on && !equal_ignoring_case(text, "off"))
        return Refusal{kExitUsage, name + ": " + in_quotes(text) + " is not on or off"};
    if (name == "WL")
        request.settings.WL = on ? WL_On : WL_Off;
    else
        request.settings.GL = on ? GL_On : GL_Off;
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
    // Names are checked while this list is built and values only afterwards. So a wrong name is
    // refused even if a later --set would have replaced it, and ahead of any bad value.
    std::vector<std::pair<std::string, std::string>> last_values; // name, text; in the order given
    for (const QString& assignment : assignments) {
        const std::string a = argument_bytes(assignment);
        // Only the first equals sign splits: "name=1=2" gives the text "1=2", which is left for
        // the reading of the value to judge.
        const auto eq = a.find('=');
        if (eq == std::string::npos)
            return Refusal{kExitUsage, "--set needs NAME=VALUE, got " + in_quotes(a)};
        std::string name = a.substr(0, eq), text = a.substr(eq + 1);
        // The two switches are not looked up among the parameter fields. They have their own check
        // here and their own way of being stored in the second loop.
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
        // Removing the earlier entry before adding the new one moves the name to the end: x=1,
        // y=2, x=3 leaves y=2, then x=3. It must also come before the next line, which moves the
        // name away.
        std::erase_if(last_values, [&](const auto& given) { return given.first == name; });
        last_values.emplace_back(std::move(name), std::move(text));
    }
    for (const auto& [name, text] : last_values) {
        if (name == "WL" || name == "GL") {
            if (auto refusal = set_switch(request, name, text))
                return refusal;
            continue;
        }
        // The pointer cannot be null: the first loop has refused each name that find_parameter
        // does not know.
        const ParameterField& field = *find_parameter(name);
        const StoreOutcome stored = store_field(request.settings, field, text);
        if (!stored.ok)
            return Refusal{kExitUsage, stored.error + " (accepted: " + accepted_range(field) + ")"};
    }
    // Tested only once all values are stored, because the rule looks at the settings together:
    // tested after each one, it could judge a mix of new values and values about to be replaced.
    if (const auto breach = find_range_breach(*request.system, request.settings)) {
        // The message quotes the value as the settings hold it, read through the member pointer
        // f.last, and not the text of a --set.
        const ParameterField& f = *breach->field;
        return Refusal{kExitUsage,
                       std::string(f.name) + ": " + in_quotes(request.settings.*f.last) +
                           " is out of range (accepted: " + accepted_range(f) + ")"};
    }
    // Set last, when nothing can be refused any more. The outfile is the system's own output name;
    // the path given with -o stays in request.output.
    request.settings.System_No = request.system->code;
    request.settings.outfile = std::string(request.system->output_name);
    return std::nullopt;
}

// A raster picture is painted whole in memory before it is encoded: refused
// before any work when it, with its encoder, would take unreasonable memory
// (the window's Save keeps the same rule).
std::optional<Refusal> check_picture_size(const Request& request)
{
    // The canvas counts 100 pixels to the inch: 1200x800 is 12 by 8 inches, which at 300 dpi makes
    // 3600 by 2400 pixels.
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
    // The option may be given several times and each value may hold several names. All of them are
    // gathered into the one list, in the order given.
    for (const QString& value : parser.values(QString::fromLatin1(option))) {
        for (const QString& part : value.split(u',')) {
            const std::string name = argument_bytes(part.trimmed());
            // Splitting keeps empty parts, so a doubled comma, a comma at either end and an empty
            // value all arrive here and are refused.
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
            // Compares the table's spelling, not the given one, so a name repeated in another
            // letter case is still found. The first place in the order is kept.
            if (std::find(names.begin(), names.end(), canonical) == names.end())
                names.push_back(canonical);
        }
    }
    return std::nullopt;
}

// Joins the names of a table's rows with commas, in table order, for the list of known names in a
// refusal. The rows need only have a name.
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
    // The first overlay option in the order of the option table, not of the command line. It
    // serves to tell whether there is any overlay to read, and to name one option if the system
    // takes none.
    const OptionRow* given = nullptr;
    for (const OptionRow& row : option_table())
        if (!given && row.overlay && parser.isSet(long_name(row)))
            given = &row;
    if (!given)
        return std::nullopt;
    const SystemEntry& system = registered_system(*request.system);
    if (!takes(system, SystemOption::Overlays))
        return Refusal{kExitUsage, shown_names(*given, "/") + ": " + std::string(request.system->radio_text) +
                                       " is not a chromaticity diagram (overlays go on " +
                                       systems_taking(SystemOption::Overlays) + ")"};
    // A reference into the request: what is read below lands there directly, even if a later
    // overlay option is then refused. read_request drops the whole request in that case.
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
        // Depends on the settings, so resolve_settings must have run. A system without a luminance
        // gives 0 to the reader of the points.
        const double Y = figure_luminance(system, request.settings).value_or(0.0);
        PointsFileResult read = read_points_file(path, Y);
        if (read.error)
            return Refusal{kExitUsage,
                           read.error->line == 0 ? "--points: " + read.error->message
                                                 : "--points " + in_quotes(path) + ": " + read.error->message};
        // The points are moved into a constant set held by a shared pointer, so copies of the
        // request share one set instead of copying the points.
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
        // The system is tested before the value, so a wrong value on a system without an observer
        // is refused for the system. The out-of-gamut option below keeps the same order.
        if (!takes(registered_system(*request.system), SystemOption::Observer))
            return Refusal{kExitUsage, "--observer: " + std::string(request.system->radio_text) +
                                           " is not a chromaticity diagram (the observer applies to " +
                                           systems_taking(SystemOption::Observer) + ")"};
        if (v == "1931")
            request.figure_options.observer = Observer::CIE1931_2;
        else if (v == "1964")
            request.figure_options.observer = Observer::CIE1964_10;
        else
            return Refusal{kExitUsage, "--observer " + in_quotes(v) + ": use 1931 (2\u00b0) or 1964 (10\u00b0)"};
    }
    if (parser.isSet(QStringLiteral("theme"))) {
        const std::string v = argument_bytes(parser.value(QStringLiteral("theme")));
        // No test of the system here, unlike the other figure options. Without --theme the field
        // keeps its starting value.
        if (equal_ignoring_case(v, "light"))
            request.figure_options.theme = Theme::Light;
        else if (equal_ignoring_case(v, "dark"))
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
        if (!takes(registered_system(*request.system), SystemOption::OutOfGamut))
            return Refusal{kExitUsage, "--out-of-gamut: " + system_name + " has no colours outside sRGB (it goes on " +
                                           systems_taking(SystemOption::OutOfGamut) + ")"};
        if (equal_ignoring_case(v, "clip"))
            request.figure_options.out_of_gamut = OutOfGamut::Clip;
        else if (equal_ignoring_case(v, "grey"))
            request.figure_options.out_of_gamut = OutOfGamut::Grey;
        else if (equal_ignoring_case(v, "white"))
            request.figure_options.out_of_gamut = OutOfGamut::White;
        else
            return Refusal{kExitUsage, "--out-of-gamut " + in_quotes(v) + ": use clip, grey or white"};
    }
    if (parser.isSet(QStringLiteral("gamut-boundary"))) {
        if (!takes(registered_system(*request.system), SystemOption::GamutBoundary))
            return Refusal{kExitUsage, "--gamut-boundary: " + system_name +
                                           " is not a plane of constant lightness (the boundary goes on " +
                                           systems_taking(SystemOption::GamutBoundary) + ")"};
        request.figure_options.gamut_boundary = true;
    }
    return std::nullopt;
}

} // namespace

// Expects a parser that has already parsed. A value given twice is not noticed here, since
// QCommandLineParser::value returns the last one; repeated_option is the check for that.
std::variant<Request, Refusal> read_request(const QCommandLineParser& parser)
{
    Request request;
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        return Refusal{kExitUsage, "no system given"};
    // Lists every word, so that a system name split at its spaces by the shell can be recognised
    // in the message.
    if (positional.size() > 1) {
        std::string named;
        for (const QString& word : positional)
            named += (named.empty() ? "" : ", ") + in_quotes(argument_bytes(word));
        return Refusal{kExitUsage, "more than one system given: " + named};
    }
    const std::string system_name = argument_bytes(positional.front());
    request.system = find_system(std::string_view(system_name));
    // The readers of settings and figure options use this pointer without testing it, so none of
    // them may run before this line.
    if (!request.system)
        return Refusal{kExitUsage, "unknown system " + in_quotes(system_name)};

    if (auto refusal = read_output(parser, request))
        return *refusal;
    if (auto refusal = read_size_and_dpi(parser, request))
        return *refusal;
    if (auto refusal = read_type(parser, request))
        return *refusal;
    request.text_as_paths = parser.isSet(QStringLiteral("text-as-paths"));
    request.force = parser.isSet(QStringLiteral("force"));
    // Needs the format from read_output and the canvas and dpi from read_size_and_dpi. It comes
    // before the settings and the points file, so a picture too large is refused without reading
    // any file.
    if (auto refusal = check_picture_size(request))
        return *refusal;
    if (auto refusal = resolve_settings(parser.values(QStringLiteral("set")), request))
        return *refusal;
    // Must follow resolve_settings: the luminance passed to the points file is taken from the
    // stored settings.
    if (auto refusal = read_figure_options(parser, request))
        return *refusal;
    if (auto refusal = read_observer_and_theme(parser, request))
        return *refusal;
    if (auto refusal = read_gamut_options(parser, request))
        return *refusal;
    return request;
}

// A whole number within [lo, hi] read with the integer field grammar.
std::optional<int> bounded_int(std::string_view text, int lo, int hi)
{
    const auto r = read_integer_field("", text);
    // The range is tested before the cast, so a number too large for an int is refused and not cut
    // down to one that might fit.
    if (!r.ok || r.value < lo || r.value > hi)
        return std::nullopt;
    return static_cast<int>(r.value);
}

// Returns the status so that the caller can report and pass it on in one expression.
int refuse(const Refusal& refusal)
{
    // Messages echo what was given (names, values, paths): escaped, so that
    // no byte of it can act on the terminal or break the line.
    std::cerr << "virelle-render: " << printable(refusal.message) << '\n';
    // The hint follows only a usage error, since the help text would not explain another kind of
    // failure.
    if (refusal.status == kExitUsage)
        std::cerr << "(try --help)\n";
    return refusal.status;
}

// The parser's own complaints (an unknown option, a missing value) in the
// words of the other refusals.
Refusal parse_failure(const QCommandLineParser& parser)
{
    // Meant for after parse() has returned false; errorText() has nothing to say otherwise. Only
    // the first unknown option is named, even if there are several.
    if (!parser.unknownOptionNames().isEmpty()) {
        const QString name = parser.unknownOptionNames().front();
        // Qt gives the names without their dashes, so they are put back by length: "q" becomes
        // "-q" and "sise" becomes "--sise".
        return {kExitUsage, "unknown option " + in_quotes((name.size() == 1 ? "-" : "--") + argument_bytes(name))};
    }
    return {kExitUsage, parser.errorText().toStdString()};
}

// An option that takes one value, given more than once: refused rather than
// one of the values silently taken.
std::optional<Refusal> repeated_option(const QCommandLineParser& parser)
{
    for (const OptionRow& row : option_table()) {
        // Options without a value may be repeated, as a second one changes nothing, and repeatable
        // rows are meant to be.
        if (!row.value || row.repeatable)
            continue;
        const QStringList values = parser.values(long_name(row));
        // values() lists every value given, so two entries mean the option came twice. The same
        // value given twice is refused as well.
        if (values.size() < 2)
            continue;
        std::string given;
        for (const QString& v : values)
            given += (given.empty() ? "" : ", ") + in_quotes(argument_bytes(v));
        return Refusal{kExitUsage,
                       shown_names(row, "/") + " is given more than once (" + given + "); it takes one value"};
    }
    return std::nullopt;
}

} // namespace virelle::cli
