/*
 * Turns CSV text into SamplePoint records, or into one PointsFileError for the first fault met.
 * read_points_file loads the bytes of a regular file and hands them to read_points_csv, which
 * picks the separator, maps the header's names to Columns and takes each later record through
 * check_record, read_chromaticity and read_looks. These stages share one Splitter, whose position
 * and line number only move forward, so the header has to be read before the points. Fields are
 * positions in the text, which must outlive them; names, labels and messages are copies. A fault
 * in the last record still refuses the whole file.
 */
#include "diagrams/points_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "colour/ascii.h"
#include "colour/conversions.h"

namespace virelle {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr RGB kWhiteFill{1.0, 1.0, 1.0};
// NaN on purpose: the finiteness test at the end of read_chromaticity turns it into an error, so
// it never reaches a point.
constexpr xyChroma kNoChromaticity{std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};

// Line ends are left out on purpose: Splitter skips blanks while looking for a quote, and would
// run into the next record if they counted.
bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

// Returns a view into the same bytes, so the result lives no longer than what `s` views.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && is_blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Well-formed UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing
// above U+10FFFF.
bool valid_utf8(std::string_view s)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        // Eight ASCII bytes at a time: most files are nothing else.
        if (end - p >= 8) {
            // Copied with memcpy because p may not be aligned for a 64-bit read. The mask tests
            // the top bit of each byte, so the byte order of the machine does not matter.
            std::uint64_t chunk;
            std::memcpy(&chunk, p, 8);
            if ((chunk & 0x8080808080808080ull) == 0) {
                p += 8;
                continue;
            }
        }
        const unsigned c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        // Number of bytes after the first. Lead bytes 0xC0 and 0xC1 could only start overlong
        // forms, and those from 0xF5 up only code points beyond U+10FFFF, so they fall to the last
        // branch with stray continuation bytes.
        int extra;
        unsigned lo = 0x80, hi = 0xBF; // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            // The narrowed second byte carries the rules that the lead byte alone cannot: after
            // 0xE0 it bars overlong forms, after 0xED the surrogates (ED A0 80 would be U+D800).
            // Below, 0xF0 and 0xF4 bar overlong forms and values above U+10FFFF in the same way.
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        } else {
            return false;
        }
        // The sequence needs extra + 1 bytes, so with `extra` or fewer left it is cut off. This
        // test has to come before p[1] and the later bytes are read.
        if (end - p <= extra)
            return false;
        if (p[1] < lo || p[1] > hi)
            return false;
        for (int k = 2; k <= extra; ++k)
            if ((p[k] & 0xC0) != 0x80)
                return false;
        p += extra + 1;
    }
    return true;
}

// A value for a message, in quotes: at most 40 bytes, cut on a character
// boundary. Built by appending; GCC 12 warns falsely about operator+ here.
std::string shown(std::string_view value)
{
    constexpr size_t kMost = 40;
    size_t cut = value.size();
    if (cut > kMost) {
        cut = kMost;
        // Steps back while the first byte dropped is a continuation byte. With a three-byte
        // character in bytes 39 to 41, value[40] is a continuation, so the cut moves to 39 and the
        // whole character goes.
        while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80)
            --cut;
    }
    std::string out;
    // Five more than the text: two quotes and three dots.
    out.reserve(cut + 5);
    out.push_back('"');
    out.append(value.substr(0, cut));
    if (cut < value.size())
        out.append("...");
    out.push_back('"');
    return out;
}

// One field of a record, as positions in the text.
struct Field {
    size_t begin = 0, end = 0; // the content: inside the quotes if quoted
    int line = 0; // where the field starts
    bool quoted = false;
    bool doubled_quotes = false; // holds "" that stands for one quote
};

// Why Splitter stopped. For an unclosed quote, `line` is where the field starts, as the scan has
// run to the end of the text by then; for text after a closing quote it is the line reached.
struct Fault {
    int line = 0;
    size_t field = 0; // index of the field at fault, or npos for none
    std::string what;
};

// The largest size_t, so a plain `column < fields.size()` is false for a missing column as well as
// for a record that ends too early.
constexpr size_t kNoField = static_cast<size_t>(-1);

