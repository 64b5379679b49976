// Reading sample-point files: a table of good and bad files, the file
// wrapper, and a seeded run of mutated files that must never crash.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "colour/conversions.h"
#include "diagrams/points_file.h"

using namespace virelle;

namespace {

// Runs the reader of sample-point files on text held in memory and on paths, and checks what comes
// back. The table tests pass each text to read_points_csv and compare either the points or the
// error's line, column and message; a result is expected to hold points or an error, not both.
// own_colour works out the fill for a point whose file names none, so it has to use the same
// luminance as the reader, which is why kFillY goes to both. The last test feeds randomly edited
// files and checks only what must hold for any result.
constexpr double kFillY = 0.5;

// The defaults are what the reader must give when a file has no optional columns, so a row can
// state x and y alone. The -1 channels lie outside 0..1: a row that sets from_file but leaves out
// fill fails instead of matching by chance.
struct Expected {
    double x, y;
    std::string label = {};
    PointMarker marker = PointMarker::Circle;
    double size = kDefaultPointSize;
    bool from_file = false;
    RGB fill = {-1, -1, -1}; // checked when from_file
};

// The points are in file order and already converted to x, y, whatever coordinates the text uses.
// The name in what serves only to tell in a failure message which row it was.
struct GoodCase {
    const char* what;
    std::string text;
    std::vector<Expected> points;
};

// The colour a point gets when the file gives none.
RGB own_colour(double x, double y)
{
    // The table therefore tests that the reader makes this choice, not that the conversion itself
    // is right; OwnColourOrWhite checks the colours against known values.
    const SrgbGamutCheck c = xyY_to_sRGB_checked({x, y, kFillY});
    return c.inside ? c.colour : RGB{1, 1, 1};
}

std::string lines(int good_lines)
{
    std::string s;
    for (int i = 0; i < good_lines; ++i)
        s += "0.3" + std::to_string(i) + ",0.31\n";
    return s;
}

} // namespace

