#pragma once
// Sample points read from a CSV file, to be marked on the chromaticity
// diagrams: measured colours, a product's white points, a set of stimuli.
//
// The file: UTF-8 text (a leading byte-order mark is skipped), a header line
// naming the columns, then one point per line. Columns are separated by
// commas or by semicolons, whichever the header line uses first (with
// semicolons a number may also be written with a decimal comma). Fields may
// be quoted as in RFC 4180 ("" is a quote inside quotes, and quoted fields
// may hold separators and line breaks); unquoted fields lose their
// surrounding spaces. Lines end in LF, CRLF or CR; empty lines are skipped.
//
// Coordinates come from the first of these column sets the header names in
// full: x, y (CIE 1931 xy) | u', v' (CIE 1976) | X, Y, Z (CIE 1931; only their
// ratios matter). These names are case-sensitive. Optional columns, in any
// letter case: label (text drawn beside the point), colour or color (#rrggbb,
// the marker's fill), marker (o, s, ^, + or x; default o), size (in points,
// default 6). An empty optional field takes its default; a line may end early
// when the fields it leaves out are optional. Other columns are ignored.
//
// A file with any fault is refused whole, with the first fault: its line, its
// column and what is wrong. Faults: no coordinate columns in the header, a
// value that does not read as a finite number, coordinates with no
// chromaticity (X + Y + Z = 0), an unknown marker, a colour not of the form
// #rrggbb, a size that is not a positive number, invalid UTF-8, an unclosed
// quote, more fields than the header has, an empty file, a header with no
// points after it, a file larger than 64 MiB, more than 100,000 points (so
// that memory and drawing time stay bounded). A path that is not a regular
// file (a folder, a named pipe, a device) is refused without being read.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "colour/types.h"

namespace virelle {

enum class PointMarker { Circle, Square, Triangle, Plus, Cross }; // o s ^ + x

inline constexpr double kDefaultPointSize = 6.0; // pt
inline constexpr std::size_t kPointsFileMaxBytes = std::size_t{64} << 20;
inline constexpr std::size_t kPointsFileMaxPoints = 100000;

struct SamplePoint {
    xyChroma xy; // CIE 1931 xy, converted from whichever columns the file has
    std::string label; // UTF-8; empty: no label
    RGB fill; // display sRGB, 0..1 per channel
    // True: `fill` is the file's own colour. False: it is the point's own
    // colour at the luminance the reader was given when that lies inside
    // sRGB, else white.
    bool fill_from_file = false;
    PointMarker marker = PointMarker::Circle;
    double size_pt = kDefaultPointSize; // > 0
};

struct PointsFileError {
    int line = 0; // 1-based line of the file; 0 when the file could not be read at all
    std::string column; // the header name of the column at fault; empty when no one column is
    std::string message; // one sentence for the user that names the line and the column
};

// Either points (at least one) or an error, never both.
struct PointsFileResult {
    std::vector<SamplePoint> points;
    std::optional<PointsFileError> error;
};

// Reads the text of a points file. fill_Y is the luminance (white Y = 1) at
// which a point without a colour of its own is coloured: the diagram's own Y
// (bright_Y / 100 for Yxy, 0.5 for u'v').
PointsFileResult read_points_csv(std::string_view text, double fill_Y);

// The same for a file on disk; a file that cannot be read gives line 0.
PointsFileResult read_points_file(const std::filesystem::path& path, double fill_Y);

// The marker's code in the file: "o", "s", "^", "+" or "x".
std::string_view marker_code(PointMarker marker);

} // namespace virelle
