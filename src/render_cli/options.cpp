/*
 * Holds the command line's options as one constant table and turns its rows into what the parser
 * and the help text need. add_options hands each row to a QCommandLineParser, and does so both for
 * the program's own command line and for the fresh parser that read_job makes for each job, so the
 * two accept the same words. Reading values and refusing combinations happen elsewhere, after
 * parsing. Texts that depend on the file formats or on the systems are put together from their own
 * tables instead of being typed here. The table is filled once at start-up and not changed
 * afterwards; the functions only read it.
 */
#include "render_cli/options.h"

#include <algorithm>

#include <QCommandLineParser>

#include "export/file_formats.h"

namespace virelle::cli {

namespace {

// The formats' lists come from their table (export/file_formats.h).
const OptionRow kOptions[] = {
    {.names = "o,output",
     .value = "FILE",
     .help = "the file to write; - writes it to standard output",
     .synopsis = Synopsis::Request,
     .needed = true},
    {.names = "set",
     .value = "NAME=VALUE",
     .help = "a setting of the system by its own name (see below); may be repeated, and a setting given more than "
             "once takes its last value (the earlier ones are not read)",
     .repeatable = true,
     .synopsis = Synopsis::Request},
    {.names = "format",
     .value = "FORMAT",
     .help = exporting::listed_names(exporting::Formats::All) +
         ": needed with -o -, and with a file name it must agree with the extension",
     .synopsis = Synopsis::Request},
    {.names = "size",
     .value = "WIDTHxHEIGHT",
     .help = "the canvas in pixels at 100 pixels per inch, each 50 to 4000 (default 630x630, the diagram window's)",
     .synopsis = Synopsis::Request},
    {.names = "width",
     .value = "LENGTH",
     .help = "the width of the finished figure, as cropped, with its unit: 89mm, 8.5cm, 3.5in or 252pt (12.7 mm "
             "to 1016 mm); the height follows the figure. Texts and lines keep their sizes in points, so a "
             "narrower figure has relatively larger text. Raster files get that width in pixels at --dpi, PDF "
             "and SVG that page width. Not with --size",
     .synopsis = Synopsis::Request},
    {.names = "height",
     .value = "LENGTH",
     .help = "the height of the finished figure, as --width; with --width both are met, the figure centred",
     .synopsis = Synopsis::Request},
    {.names = "dpi",
     .value = "N",
     .help = "dots per inch of raster files, 10 to 1200 (default 400)",
     .synopsis = Synopsis::Request},
    {.names = "text-as-paths",
     .help = exporting::listed_names(exporting::Formats::Vector, "and", ".") +
         ": texts as glyph outlines instead of text (for publishers who ask for outlined fonts)",
     .synopsis = Synopsis::Request},
    {.names = "font",
     .value = "FAMILY",
     .help = "the font family of every text of the figure, as fontconfig finds it (default Arial, or its metric "
             "twin Liberation Sans)",
     .synopsis = Synopsis::Figure},
    {.names = "font-size",
     .value = "PT",
     .help = "the size of the tick labels in points, 4 to 40 (default 10); the other texts keep their proportions "
             "to it (title 14, axis labels 12, wavelength labels 8 at 10)",
     .synopsis = Synopsis::Figure},
    {.names = "font-scale",
     .value = "F",
     .help = "every text size times F, 0.25 to 4 (default 1); with --font-size, on top of it",
     .synopsis = Synopsis::Figure},
    {.names = "title",
     .value = "TEXT",
     .help = "the figure's title instead of the system's own",
     .synopsis = Synopsis::Figure},
    {.names = "no-title",
     .help = "no title: the figure starts at its plot area",
     .synopsis = Synopsis::Figure},
    {.names = "gamut",
     .value = "NAME[,NAME...]",
     .goes_on = SystemOption::Overlays,
     .help = "the gamut triangles of RGB spaces, each with its white point, named in a legend: srgb, display-p3, "
             "dci-p3, rec2020, adobe-rgb, prophoto; may be repeated. They are drawn in CIE 1931 xy, where they are "
             "defined; with --observer 1964 each legend entry says so, as in \"sRGB (CIE 1931 xy)\"",
     .repeatable = true,
     .overlay = true,
     .synopsis = Synopsis::Figure},
    {.names = "white-point",
     .value = "NAME[,NAME...]",
     .goes_on = SystemOption::Overlays,
     .help = "the white points of standard illuminants, each with its name: A, D50, D55, D65, D75, E; may be "
             "repeated",
     .repeatable = true,
     .overlay = true,
     .synopsis = Synopsis::Figure},
    {.names = "planckian",
     .goes_on = SystemOption::Overlays,
     .help = "the Planckian locus from 1000 to 25000 K, with isotemperature lines at 1500, 2000, 2500, 3000, 4000, "
             "5000, 6500 and 10000 K reaching Duv -0.02 to 0.02",
     .overlay = true,
     .synopsis = Synopsis::Figure},
    {.names = "macadam",
     .goes_on = SystemOption::Overlays,
     .help = "the 25 MacAdam (1942) ellipses, drawn ten times enlarged",
     .overlay = true,
     .synopsis = Synopsis::Figure},
    {.names = "points",
     .value = "FILE",
     .goes_on = SystemOption::Overlays,
     .help = "sample points from a CSV file (see below)",
     .overlay = true,
     .synopsis = Synopsis::Figure},
    {.names = "observer",
     .value = "1931|1964",
     .goes_on = SystemOption::Observer,
     .help = "the standard observer, CIE 1931 2\u00b0 (the default) or CIE 1964 10\u00b0, of the spectral locus, the "
             "wavelength marks, the Planckian locus and the white points; the gamut triangles stay in CIE 1931 xy, "
             "and with 1964 their legend entries add \"(CIE 1931 xy)\"",
     .synopsis = Synopsis::Figure},
    {.names = "theme",
     .value = "light|dark",
     .help = "light (the default) or dark, for slides: a near-black background with light texts and lines; the "
             "diagram's colours stay as they are",
     .synopsis = Synopsis::Figure},
    {.names = "out-of-gamut",
     .value = "clip|grey|white",
     .goes_on = SystemOption::OutOfGamut,
     .help = "what a sample outside sRGB shows: its colour clipped channel by channel (clip, the default), the "
             "neutral grey of its luminance (grey) or white",
     .synopsis = Synopsis::Figure},
    {.names = "gamut-boundary",
     .goes_on = SystemOption::GamutBoundary,
     .help = "the boundary of the sRGB gamut on the plane, as a thin line",
     .synopsis = Synopsis::Figure},
    {.names = "jobs",
     .value = "FILE",
     .help = "many figures in one run: one job a line of FILE, or of standard input with --jobs -, in the words of "
             "this command line without the program's name (see below); nothing else goes with --jobs but --parallel",
     .synopsis = Synopsis::Jobs,
     .needed = true,
     .synopsis_value = "FILE|-"},
    {.names = "parallel",
     .value = "N",
     .help = "with --jobs: how many jobs run at once, each in a process of its own, 1 to 64 (default: one for each "
             "processor); 1 runs them one after the other in this process",
     .synopsis = Synopsis::Jobs},
    {.names = "force",
     .help = "replace an existing file even when it is read-only (without it such a file is refused and left as it "
             "is)",
     .synopsis = Synopsis::Request},
    {.names = "h,help", .help = "this text"},
    {.names = "version", .help = "the program's version"},
};

} // namespace

// The span views the static table, so it stays valid until the program ends and copies no row. The
// rows hold std::string texts built at start-up, so a static initialiser in another source file
// must not call this: the table might not be filled yet.
std::span<const OptionRow> option_table()
{
    return kOptions;
}

// Walks the comma-separated list once, choosing the dashes by the length of each name. With ", "
// as separator, "o,output" becomes "-o, --output", while "set" becomes just "--set" with no
// separator.
std::string shown_names(const OptionRow& row, std::string_view separator)
{
    std::string out;
    const std::string_view names(row.names);
    // For "o,output" (8 bytes) start goes 0, 2, 9, and 9 ends the loop. The bound also keeps
    // substr from throwing, as it does for a start past the end.
    for (std::size_t start = 0; start <= names.size();) {
        // After the last comma find gives npos, which min turns into the length. Without that, end
        // + 1 would wrap round to 0 and the loop would begin again without end.
        const std::size_t end = std::min(names.find(',', start), names.size());
        const std::string_view name = names.substr(start, end - start);
        // An empty out marks the first name, which gets no separator; this works because each
        // round adds at least a dash.
        out.append(out.empty() ? "" : separator).append(name.size() == 1 ? "-" : "--").append(name);
        start = end + 1;
    }
    return out;
}

// The systems are asked of systems_taking at each call, so the text follows what it answers and no
// row has to name them. A row without goes_on gives its help unchanged.
std::string option_help(const OptionRow& row)
{
    return row.goes_on ? systems_taking(*row.goes_on) + ": " + row.help : row.help;
}

// Needed before parse(), which knows only the options added by then. Rows such as jobs and help
// are added for a job's parser too, which is how read_job can recognise them and refuse them by
// name.
void add_options(QCommandLineParser& parser)
{
    // Letters after a single dash are short options, and one that takes a value takes the rest of
    // the word: -ofig.pdf means -o with fig.pdf. A long name therefore needs both dashes, since
    // -output would be read as -o with the value "utput".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    // Splitting at the comma makes "h,help" two names of one option, so isSet("help") also answers
    // for -h. An empty value name is what tells Qt that an option is a flag. Names and value names
    // go through Latin-1 and must stay ASCII, while the help is decoded as UTF-8, which the degree
    // signs of --observer need. A name may stand in one row only: addOption turns down an option
    // whose name is already taken.
    for (const OptionRow& row : kOptions)
        parser.addOption(QCommandLineOption(QString::fromLatin1(row.names).split(','),
                                            QString::fromStdString(option_help(row)),
                                            row.value ? QString::fromLatin1(row.value) : QString()));
}

} // namespace virelle::cli