TEST(PointsFile, GoodFiles)
{
    // The u', v' texts hold 4/19 and 9/19. With x = 9u' / (6u' - 16v' + 12) and y = 4v' over the
    // same divisor, that is 36/108 for both, so one third. Equal X, Y and Z lead to the same
    // point.
    const double third = 1.0 / 3;
    // Each row holds one rule of the format. When a header offers several full sets of
    // coordinates, x, y win over u', v', and those win over X, Y, Z; a set with a column missing
    // does not count. In the row near the largest double, 1.5e308, 1e308 and 0.5e308 stand as
    // 3:2:1, which gives x = 3/6 and y = 2/6. A colour byte is divided by 255, so #FF8000 becomes
    // 1, 128/255, 0.
    const GoodCase cases[] = {
        {"x and y", "x,y\n0.3127,0.3290\n0.64,0.33\n", {{0.3127, 0.3290}, {0.64, 0.33}}},
        {"u' and v'", "u',v'\n0.21052631578947367,0.47368421052631576\n", {{third, third}}},
        {"X, Y and Z", "X,Y,Z\n20,20,20\n0,50,0\n", {{third, third}, {0, 1}}},
        // Their sum overflows a double; only the ratios matter.
        {"X, Y and Z near the largest double", "X,Y,Z\n1e308,1e308,1e308\n1.5e308,1e308,0.5e308\n1.7e308,0,1.7e308\n",
         {{third, third}, {0.5, third}, {0.5, 0}}},
        {"x, y come first", "X,Y,Z,u',v',x,y\n1,1,1,0.2,0.4,0.25,0.35\n", {{0.25, 0.35}}},
        {"u', v' before X, Y, Z", "X,Y,Z,v',u'\n1,1,1,0.47368421052631576,0.21052631578947367\n", {{third, third}}},
        {"an incomplete set falls through", "x,u',v'\n0.9,0.21052631578947367,0.47368421052631576\n", {{third, third}}},
        {"optional columns",
         "x,y,label,colour,marker,size\n0.3,0.3,D65,#FF8000,s,8\n0.4,0.4,,,,\n",
         {{0.3, 0.3, "D65", PointMarker::Square, 8, true, {1, 128 / 255.0, 0}}, {0.4, 0.4}}},
        {"optional names in any case, color for colour",
         "x,y,Label,COLOR,Marker,Size\n0.3,0.3,a,#00ff00,^,2.5\n",
         {{0.3, 0.3, "a", PointMarker::Triangle, 2.5, true, {0, 1, 0}}}},
        {"every marker",
         "x,y,marker\n0.1,0.1,o\n0.1,0.1,s\n0.1,0.1,^\n0.1,0.1,+\n0.1,0.1,x\n",
         {{0.1, 0.1, "", PointMarker::Circle},
          {0.1, 0.1, "", PointMarker::Square},
          {0.1, 0.1, "", PointMarker::Triangle},
          {0.1, 0.1, "", PointMarker::Plus},
          {0.1, 0.1, "", PointMarker::Cross}}},
        {"semicolons and decimal commas", "x;y;label\n0,3127;0,3290;Wei\xc3\x9f\n", {{0.3127, 0.3290, "Wei\xc3\x9f"}}},
        {"semicolons and decimal points", "x;y\n0.3;0.31\n", {{0.3, 0.31}}},
        {"quoted fields",
         "x,y,label\n0.3,0.3,\"A, \"\"quoted\"\" label\"\n\"0.31\",\"0.32\",\"two\nlines\"\n",
         {{0.3, 0.3, "A, \"quoted\" label"}, {0.31, 0.32, "two\nlines"}}},
        {"quoted header and spaces round quotes",
         "\"x\", \"y\" ,\"label\"\n0.3, 0.3 , \" pad \" \n",
         {{0.3, 0.3, " pad "}}},
        {"a byte-order mark and CRLF", "\xEF\xBB\xBFx,y\r\n0.3,0.3\r\n0.2,0.25\r\n", {{0.3, 0.3}, {0.2, 0.25}}},
        {"old Mac line ends", "x,y\r0.3,0.3\r", {{0.3, 0.3}}},
        {"blank lines and spaces", "\n x , y \n\n 0.3 , 0.3 \n\n\n", {{0.3, 0.3}}},
        {"no newline at the end", "x,y\n0.3,0.3", {{0.3, 0.3}}},
        {"a short line leaves optional fields empty", "x,y,label,size\n0.3,0.3\n", {{0.3, 0.3}}},
        {"other columns are ignored", "name,x,notes,y\nfoo,0.3,\"bar, baz\",0.3\n", {{0.3, 0.3}}},
        {"signs and exponents", "x,y\n+3.1e-1,3.2E-1\n-0.01,1e0\n", {{0.31, 0.32}, {-0.01, 1.0}}},
        {"a label with a bare quote inside", "x,y,label\n0.3,0.3,5\" screen\n", {{0.3, 0.3, "5\" screen"}}},
    };
    for (const auto& c : cases) {
        const PointsFileResult r = read_points_csv(c.text, kFillY);
        // The message is read only when the check fails, and then there is an error to read it
        // from. A failed ASSERT leaves the whole test, so the rows after it are not tried.
        ASSERT_FALSE(r.error.has_value()) << c.what << ": " << r.error->message;
        // Must come before the loop below, which indexes r.points by the expected count.
        ASSERT_EQ(r.points.size(), c.points.size()) << c.what;
        for (size_t i = 0; i < c.points.size(); ++i) {
            const SamplePoint& got = r.points[i];
            const Expected& want = c.points[i];
            // The coordinates may have passed through a conversion, so they are compared with a
            // tolerance that leaves room for rounding in the last digits.
            EXPECT_NEAR(got.xy.x, want.x, 1e-12) << c.what << ", point " << i;
            EXPECT_NEAR(got.xy.y, want.y, 1e-12) << c.what << ", point " << i;
            EXPECT_EQ(got.label, want.label) << c.what << ", point " << i;
            EXPECT_EQ(got.marker, want.marker) << c.what << ", point " << i;
            // An exact comparison works here, because the sizes in the table, 8 and 2.5, have
            // exact binary values and the default is the same constant on both sides.
            EXPECT_EQ(got.size_pt, want.size) << c.what << ", point " << i;
            EXPECT_EQ(got.fill_from_file, want.from_file) << c.what << ", point " << i;
            // The choice follows the expected flag, not the one the reader returned, so a wrong
            // flag cannot also pick the colour it is compared with.
            const RGB fill = want.from_file ? want.fill : own_colour(want.x, want.y);
            EXPECT_NEAR(got.fill.r, fill.r, 1e-12) << c.what << ", point " << i;
            EXPECT_NEAR(got.fill.g, fill.g, 1e-12) << c.what << ", point " << i;
            EXPECT_NEAR(got.fill.b, fill.b, 1e-12) << c.what << ", point " << i;
        }
    }
}