// Splits the text into records of fields. Positions stay in the text; only
// the fields that are used get copied.
class Splitter {
public:
    // Keeps only a view: the text must stay in place while the splitter, its fields or their raw()
    // views are in use.
    Splitter(std::string_view text, char separator) : text_(text), separator_(separator) { }

    // The next record into `fields`; false at the end of the text or on a
    // fault (then fault() says which).
    bool next(std::vector<Field>& fields, int& record_line)
    {
        // The caller's vector is reused from record to record, so its storage is not allocated
        // anew each time; Field values from the previous record are gone after this call.
        fields.clear();
        if (pos_ >= text_.size())
            return false;
        // Taken before the fields are read, since a quoted field may hold line breaks and move
        // line_ on.
        record_line = line_;
        const size_t n = text_.size();
        for (;;) {
            Field f;
            f.line = line_;
            size_t p = pos_;
            // Looks past leading blanks only to see whether a quote follows. An unquoted field
            // starts over from pos_ and is trimmed at both ends further down.
            while (p < n && is_blank(text_[p]))
                ++p;
            if (p < n && text_[p] == '"') {
                f.quoted = true;
                f.begin = ++p;
                // Each turn handles the stretch up to the next quote. For "a""b" the first stretch
                // ends at the doubled pair, which is stepped over, and the second ends at the
                // closing quote.
                for (;;) {
                    const void* hit = std::memchr(text_.data() + p, '"', n - p);
                    const size_t q = hit ? static_cast<size_t>(static_cast<const char*>(hit) - text_.data()) : n;
                    // Added stretch by stretch, so that line numbers stay right after a field with
                    // line breaks inside its quotes.
                    line_ += count_newlines(p, q);
                    if (q == n) {
                        fault_ = Fault{f.line, fields.size(), "a quoted field is not closed"};
                        return false;
                    }
                    if (q + 1 < n && text_[q + 1] == '"') {
                        f.doubled_quotes = true;
                        p = q + 2;
                        continue;
                    }
                    f.end = q;
                    p = q + 1;
                    break;
                }
                // Blanks between the closing quote and the separator are allowed; they do not
                // become part of the value.
                while (p < n && is_blank(text_[p]))
                    ++p;
                if (p < n && text_[p] != separator_ && text_[p] != '\n' && text_[p] != '\r') {
                    fault_ = Fault{line_, fields.size(), "there is text after the closing quote"};
                    return false;
                }
            } else {
                p = pos_;
                while (p < n && text_[p] != separator_ && text_[p] != '\n' && text_[p] != '\r')
                    ++p;
                f.begin = pos_;
                f.end = p;
                while (f.begin < f.end && is_blank(text_[f.begin]))
                    ++f.begin;
                while (f.end > f.begin && is_blank(text_[f.end - 1]))
                    --f.end;
            }
            fields.push_back(f);
            // The text may end without a line break. A separator as its last byte still gives one
            // more, empty field: the loop comes round with pos_ at the end and pushes it before
            // stopping here.
            if (p >= n) {
                pos_ = n;
                return true;
            }
            if (text_[p] == separator_) {
                pos_ = p + 1;
                continue;
            }
            // CR LF counts as one line end; a CR or LF alone is one too. Without this step the LF
            // would be read as a blank record and every later line number would be too high.
            if (text_[p] == '\r' && p + 1 < n && text_[p + 1] == '\n')
                ++p;
            pos_ = p + 1;
            ++line_;
            return true;
        }
    }

    // Must be looked at once next() has given false, since the end of the text and a fault return
    // the same.
    const std::optional<Fault>& fault() const { return fault_; }

    // The field's bytes as written, doubled quotes still doubled.
    std::string_view raw(const Field& f) const { return text_.substr(f.begin, f.end - f.begin); }

