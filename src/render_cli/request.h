#pragma once
// What one figure is asked to do, read from its options: every value read
// and checked, or the reason it is refused.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "diagrams/figure_options.h"
#include "diagrams/typeface.h"
#include "export/file_formats.h"
#include "export/write_figure.h"
#include "settings/diagram_settings.h"
#include "settings/diagram_system.h"

class QCommandLineParser;

namespace virelle::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitWriteFailed = 1;
inline constexpr int kExitUsage = 2;

inline constexpr const char* kStandardOutput = "-";

// What a run is asked to do, every value read and checked.
struct Request {
    const DiagramSystem* system = nullptr;
    DiagramSettings settings;
    std::string output; // a path, or kStandardOutput
    exporting::FileFormat format = exporting::FileFormat::Png;
    int width_px = 630, height_px = 630; // the canvas at 100 pixels per inch
    exporting::FinishedSize finished; // --width, --height: the canvas is then found for them
    double dpi = exporting::kSaveDpi;
    bool text_as_paths = false;
    bool force = false; // replace a read-only file
    FigureOptions figure_options; // overlays of the chromaticity diagrams
    TypeChoice type; // --font, --font-size, --font-scale, --title, --no-title
};

// Why a run does not go ahead, and the exit status that says so.
struct Refusal {
    int status = kExitUsage;
    std::string message;
};

// The request of a parsed command line (or job): its system, output and
// options.
std::variant<Request, Refusal> read_request(const QCommandLineParser& parser);

// The parser's own complaints (an unknown option, a missing value) in the
// words of the other refusals.
Refusal parse_failure(const QCommandLineParser& parser);

// An option that takes one value, given more than once: refused rather than
// one of the values silently taken.
std::optional<Refusal> repeated_option(const QCommandLineParser& parser);

// A whole number within [lo, hi] read with the integer field grammar.
std::optional<int> bounded_int(std::string_view text, int lo, int hi);

// Says why on standard error; the refusal's exit status.
int refuse(const Refusal& refusal);

} // namespace virelle::cli