TEST(PointsFile, OwnColourOrWhite)
{
    // D65 at the fill luminance lies in sRGB: its own grey. The sRGB red
    // primary at Y = 0.5 is brighter than sRGB red can be: white.
    const auto r = read_points_csv("x,y\n0.3127,0.3290\n0.64,0.33\n", 0.5);
    ASSERT_EQ(r.points.size(), 2u);
    // At the white point the three linear channels are equal and each is the luminance, 0.5.
    // Encoded for sRGB that is about 0.735, which each channel of the fill must show.
    const double grey = srgb_encode(0.5);
    EXPECT_NEAR(r.points[0].fill.r, grey, 1e-9);
    EXPECT_NEAR(r.points[0].fill.g, grey, 1e-9);
    EXPECT_NEAR(r.points[0].fill.b, grey, 1e-9);
    // Compared without a tolerance: a colour outside the gamut must give white itself, not a red
    // clipped to the range. Red alone supplies about 0.2126 of the luminance of white, so Y = 0.5
    // would need a linear red of about 2.35.
    EXPECT_EQ(r.points[1].fill, (RGB{1, 1, 1}));
    // At a lower luminance the red primary is inside, and red.
    const auto dim = read_points_csv("x,y\n0.64,0.33\n", 0.2);
    ASSERT_EQ(dim.points.size(), 1u);
    // Here the linear red is 0.2 / 0.2126, about 0.94, which encodes to about 0.97. Green and blue
    // should be near zero, and the bound of 0.05 leaves room for small rounding in the matrix.
    EXPECT_GT(dim.points[0].fill.r, 0.9);
    EXPECT_LT(dim.points[0].fill.g, 0.05);
    EXPECT_LT(dim.points[0].fill.b, 0.05);
}