    // The field's value.
    std::string value(const Field& f) const
    {
        const std::string_view r = raw(f);
        if (!f.doubled_quotes)
            return std::string(r);
        std::string out;
        out.reserve(r.size());
        for (size_t i = 0; i < r.size(); ++i) {
            out.push_back(r[i]);
            // Within a quoted field's content quotes come in pairs, because a single one would
            // have closed it; so the byte skipped is always a quote.
            if (r[i] == '"')
                ++i; // the second of the pair
        }
        return out;
    }

private:
    // Counts LF in [from, to) by jumping from one to the next with memchr; the loop's ++p steps
    // past the one just found.
    int count_newlines(size_t from, size_t to) const
    {
        int count = 0;
        for (const char* p = text_.data() + from; p < text_.data() + to; ++p) {
            const void* hit = std::memchr(p, '\n', static_cast<size_t>(text_.data() + to - p));
            if (!hit)
                break;
            ++count;
            p = static_cast<const char*>(hit);
        }
        return count;
    }

    std::string_view text_;
    char separator_;
    // Offset of the first byte not yet read; between calls it is the start of a record or the end
    // of the text.
    size_t pos_ = 0;
    // Counted from 1, as the messages show it.
    int line_ = 1;
    std::optional<Fault> fault_;
};

// The separator is the first comma or semicolon of the header line outside
// quotes; a header of one column has neither, and gets the comma.
char detect_separator(std::string_view text)
{
    bool quoted = false;
    for (char c : text) {
        // A doubled quote flips the flag twice and leaves it as it was, so separators inside
        // quoted names are passed over.
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == ',' || c == ';'))
            return c;
        else if (!quoted && (c == '\n' || c == '\r'))
            break;
    }
    return ',';
}

// True for a line that is empty or holds just blanks. A line with only "" is quoted and so counts
// as a record, as does a line of bare separators, which has several fields.
bool blank_record(const std::vector<Field>& fields)
{
    return fields.size() == 1 && !fields[0].quoted && fields[0].begin == fields[0].end;
}

