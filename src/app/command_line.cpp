/*
 * Turns the arguments into an action and builds the texts that answer them; each text that is not
 * empty ends in its own line break. Nothing here prints or exits: the parser returns a
 * CommandLine, whose ignored list is what ignored_note takes. The functions share no state.
 */
#include "app/command_line.h"

#include <cmath>
#include <string_view>

#include "export/file_formats.h"
#include "export/write_figure.h"
#include "settings/printable_text.h"
#include "version.h"

namespace virelle {

// Only whole, case-sensitive matches count, so --help=all or -H lands in the ignored list. With
// argc 0 or 1 the loop never runs and the action stays Run.
CommandLine read_command_line(int argc, const char* const* argv)
{
    CommandLine cl;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (arg == "-h" || arg == "--help") {
            cl.action = CommandLine::Action::Help;
            break;
        }
        if (arg == "--version") {
            cl.action = CommandLine::Action::Version;
            break;
        }
        cl.ignored.emplace_back(arg);
    }
    // For "foo --version --help" the loop stops at --version, and foo, collected before it, is
    // dropped here.
    if (cl.action != CommandLine::Action::Run)
        cl.ignored.clear();
    return cl;
}

// Format titles and dpi come from the export code, so the text follows a change there. Without
// std::lround, std::to_string would print a double with six decimals, 300.000000 for 300.
std::string help_text(const std::string& render_path)
{
    using exporting::Formats;
    // The formats Save offers, from their table.
    std::string out = "usage: virelle [--help | --version]\n"
                      "\n" +
        wrapped("Virelle draws colour-science diagrams: the CIE 1931 xy and CIE 1976 u'v' chromaticity diagrams, "
                "planes of L*u*v* and L*a*b* at a chosen lightness, an HSV colour wheel and a 3-D HSV cylinder. "
                "Choose a system and its values in the parameter window; the diagram window shows the diagram and "
                "saves it as " +
                    exporting::listed_titles(Formats::Raster) + " at " +
                    std::to_string(std::lround(exporting::kSaveDpi)) + " dpi, or as " +
                    exporting::listed_titles(Formats::Vector) + ".",
                0) +
        "\n"
        "\n"
        "Virelle takes no other arguments: any others are ignored, with a note on\n"
        "standard error. At start it writes its licence notice (LICENSE.txt, beside\n"
        "the program) to standard output. The window system is Qt's choice, or the one\n"
        "that QT_QPA_PLATFORM names; when none can start (no X display in DISPLAY, say)\n"
        "the program says so in one line and ends with status 1.\n"
        "\n"
        "  -h, --help  this text\n"
        "  --version   the program's version\n"
        "\n"
        "For measuring a start: VIRELLE_TIMING=1 writes \"virelle-timing: WHAT MS EPOCH\"\n"
        "lines on standard error at the moments of a run; VIRELLE_TIMING=run also\n"
        "presses \"OK ?\" and \"RUN\" itself and quits once the diagram is shown (see\n"
        "docs/speed.md).\n"
        "\n"
        "Figures from the command line, for scripts and batch work: virelle-render\n";
    // The text so far ends in a line break, so the location starts a new line, which the piece
    // added after this choice completes in both cases.
    if (!render_path.empty())
        out.append("(").append(printable(render_path)).append(")");
    else
        out += "(installed beside virelle)";
    out += "; see virelle-render --help.\n";
    return out;
}

std::string version_text()
{
    return std::string("virelle ") + kVersion + "\n";
}

std::string ignored_note(const std::vector<std::string>& ignored)
{
    if (ignored.empty())
        return {};
    std::string note = ignored.size() == 1 ? "virelle: ignoring the argument" : "virelle: ignoring the arguments";
    // Each argument brings its own leading space, so the opening words end without one.
    for (const std::string& arg : ignored)
        note.append(" ").append(in_quotes(arg));
    note += " (virelle takes no arguments but --help and --version)\n";
    return note;
}

} // namespace virelle