TEST(PointsFile, BadFilesAreRefusedWhole)
{
    // The line counts from 1. The column is empty when the error concerns a whole line or the
    // header as such, and the message then has no column part.
    struct BadCase {
        const char* what;
        std::string text;
        int line;
        std::string column;
        std::string says; // part of the message after "line N[, column "c"]: "
    };
    const BadCase cases[] = {
        {"an empty file", "", 1, "", "the file is empty"},
        {"blank lines only", "\n \n\r\n", 1, "", "the file is empty"},
        {"a byte-order mark only", "\xEF\xBB\xBF", 1, "", "the file is empty"},
        {"a header only", "x,y\n", 1, "", "there are no points after the header"},
        {"a header and blank lines", "\nx,y\n\n\n", 2, "", "there are no points after the header"},
        {"no coordinate columns", "a,b\n1,2\n", 1, "", "the header names no coordinate columns"},
        {"x without y", "x,label\n0.3,a\n", 1, "", "the header names no coordinate columns"},
        {"X and Y without Z", "X,Y\n1,1\n", 1, "", "the header names no coordinate columns"},
        {"a bad number on line 7", "x,y\n" + lines(5) + "0.3,abc\n", 7, "y", "\"abc\" is not a number"},
        {"a number with trailing text", "x,y\n0.3,0.3m\n", 2, "y", "\"0.3m\" is not a number"},
        {"two points in a number", "x,y\n0.3.1,0.3\n", 2, "x", "\"0.3.1\" is not a number"},
        {"not a number", "x,y\nnan,0.3\n", 2, "x", "\"nan\" is not a number"},
        {"infinity", "x,y\n0.3,inf\n", 2, "y", "\"inf\" is not a number"},
        {"too large", "x,y\n1e999,0.3\n", 2, "x", "\"1e999\" is not a number"},
        {"a decimal comma in quotes with commas", "x,y\n\"0,3\",0.3\n", 2, "x", "\"0,3\" is not a number"},
        {"an empty coordinate", "x,y\n0.3,\n", 2, "y", "no value"},
        {"a line that ends before y", "x,y,label\n0.3\n", 2, "y", "no value"},
        {"an unknown marker", "x,y,marker\n0.3,0.3,d\n", 2, "marker", "unknown marker \"d\""},
        {"a marker in capitals", "x,y,marker\n0.3,0.3,O\n", 2, "marker", "unknown marker \"O\""},
        {"a colour name", "x,y,colour\n0.3,0.3,red\n", 2, "colour", "\"red\" is not a colour of the form #rrggbb"},
        {"a short colour", "x,y,colour\n0.3,0.3,#12345\n", 2, "colour", "is not a colour"},
        {"a colour with a bad digit", "x,y,color\n0.3,0.3,#12345g\n", 2, "color", "is not a colour"},
        {"a long colour", "x,y,colour\n0.3,0.3,#1234567\n", 2, "colour", "is not a colour"},
        {"a zero size", "x,y,size\n0.3,0.3,0\n", 2, "size", "\"0\" is not a positive number"},
        {"a negative size", "x,y,size\n0.3,0.3,-2\n", 2, "size", "is not a positive number"},
        {"a size in words", "x,y,size\n0.3,0.3,big\n", 2, "size", "is not a positive number"},
        {"invalid UTF-8 in a label", "x,y,label\n0.3,0.3,\xff\n", 2, "label", "the text is not valid UTF-8"},
        {"an overlong form", "x,y,label\n0.3,0.3,\xc0\xaf\n", 2, "label", "not valid UTF-8"},
        {"a surrogate", "x,y,label\n0.3,0.3,\xed\xa0\x80\n", 2, "label", "not valid UTF-8"},
        {"a cut-off character", "x,y,label\n0.3,0.3,\xe2\x82\n", 2, "label", "not valid UTF-8"},
        {"beyond U+10FFFF", "x,y,label\n0.3,0.3,\xf4\x90\x80\x80\n", 2, "label", "not valid UTF-8"},
        {"invalid UTF-8 in another column", "x,y,notes\n0.3,0.3,ok\n0.3,0.3,\x80\n", 3, "notes", "not valid UTF-8"},
        {"invalid UTF-8 in the header", "x,y,l\xe9gende\n0.3,0.3,a\n", 1, "", "the header is not valid UTF-8"},
        {"a decimal comma with commas", "x,y\n0,3,0,3\n", 2, "", "4 fields, but the header has 2"},
        {"too many fields", "x;y\n0.3;0.3;a\n", 2, "", "3 fields, but the header has 2"},
        {"an unclosed quote", "x,y,label\n0.3,0.3,\"abc\n", 2, "label", "a quoted field is not closed"},
        {"text after a closing quote", "x,y,label\n0.3,0.3,\"abc\"def\n", 2, "label",
         "there is text after the closing quote"},
        {"an unclosed quote in the header", "x,\"y\n", 1, "", "a quoted field is not closed"},
        {"no chromaticity in XYZ", "X,Y,Z\n1,1,1\n0,0,0\n", 3, "X", "X, Y and Z have no chromaticity"},
        {"no chromaticity in u'v'", "u',v'\n0,0.75\n", 2, "u'", "u' and v' have no chromaticity"},
        {"a coordinate column twice", "x,y,x\n0.3,0.3,0.3\n", 1, "x", "the header names this column twice"},
        {"label twice in two cases", "x,y,label,Label\n0.3,0.3,a,b\n", 1, "label", "names this column twice"},
        {"colour and color", "x,y,colour,color\n0.3,0.3,,\n", 1, "color", "both colour and color"},
        // Line numbers count the lines of the file, not its records.
        {"after a label on two lines", "x,y,label\n0.3,0.3,\"two\nlines\"\n0.3,bad\n", 4, "y", "is not a number"},
        {"after CRLF lines", "x,y\r\n0.3,0.3\r\n0.3,zz\r\n", 3, "y", "is not a number"},
        {"after blank lines", "x,y\n\n\n0.3,zz\n", 4, "y", "is not a number"},
    };
    for (const auto& c : cases) {
        const PointsFileResult r = read_points_csv(c.text, kFillY);
        ASSERT_TRUE(r.error.has_value()) << c.what;
        EXPECT_TRUE(r.points.empty()) << c.what;
        EXPECT_EQ(r.error->line, c.line) << c.what << ": " << r.error->message;
        EXPECT_EQ(r.error->column, c.column) << c.what << ": " << r.error->message;
        const std::string head = "line " + std::to_string(c.line) +
            (c.column.empty() ? std::string() : ", column \"" + c.column + "\"") + ": ";
        // rfind with position 0 can match only at the very start, so this asks whether the message
        // begins with head.
        EXPECT_EQ(r.error->message.rfind(head, 0), 0u) << c.what << ": " << r.error->message;
        EXPECT_NE(r.error->message.find(c.says), std::string::npos) << c.what << ": " << r.error->message;
    }
}