// A finite number in the C locale's form: std::from_chars, after a leading
// '+', and with semicolon separators a decimal comma, are allowed for.
std::optional<double> read_number(std::string_view s, char separator)
{
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty() || s.front() == '+' || s.front() == ' ')
        return std::nullopt;
    // Holds the copy with the comma turned into a point, as std::from_chars reads only the point.
    // Its 64 bytes limit only numbers written with a comma.
    std::array<char, 64> buffer;
    if (separator == ';' && s.find(',') != std::string_view::npos) {
        // A value with both signs, such as 1.234,5, is refused rather than guessed at. With
        // semicolons 0,3127 becomes 0.3127; 1,234,5 becomes 1.234.5, where parsing stops early and
        // the end test below refuses it.
        if (s.size() > buffer.size() || s.find('.') != std::string_view::npos)
            return std::nullopt;
        for (size_t i = 0; i < s.size(); ++i)
            buffer[i] = s[i] == ',' ? '.' : s[i];
        s = std::string_view(buffer.data(), s.size());
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The whole text must be used up, so 0.3abc fails. std::from_chars also accepts inf and nan,
    // hence the finiteness test; callers rely on getting finite numbers.
    if (ec != std::errc{} || end != s.data() + s.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The digit's value from 0 to 15 in either case, or -1 for another character.
int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    const char l = ascii_lower(c);
    if (l >= 'a' && l <= 'f')
        return l - 'a' + 10;
    return -1;
}

// Takes exactly # and six hex digits and scales each pair to 0..1: #FF8000 gives 255/255 = 1,
// 128/255 = about 0.502 and 0.
std::optional<RGB> read_colour(std::string_view s)
{
    if (s.size() != 7 || s[0] != '#')
        return std::nullopt;
    double channel[3];
    for (int k = 0; k < 3; ++k) {
        const int hi = hex_digit(s[static_cast<size_t>(1 + 2 * k)]);
        const int lo = hex_digit(s[static_cast<size_t>(2 + 2 * k)]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        channel[k] = (hi * 16 + lo) / 255.0;
    }
    return RGB{channel[0], channel[1], channel[2]};
}

// Case matters: X and O are refused. marker_code gives the same letters back, so the two must
// change together.
std::optional<PointMarker> read_marker(std::string_view s)
{
    if (s.size() != 1)
        return std::nullopt;
    switch (s[0]) {
    case 'o': return PointMarker::Circle;
    case 's': return PointMarker::Square;
    case '^': return PointMarker::Triangle;
    case '+': return PointMarker::Plus;
    case 'x': return PointMarker::Cross;
    default: return std::nullopt;
    }
}

// Which column holds what; npos where the header has no such column.
struct Columns {
    // Decides how read_chromaticity reads the coordinates; `third` is set for XYZ alone.
    enum class Set { xy, uvprime, XYZ };
    Set set = Set::xy;
    size_t first = kNoField, second = kNoField, third = kNoField; // coordinates in the set's order
    size_t label = kNoField, colour = kNoField, marker = kNoField, size = kNoField;
};

PointsFileError error_at(int line, std::string column, const std::string& what)
{
    std::string message = "line " + std::to_string(line);
    if (!column.empty())
        message += ", column \"" + column + "\"";
    message += ": " + what;
    return {line, std::move(column), std::move(message)};
}

// A result that carries just the error and no points.
PointsFileResult refused(PointsFileError error)
{
    PointsFileResult r;
    r.error = std::move(error);
    return r;
}

// ---- Stages of read_points_csv ----------------------------------------------
// Each gives its first fault, or none and its result.

struct Header {
    std::vector<std::string> names; // trimmed, in the file's order
    int line = 1;
};

// The header: the first record that is not blank, in valid UTF-8.
std::optional<PointsFileError> read_header(Splitter& splitter, Header& header)
{
    std::vector<Field> fields;
    int line = 1;
    bool have_header = false;
    // Blank records before the header are skipped but still counted: after two empty lines
    // header.line is 3.
    while (splitter.next(fields, line)) {
        if (!blank_record(fields)) {
            have_header = true;
            break;
        }
    }
    // Tested before have_header, so that an unclosed quote in the header is reported as such and
    // not as an empty file.
    if (const auto& fault = splitter.fault())
        return error_at(fault->line, "", fault->what);
    // Reached for a text of blank lines too, not just for one of no bytes.
    if (!have_header)
        return error_at(1, "", "the file is empty");
    header.line = line;
    header.names.reserve(fields.size());
    for (const Field& f : fields) {
        if (!valid_utf8(splitter.raw(f)))
            return error_at(header.line, "", "the header is not valid UTF-8");
        header.names.push_back(std::string(trim(splitter.value(f))));
    }
    return std::nullopt;
}

// One below kNoField, so it too lies beyond any real index and cannot be mistaken for a column.
constexpr size_t kTwice = kNoField - 1;

// The column of that name; kNoField when there is none, kTwice when there
// are two.
size_t column_named(const std::vector<std::string>& names, std::string_view name, bool any_case)
{
    size_t found = kNoField;
    for (size_t i = 0; i < names.size(); ++i) {
        if (any_case ? equal_ignoring_case(names[i], name) : names[i] == name) {
            if (found != kNoField)
                return kTwice;
            found = i;
        }
    }
    return found;
}

// Which column holds what: the first coordinate set the header names in
// full, and the optional columns; no name twice.
std::optional<PointsFileError> find_columns(const Header& header, Columns& cols)
{
    const auto find = [&](std::string_view name, bool any_case) { return column_named(header.names, name, any_case); };
    // Coordinate names are compared with case, since x and X, or y and Y, belong to different
    // sets. Duplicates are refused first, so the lookups further down give an index or kNoField
    // and never kTwice.
    for (std::string_view name : {"x", "y", "u'", "v'", "X", "Y", "Z"})
        if (find(name, false) == kTwice)
            return error_at(header.line, std::string(name), "the header names this column twice");
    for (std::string_view name : {"label", "colour", "color", "marker", "size"})
        if (find(name, true) == kTwice)
            return error_at(header.line, std::string(name), "the header names this column twice");

    const size_t ix = find("x", false), iy = find("y", false);
    const size_t iu = find("u'", false), iv = find("v'", false);
    const size_t iX = find("X", false), iY = find("Y", false), iZ = find("Z", false);
    // The order sets the preference: a header with x, y and Y is read as xy and its Y is not used,
    // and one with both xy and XYZ takes xy. Columns of unknown names are ignored.
    if (ix != kNoField && iy != kNoField) {
        cols.set = Columns::Set::xy;
        cols.first = ix;
        cols.second = iy;
    } else if (iu != kNoField && iv != kNoField) {
        cols.set = Columns::Set::uvprime;
        cols.first = iu;
        cols.second = iv;
    } else if (iX != kNoField && iY != kNoField && iZ != kNoField) {
        cols.set = Columns::Set::XYZ;
        cols.first = iX;
        cols.second = iY;
        cols.third = iZ;
    } else {
        return error_at(header.line, "",
                        "the header names no coordinate columns; it needs x and y, u' and v', or X, Y and Z");
    }
    cols.label = find("label", true);
    cols.colour = find("colour", true);
    // Both spellings fill the same field, so a header with both is refused instead of one being
    // dropped silently.
    if (cols.colour == kNoField)
        cols.colour = find("color", true);
    else if (find("color", true) != kNoField)
        return error_at(header.line, "color", "the header has both colour and color");
    cols.marker = find("marker", true);
    cols.size = find("size", true);
    return std::nullopt;
}

// One record after the header, with what its fields are read by.
struct Record {
    // The references make a Record valid only until the next splitter.next(), which overwrites the
    // fields.
    const Splitter& splitter;
    const std::vector<Field>& fields;
    int line; // where the record starts
    const std::vector<std::string>& names;
    char separator;

    // The field of a column, trimmed; empty when the line ends before it.
    std::string_view field_of(size_t column) const
    {
        if (column == kNoField || column >= fields.size())
            return {};
        // Trims inside quotes as well, so " 0.31 " in quotes is read as a number. Doubled quotes
        // stay doubled; labels, where that matters, do not come through here.
        return trim(splitter.raw(fields[column]));
    }
    // Falls back to the record's first line when the record ends before the column. Otherwise it
    // can be a later line, after a quoted field with line breaks.
    int field_line(size_t column) const { return column < fields.size() ? fields[column].line : line; }

    // Leaves `out` untouched on an error. The column must be one the header has, since
    // names[column] is read for the message.
    std::optional<PointsFileError> number(size_t column, double& out) const
    {
        const std::string_view s = field_of(column);
        if (s.empty())
            return error_at(field_line(column), names[column], "no value");
        const auto v = read_number(s, separator);
        if (!v)
            return error_at(field_line(column), names[column], shown(s) + " is not a number");
        out = *v;
        return std::nullopt;
    }
};

// No more fields than the header names, each in valid UTF-8.
std::optional<PointsFileError> check_record(const Record& r)
{
    // Short records pass; a missing coordinate is reported later as no value. This test also makes
    // names[k] valid in the loop below and in the later stages.
    if (r.fields.size() > r.names.size()) {
        std::string what =
            std::to_string(r.fields.size()) + " fields, but the header has " + std::to_string(r.names.size());
        // The usual cause is a line such as 0,31,0,33 under the header x,y: four fields where the
        // header has two.
        if (r.separator == ',')
            what += " (a decimal comma needs semicolons between the columns)";
        return error_at(r.line, "", what);
    }
    for (size_t k = 0; k < r.fields.size(); ++k)
        if (!valid_utf8(r.splitter.raw(r.fields[k])))
            return error_at(r.fields[k].line, r.names[k], "the text is not valid UTF-8");
    return std::nullopt;
}

// The point's chromaticity from the coordinate columns.
std::optional<PointsFileError> read_chromaticity(const Record& r, const Columns& cols, xyChroma& xy)
{
    double a = 0, b = 0, c = 0;
    if (auto e = r.number(cols.first, a))
        return e;
    if (auto e = r.number(cols.second, b))
        return e;
    if (cols.set == Columns::Set::XYZ)
        if (auto e = r.number(cols.third, c))
            return e;
    switch (cols.set) {
    case Columns::Set::xy: xy = {a, b}; break;
    case Columns::Set::uvprime: xy = uvprime_to_xy(uvChroma{a, b}); break;
    case Columns::Set::XYZ: {
        // x = X / sum and y = Y / sum, with Z entering only through the sum. X = 95.047, Y = 100
        // and Z = 108.883 add up to 303.93 and give about 0.3127 and 0.3290.
        double sum = a + b + c;
        if (!std::isfinite(sum)) {
            // Finite values whose sum overflows: only their ratios
            // matter, so they are scaled down first.
            const double largest = std::max({std::abs(a), std::abs(b), std::abs(c)});
            // Dividing by the largest magnitude leaves each value within -1..1, so the sum cannot
            // overflow again. Three values of 1e308 become 1, 1 and 1, and x = y = 1/3.
            a /= largest;
            b /= largest;
            c /= largest;
            sum = a + b + c;
        }
        xy = sum == 0.0 ? kNoChromaticity : xyChroma{a / sum, b / sum};
        break;
    }
    }
    // Catches a zero sum and quotients that overflow. Plain x and y come from read_number and are
    // finite already, which is why the message has only the two other cases.
    if (!std::isfinite(xy.x) || !std::isfinite(xy.y)) {
        const std::string what =
            cols.set == Columns::Set::XYZ ? "X, Y and Z have no chromaticity" : "u' and v' have no chromaticity";
        return error_at(r.field_line(cols.first), r.names[cols.first], what);
    }
    return std::nullopt;
}

// Marker, size, colour and label, each where the record gives one; a point
// without a colour of its own takes its chromaticity's at fill_Y, or white.
std::optional<PointsFileError> read_looks(const Record& r, const Columns& cols, double fill_Y, SamplePoint& point)
{
    // An empty field counts as not given, here and for size and colour: the marker and the size
    // then stay as SamplePoint has them by default.
    if (const std::string_view s = r.field_of(cols.marker); !s.empty()) {
        const auto m = read_marker(s);
        if (!m)
            return error_at(r.field_line(cols.marker), r.names[cols.marker],
                            "unknown marker " + shown(s) + "; the markers are o, s, ^, + and x");
        point.marker = *m;
    }
    if (const std::string_view s = r.field_of(cols.size); !s.empty()) {
        const auto v = read_number(s, r.separator);
        if (!v || !(*v > 0.0))
            return error_at(r.field_line(cols.size), r.names[cols.size], shown(s) + " is not a positive number");
        point.size_pt = *v;
    }
    if (const std::string_view s = r.field_of(cols.colour); !s.empty()) {
        const auto rgb = read_colour(s);
        if (!rgb)
            return error_at(r.field_line(cols.colour), r.names[cols.colour],
                            shown(s) + " is not a colour of the form #rrggbb");
        point.fill = *rgb;
        point.fill_from_file = true;
    } else {
        // Needs point.xy, so read_chromaticity has to run before this function. White stands in
        // when the check puts the colour outside sRGB.
        const SrgbGamutCheck own = xyY_to_sRGB_checked({point.xy.x, point.xy.y, fill_Y});
        point.fill = own.inside ? own.colour : kWhiteFill;
    }
    // Also false when there is no label column, as kNoField is larger than any size. A quoted
    // label keeps its outer blanks and has its doubled quotes undone; an unquoted one was trimmed
    // by Splitter and its quotes are left as written.
    if (cols.label < r.fields.size()) {
        const Field& f = r.fields[cols.label];
        point.label = f.quoted ? r.splitter.value(f) : std::string(r.splitter.raw(f));
    }
    return std::nullopt;
}

} // namespace

std::string_view marker_code(PointMarker marker)
{
    switch (marker) {
    case PointMarker::Circle: return "o";
    case PointMarker::Square: return "s";
    case PointMarker::Triangle: return "^";
    case PointMarker::Plus: return "+";
    case PointMarker::Cross: return "x";
    }
    // For a value outside the enumeration, so that the function returns a code on every path.
    return "o";
}

// `text` is only viewed while this runs; what the result holds is copied, so the caller may free
// the text afterwards.
PointsFileResult read_points_csv(std::string_view text, double fill_Y)
{
    if (text.size() > kPointsFileMaxBytes)
        return refused(error_at(1, "", "the file is larger than 64 MiB"));
    // Has to go before the header is read: left in, the mark would become part of the first name,
    // and a column x at the start would not be found.
    if (text.starts_with(kBom))
        text.remove_prefix(kBom.size());

    const char separator = detect_separator(text);
    Splitter splitter(text, separator);
    Header header;
    if (auto e = read_header(splitter, header))
        return refused(std::move(*e));
    Columns cols;
    if (auto e = find_columns(header, cols))
        return refused(std::move(*e));

    PointsFileResult result;
    std::vector<Field> fields;
    int line = header.line;
    while (splitter.next(fields, line)) {
        if (blank_record(fields))
            continue;
        const Record record{splitter, fields, line, header.names, separator};
        if (auto e = check_record(record))
            return refused(std::move(*e));
        // Tested before the record is added, so a file of exactly the limit passes and the first
        // record beyond it is refused with its own line.
        if (result.points.size() == kPointsFileMaxPoints)
            return refused(error_at(line, "",
                                    "more than " + std::to_string(kPointsFileMaxPoints) +
                                        " points; a file holds at most that many"));
        SamplePoint point;
        if (auto e = read_chromaticity(record, cols, point.xy))
            return refused(std::move(*e));
        if (auto e = read_looks(record, cols, fill_Y, point))
            return refused(std::move(*e));
        result.points.push_back(std::move(point));
    }
    // The loop ends the same way at the end of the text and on a fault; without this test a broken
    // quote would cut the points short without a word.
    if (const auto& fault = splitter.fault()) {
        // The faulty record never reached check_record, so it may have more fields than the header
        // has names; the index is tested before use.
        std::string column = fault->field < header.names.size() ? header.names[fault->field] : std::string();
        return refused(error_at(fault->line, std::move(column), fault->what));
    }
    if (result.points.empty())
        return refused(error_at(header.line, "", "there are no points after the header"));
    return result;
}

PointsFileResult read_points_file(const std::filesystem::path& path, double fill_Y)
{
    auto unreadable = [&](const std::string& why) {
        PointsFileError e;
        e.line = 0;
        e.message = "cannot read \"" + path.string() + "\": " + why;
        return refused(std::move(e));
    };
    // Opened without waiting, so that a named pipe with no writer is
    // refused below instead of blocking.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return unreadable(std::strerror(errno));
    // Closes the descriptor on every return below, errors included.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // Asks about the open descriptor rather than the path, so the file examined is the one that is
    // read even if the path is replaced meanwhile.
    struct stat st { };
    if (::fstat(fd, &st) != 0)
        return unreadable(std::strerror(errno));
    if (S_ISDIR(st.st_mode))
        return unreadable("it is a folder");
    if (!S_ISREG(st.st_mode)) {
        const char* kind = S_ISFIFO(st.st_mode)                        ? "a named pipe"
            : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
            : S_ISSOCK(st.st_mode)                       ? "a socket"
                                                         : "not a file";
        return unreadable(std::string("not a regular file (") + kind + ")");
    }
    if (static_cast<std::uintmax_t>(st.st_size) > kPointsFileMaxBytes)
        return unreadable("the file is larger than 64 MiB");
    // Read to its end rather than to its stated size: files of the kernel's
    // (/proc, /sys) say 0 bytes and still have contents.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::string text;
    std::size_t used = 0;
    // The extra byte lets a file of its stated size be read without growing the buffer: there is
    // still room for the read that returns 0 and ends the loop.
    text.resize(static_cast<std::size_t>(st.st_size) + 1);
    for (;;) {
        if (used == text.size()) {
            // The buffer never exceeds the limit by more than one byte, so a full buffer above the
            // limit proves the file too large. A file stated as 0 bytes starts with 1 and grows to
            // 4098, then 12292.
            if (text.size() > kPointsFileMaxBytes)
                return unreadable("the file is larger than 64 MiB");
            text.resize(std::min(text.size() * 2 + 4096, kPointsFileMaxBytes + 1));
        }
        const ssize_t n = ::read(fd, text.data() + used, text.size() - used);
        if (n < 0) {
            // A signal interrupted the read before any data came; it is simply tried again.
            if (errno == EINTR)
                continue;
            return unreadable(std::string("reading it failed: ") + std::strerror(errno));
        }
        if (n == 0)
            break;
        used += static_cast<std::size_t>(n);
    }
    // Cuts off the unused tail, whose zero bytes would otherwise be parsed as text.
    text.resize(used);
    if (text.size() > kPointsFileMaxBytes)
        return unreadable("the file is larger than 64 MiB");
    return read_points_csv(text, fill_Y);
}

} // namespace virelle
