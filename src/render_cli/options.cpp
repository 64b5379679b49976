#include "render_cli/options.h"

#include <QCommandLineParser>

#include "export/file_formats.h"

namespace virelle::cli {

namespace {

// The formats' lists come from their table (export/file_formats.h).
const OptionSpec kOptions[] = {
    {"o,output", "FILE", "the file to write; - writes it to standard output", false},
    {"set", "NAME=VALUE",
     "a setting of the system by its own name (see below); may be repeated, and a setting given more than once "
     "takes its last value (the earlier ones are not read)",
     true},
    {"format", "FORMAT",
     exporting::listed_names(exporting::Formats::All) +
         ": needed with -o -, and with a file name it must agree with the extension",
     false},
    {"size", "WIDTHxHEIGHT",
     "the canvas in pixels at 100 pixels per inch, each 50 to 4000 (default 630x630, the "
     "diagram window's)",
     false},
    {"dpi", "N", "dots per inch of raster files, 10 to 1200 (default 400)", false},
    {"text-as-paths", nullptr,
     exporting::listed_names(exporting::Formats::Vector, "and", ".") +
         ": texts as glyph outlines instead of text (for publishers who ask for outlined fonts)",
     false},
    {"gamut", "NAME[,NAME...]",
     "Yxy and u'v': the gamut triangles of RGB spaces, each with its white point, named in a legend: srgb, "
     "display-p3, dci-p3, rec2020, adobe-rgb, prophoto; may be repeated. They are drawn in CIE 1931 xy, where "
     "they are defined; with --observer 1964 each legend entry says so, as in \"sRGB (CIE 1931 xy)\"",
     true},
    {"white-point", "NAME[,NAME...]",
     "Yxy and u'v': the white points of standard illuminants, each with its name: A, D50, D55, D65, D75, E; may be "
     "repeated",
     true},
    {"planckian", nullptr,
     "Yxy and u'v': the Planckian locus from 1000 to 25000 K, with isotemperature lines at 1500, 2000, 2500, 3000, "
     "4000, 5000, 6500 and 10000 K reaching Duv -0.02 to 0.02",
     false},
    {"macadam", nullptr, "Yxy and u'v': the 25 MacAdam (1942) ellipses, drawn ten times enlarged", false},
    {"points", "FILE", "Yxy and u'v': sample points from a CSV file (see below)", false},
    {"observer", "1931|1964",
     "Yxy and u'v': the standard observer, CIE 1931 2\u00b0 (the default) or CIE 1964 10\u00b0, of the spectral "
     "locus, the wavelength marks, the Planckian locus and the white points; the gamut triangles stay in CIE 1931 "
     "xy, and with 1964 their legend entries add \"(CIE 1931 xy)\"",
     false},
    {"theme", "light|dark",
     "light (the default) or dark, for slides: a near-black background with light texts and lines; the diagram's "
     "colours stay as they are",
     false},
    {"out-of-gamut", "clip|grey|white",
     "Yxy, u'v', L*u*v* and L*a*b*: what a sample outside sRGB shows: its colour clipped channel by channel (clip, "
     "the default), the neutral grey of its luminance (grey) or white",
     false},
    {"gamut-boundary", nullptr, "L*u*v* and L*a*b*: the boundary of the sRGB gamut on the plane, as a thin line",
     false},
    {"jobs", "FILE",
     "many figures in one run: one job a line of FILE, or of standard input with --jobs -, in the words of this "
     "command line without the program's name (see below); nothing else goes with --jobs but --parallel",
     false},
    {"parallel", "N",
     "with --jobs: how many jobs run at once, each in a process of its own, 1 to 64 (default: one for each "
     "processor); 1 runs them one after the other in this process",
     false},
    {"force", nullptr,
     "replace an existing file even when it is read-only (without it such a file is refused and left as it is)", false},
    {"h,help", nullptr, "this text", false},
    {"version", nullptr, "the program's version", false},
};

} // namespace

std::span<const OptionSpec> option_table()
{
    return kOptions;
}

void add_options(QCommandLineParser& parser)
{
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    for (const OptionSpec& spec : kOptions)
        parser.addOption(QCommandLineOption(QString::fromLatin1(spec.names).split(','),
                                            QString::fromStdString(spec.help),
                                            spec.value ? QString::fromLatin1(spec.value) : QString()));
}

} // namespace virelle::cli