TEST(PointsFile, AtMostAHundredThousandPoints)
{
    std::string text = "x,y\n";
    // One header line and the full number of points, so the last point is on line
    // kPointsFileMaxPoints + 1. This file must still be accepted.
    for (std::size_t i = 0; i < kPointsFileMaxPoints; ++i)
        text += "0.3,0.3\n";
    const auto most = read_points_csv(text, kFillY);
    ASSERT_FALSE(most.error) << most.error->message;
    EXPECT_EQ(most.points.size(), kPointsFileMaxPoints);

    const auto over = read_points_csv(text + "0.3,0.3\n", kFillY);
    ASSERT_TRUE(over.error);
    EXPECT_EQ(over.error->line, static_cast<int>(kPointsFileMaxPoints) + 2);
    // The limit is written out as a number here, so a change to kPointsFileMaxPoints has to be
    // carried into this text as well.
    EXPECT_NE(over.error->message.find("more than 100000 points"), std::string::npos) << over.error->message;
}

TEST(PointsFile, LongValuesAreCutInMessages)
{
    // 62 bytes but 61 characters, so counting bytes and counting characters give different places
    // for the cut.
    const std::string value = "\xc3\xa9" + std::string(60, 'a'); // starts with a two-byte character
    const auto r = read_points_csv("x,y\n0.3,z" + value + "\n", kFillY);
    ASSERT_TRUE(r.error);
    EXPECT_LT(r.error->message.size(), 120u);
    // The dots stand inside the quotes, before the closing one, and show that the value was
    // shortened.
    EXPECT_NE(r.error->message.find("...\" is not a number"), std::string::npos) << r.error->message;
    // Cut on a character boundary: 'z' + 'é' (2 bytes) is 3 bytes, then 'a's.
    const auto odd = read_points_csv("x,y\n0.3,zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz" + value + "\n", kFillY);
    ASSERT_TRUE(odd.error);
    const std::string& m = odd.error->message;
    // 0xc3 is the first byte of é. If a quote or a dot came straight after it, the cut would have
    // split the character and the message would no longer be valid UTF-8.
    EXPECT_EQ(m.find("\xc3\"") == std::string::npos && m.find("\xc3.") == std::string::npos, true) << m;
}

TEST(PointsFile, ReadsFilesFromDisk)
{
    // The random number in the name keeps test runs going on at the same time out of each other's
    // folder.
    const auto dir =
        std::filesystem::temp_directory_path() / ("virelle_points_test_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    const auto path = dir / "points.csv";
    {
        // Binary mode writes CR LF exactly as given. The inner block closes the stream, so the
        // bytes have reached the file before read_points_file opens it.
        std::ofstream out(path, std::ios::binary);
        out << "\xEF\xBB\xBFx,y,label\r\n0.3,0.3,a\r\n";
    }
    const auto r = read_points_file(path, kFillY);
    ASSERT_FALSE(r.error) << r.error->message;
    ASSERT_EQ(r.points.size(), 1u);
    // The label is the last field on its line, so a CR left over from the line end would show up
    // here.
    EXPECT_EQ(r.points[0].label, "a");

    const auto missing = read_points_file(dir / "missing.csv", kFillY);
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(missing.error->line, 0);
    EXPECT_NE(missing.error->message.find("cannot read"), std::string::npos);
    EXPECT_NE(missing.error->message.find("missing.csv"), std::string::npos);

    // Paths that are not regular files are named for what they are, without
    // waiting on a pipe or reading a device; a kernel file that states 0
    // bytes is read for what it holds.
    const auto fifo = dir / "pipe.csv";
    // Opening a pipe to read waits until somebody opens it to write. Nobody does here, so a reader
    // that simply opened the path would hang the test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // /dev/zero never reaches an end, so it has to be refused by its kind. /proc/self/status
    // reports a size of 0 yet holds text; the complaint about its header proves that the text was
    // read, since an empty file would get another message.
    const struct {
        std::filesystem::path path;
        const char* says;
    } others[] = {
        {dir, "it is a folder"},
        {fifo, "not a regular file (a named pipe)"},
        {"/dev/zero", "not a regular file (a device)"},
        {"/proc/self/status", "line 1: the header names no coordinate columns"},
    };
    for (const auto& other : others) {
        const auto r2 = read_points_file(other.path, kFillY);
        ASSERT_TRUE(r2.error) << other.path;
        EXPECT_NE(r2.error->message.find(other.says), std::string::npos) << r2.error->message;
    }
    std::filesystem::remove_all(dir);
}

TEST(PointsFile, MarkerCodes)
{
    // Sends each marker through its code and back, so marker_code and the reader must agree on the
    // codes. The list is kept by hand: a new marker has to be added here to be covered.
    for (auto m :
         {PointMarker::Circle, PointMarker::Square, PointMarker::Triangle, PointMarker::Plus, PointMarker::Cross}) {
        const auto r = read_points_csv("x,y,marker\n0.3,0.3," + std::string(marker_code(m)) + "\n", kFillY);
        // A code the reader does not know gives an error and no points, so this stops the test
        // before points[0] is touched.
        ASSERT_EQ(r.points.size(), 1u);
        EXPECT_EQ(r.points[0].marker, m);
    }
}

TEST(PointsFile, MutatedFilesNeverCrash)
{
    // A fixed number of inputs from a fixed seed: every run reads the same
    // files. Each is a good file with a few random edits from an alphabet
    // of the bytes that matter to the reader.
    const std::string seeds[] = {
        "x,y,label,colour,marker,size\n0.3127,0.3290,D65,#ff8000,s,8\n0.64,0.33,\"red, \"\"R\"\"\",,^,\n",
        "\xEF\xBB\xBFu';v';label\r\n0,21;0,47;\"two\r\nlines\"\r\n0.2;0.5;Wei\xc3\x9f\r\n",
        "X,Y,Z,marker\n95.047,100,108.883,x\n41.24,21.26,1.93,+\n\n",
        "label,x,y\n\xe2\x98\x85,0.1,0.2\n,0.3,0.3\n",
    };
    // Some entries are broken on purpose: 0xc3 and 0xe2 0x82 begin a character without finishing
    // it, and 1e999 is too large for a double. The NUL is built by length, because a string made
    // from the literal "\0" would be empty.
    const std::string alphabet[] = {",",
                                    ";",
                                    "\"",
                                    "\"\"",
                                    "\n",
                                    "\r\n",
                                    "\r",
                                    " ",
                                    "#",
                                    "0",
                                    "1",
                                    ".",
                                    "e",
                                    "-",
                                    "+",
                                    "x",
                                    "y",
                                    "X",
                                    "'",
                                    "\xff",
                                    "\xc3",
                                    "\xe2\x82",
                                    "\xef\xbb\xbf",
                                    "nan",
                                    "1e999",
                                    std::string(1, '\0')};
    std::mt19937 rng(20240611);
    // Gives 0 to n - 1. The remainder is used instead of a standard distribution, whose results
    // may differ between libraries. n must not be 0.
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    int refused = 0, read = 0;
    for (int n = 0; n < 4000; ++n) {
        std::string text = seeds[pick(std::size(seeds))];
        const int edits = 1 + static_cast<int>(pick(4));
        // Stops once a cut has emptied the text: text.size() - 1 would wrap round to a huge
        // number, and pick(text.size()) would divide by zero.
        for (int e = 0; e < edits && !text.empty(); ++e) {
            // May equal the size, so an insertion can also append. Erasing and overwriting need an
            // existing byte and step back to the last one: in a text of 10 bytes, 10 becomes 9.
            const size_t at = pick(text.size() + 1);
            switch (pick(5)) {
            case 0: text.insert(at, alphabet[pick(std::size(alphabet))]); break;
            case 1: text.erase(std::min(at, text.size() - 1), 1 + pick(3)); break;
            // Overwrites one byte with the first byte of an entry, so a longer entry such as 0xe2
            // 0x82 leaves a lone lead byte.
            case 2: text[std::min(at, text.size() - 1)] = alphabet[pick(std::size(alphabet))][0]; break;
            case 3: text.resize(at); break;
            // Copies a piece of 1 to 20 bytes from the text to another place in it, which can
            // repeat separators, quotes or whole fields. substr stops at the end of the text if
            // the piece would run past it.
            default: text.insert(at, text.substr(pick(text.size()), 1 + pick(20))); break;
            }
        }
        const PointsFileResult r = read_points_csv(text, 0.5);
        if (r.error) {
            ++refused;
            EXPECT_TRUE(r.points.empty()) << n;
            EXPECT_GE(r.error->line, 1) << n;
            EXPECT_LE(r.error->line,
                      2 +
                          static_cast<int>(std::count(text.begin(), text.end(), '\n') +
                                           std::count(text.begin(), text.end(), '\r')))
                << n;
            EXPECT_EQ(r.error->message.rfind("line " + std::to_string(r.error->line), 0), 0u) << n;
        } else {
            ++read;
            // A file that yields no points must be refused, so success means at least one point.
            EXPECT_FALSE(r.points.empty()) << n;
            for (const auto& p : r.points) {
                // A number that overflows must be refused and not turned into infinity. Negative
                // coordinates are allowed, so only finiteness is checked.
                EXPECT_TRUE(std::isfinite(p.xy.x) && std::isfinite(p.xy.y)) << n;
                EXPECT_TRUE(std::isfinite(p.size_pt) && p.size_pt > 0) << n;
                // Holds for colours from the file and for the reader's own. A channel that is not
                // a number fails too, because both comparisons are then false.
                for (double ch : {p.fill.r, p.fill.g, p.fill.b})
                    EXPECT_TRUE(ch >= 0 && ch <= 1) << n;
            }
        }
    }
    // Both outcomes occur, so the run exercises the reader and its refusals.
    EXPECT_GT(refused, 400);
    EXPECT_GT(read, 400);
}
