// The table of output formats and what is read from it: every name and
// extension is recognised by the file name, by --format and by the command
// line itself, the messages list them all, and the Save dialog's types come
// from it with "All files" last.

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "export/file_formats.h"
#include "export/picture_limits.h"
#include "support/process_runner.h"

using namespace virelle;
using exporting::FileFormat;
using exporting::FileFormatRow;
using virelle::testing::command;
using virelle::testing::run;
using virelle::testing::RunResult;

namespace {

// The name in the letter cases a user may type it.
std::vector<std::string> letter_cases(std::string_view name)
{
    // Three copies of the same length, overwritten letter by letter. "tiff" gives "tiff", "TIFF"
    // and "TiFf", in that order; the command line test takes the mixed one by its index, 2.
    std::string lower(name), upper(name), mixed(name);
    for (std::size_t i = 0; i < name.size(); ++i) {
        // std::tolower and std::toupper are defined only for unsigned char values and EOF, so a
        // plain char that may be negative is converted first.
        const auto c = static_cast<unsigned char>(name[i]);
        lower[i] = static_cast<char>(std::tolower(c));
        upper[i] = static_cast<char>(std::toupper(c));
        mixed[i] = i % 2 == 0 ? upper[i] : lower[i];
    }
    return {lower, upper, mixed};
}

// An owned copy, because the sets below hold std::string and a string_view cannot be joined to one
// with +.
std::string text(std::string_view s)
{
    return std::string(s);
}

// How each format's file starts, from the formats' own definitions.
QByteArray signature(FileFormat format)
{
    // Lengths are given where the bytes are binary: the TIFF signature ends in a zero, which a
    // length taken from the C string would drop. A new format needs its own case, since startsWith
    // is true for the empty array returned at the end.
    switch (format) {
    case FileFormat::Png: return QByteArray("\x89PNG\r\n\x1a\n", 8);
    case FileFormat::Jpeg: return QByteArray("\xff\xd8\xff", 3);
    case FileFormat::Tiff: return QByteArray("II*\0", 4);
    case FileFormat::Svg: return QByteArray("<?xml");
    case FileFormat::Pdf: return QByteArray("%PDF-");
    }
    return {};
}

// Goes through the real executable, so exit status, standard output and standard error are checked
// as a shell would see them.
RunResult render(const QStringList& args)
{
    return run(command(QStringLiteral(VIRELLE_RENDER_BINARY), args));
}

} // namespace

TEST(FileFormatTable, EveryFormatHasOneRowWithItsOwnNamesAndWhatItsKindNeeds)
{
    // The formats are written out here instead of taken from the table, so a format without a row,
    // or a lookup that lands on another row, shows. A new enumerator has to be added to this list
    // by hand.
    for (const FileFormat f : {FileFormat::Png, FileFormat::Jpeg, FileFormat::Tiff, FileFormat::Svg, FileFormat::Pdf})
        EXPECT_EQ(exporting::format_row(f).format, f) << static_cast<int>(f);
    std::set<std::string> names, extensions;
    for (const FileFormatRow& row : exporting::file_formats()) {
        // insert reports false in second when the value is already in the set, which turns a
        // repeated name into a failure.
        EXPECT_TRUE(names.insert(text(row.name)).second) << row.name;
        EXPECT_EQ(row.extensions[0], row.name) << "the name is the extension written by default";
        for (std::string_view ext : row.extensions) {
            // An empty entry is a slot the row does not use. Counted, the second one would look
            // like a duplicate extension.
            if (ext.empty())
                continue;
            // The set spans all rows, so an extension repeated within one row fails just as one
            // shared by two formats does.
            EXPECT_TRUE(extensions.insert(text(ext)).second) << ext << " means two formats";
            // Extensions are kept in lower case and without the dot. The callers add the dot
            // themselves, as in "*." + name for the dialog, so a stored one would appear twice.
            EXPECT_TRUE(std::none_of(ext.begin(), ext.end(), [](char c) { return std::isupper(c) || c == '.'; }))
                << ext;
        }
        // Raster formats are painted at the dpi, limited and encoded; vector
        // ones are none of these.
        EXPECT_EQ(row.raster, row.encode != nullptr) << row.name;
        // An equality, so it works both ways: a raster row needs four bytes or more, and a vector
        // row must state fewer than four.
        EXPECT_EQ(row.raster, row.bytes_per_pixel >= 4) << row.name << ": at least the picture's four bytes";
        EXPECT_EQ(exporting::picture_bytes_per_pixel(row.format), row.bytes_per_pixel) << row.name;
        // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
        EXPECT_STREQ(exporting::format_name(row.format), row.title);
    }
}

TEST(FileFormatTable, EveryNameAndExtensionIsReadInAnyLetterCase)
{
    for (const FileFormatRow& row : exporting::file_formats()) {
        for (std::string_view ext : row.extensions) {
            if (ext.empty())
                continue;
            // Each spelling is tried as a bare name and as the end of a path. A space in the
            // directory and an earlier dot, as in "fig.v2.png", must not disturb the result.
            for (const std::string& typed : letter_cases(ext)) {
                EXPECT_EQ(exporting::format_named(typed), row.format) << typed;
                EXPECT_EQ(exporting::format_for_path("some dir/fig." + typed), row.format) << typed;
                EXPECT_EQ(exporting::format_for_path("fig.v2." + typed), row.format) << typed;
                // The extension alone decides, not a name that merely contains it.
                EXPECT_EQ(exporting::format_for_path("fig" + typed), std::nullopt) << typed;
                // Only what follows the last dot counts: "fig.png.gz" is a gz file, which is no
                // known format.
                EXPECT_EQ(exporting::format_for_path("fig." + typed + ".gz"), std::nullopt) << typed;
                // format_named takes the bare name and trims nothing, so ".png" and "png " are
                // both unknown.
                EXPECT_EQ(exporting::format_named("." + typed), std::nullopt) << typed;
                EXPECT_EQ(exporting::format_named(typed + " "), std::nullopt) << typed;
            }
        }
    }
    // The long spellings users type too.
    EXPECT_EQ(exporting::format_for_path("fig.jpeg"), FileFormat::Jpeg);
    EXPECT_EQ(exporting::format_for_path("fig.TIFF"), FileFormat::Tiff);
    // Near misses: "jp" is shorter than a known name, "pngx" and "svgz" are longer. The empty
    // string also tests "fig.", a path that ends in its dot.
    for (const char* unknown : {"", "bmp", "gif", "jp", "pngx", "svgz", "ps"}) {
        EXPECT_EQ(exporting::format_named(unknown), std::nullopt) << unknown;
        EXPECT_EQ(exporting::format_for_path(std::string("fig.") + unknown), std::nullopt) << unknown;
    }
    EXPECT_EQ(exporting::format_for_path("fig"), std::nullopt);
    // The dot belongs to the directory here, so the file itself has no extension.
    EXPECT_EQ(exporting::format_for_path("dir.png/fig"), std::nullopt);
}

// What the user reads: every list names every format of its kind, in the
// table's order.
TEST(FileFormatTable, TheListsNameEveryFormatOfTheirKindInOrder)
{
    using exporting::Formats;
    // Each search starts where the last found word ended, so a list with the right words in the
    // wrong order fails: with "jpg, png", png is found at 5 and jpg is then missing from 8 on.
    const auto expect_in_order = [](const std::string& list, Formats which, const std::string& before, bool titles) {
        std::size_t at = 0;
        for (const FileFormatRow& row : exporting::file_formats()) {
            const std::string word = before + (titles ? std::string(row.title) : text(row.name));
            // For Raster the inner comparison is true and a row must be raster to be listed; for
            // Vector it is false and the row must not be.
            const bool listed = which == Formats::All || row.raster == (which == Formats::Raster);
            const std::size_t found = list.find(word, at);
            if (listed) {
                ASSERT_NE(found, std::string::npos) << word << " in \"" << list << "\"";
                at = found + word.size();
            } else {
                // Searched from the start, not from the current position, so a format of the other
                // kind is caught wherever it stands.
                EXPECT_EQ(list.find(word), std::string::npos) << word << " in \"" << list << "\"";
            }
        }
    };
    expect_in_order(exporting::listed_names(Formats::All), Formats::All, "", false);
    expect_in_order(exporting::listed_names(Formats::Vector, "and", "."), Formats::Vector, ".", false);
    expect_in_order(exporting::listed_titles(Formats::Raster), Formats::Raster, "", true);
    expect_in_order(exporting::unknown_file_type(), Formats::All, ".", false);
    // The exact wording, separators included, which the search for words in order does not pin
    // down. "or" is the joining word when none is given.
    EXPECT_EQ(exporting::listed_names(Formats::All), "png, jpg, tif, svg or pdf");
    EXPECT_EQ(exporting::listed_titles(Formats::Vector, "and"), "SVG and PDF");
    EXPECT_EQ(exporting::unknown_file_type(), "unknown file type (use .png, .jpg, .tif, .svg or .pdf)");
}

TEST(FileFormatTable, TheSaveDialogsTypesComeFromTheTableWithAllFilesLast)
{
    const std::vector<std::string> filters = exporting::save_filters();
    const auto formats = exporting::file_formats();
    // Fatal on a mismatch, because the loop indexes both lists with the same i.
    ASSERT_EQ(filters.size(), formats.size() + 1);
    for (std::size_t i = 0; i < formats.size(); ++i) {
        const FileFormatRow& row = formats[i];
        EXPECT_EQ(filters[i], exporting::save_filter(row));
        EXPECT_EQ(filters[i], std::string(row.title) + " files (*." + text(row.name) + ")");
        // The round trip: the text the dialog hands back leads to the row it was made from.
        EXPECT_EQ(exporting::format_for_filter(filters[i]), row.format) << filters[i];
    }
    EXPECT_EQ(filters.back(), "All files (*.*)");
    // "All files" and a filter that is not in the table both fall back to PNG.
    EXPECT_EQ(exporting::format_for_filter(filters.back()), FileFormat::Png);
    EXPECT_EQ(exporting::format_for_filter("Nothing (*.xyz)"), FileFormat::Png);
    // Spelled out in full, because the expectations in the loop are built from the table and would
    // follow a mistake in it.
    EXPECT_EQ(filters,
              (std::vector<std::string>{"PNG files (*.png)", "JPEG files (*.jpg)", "TIFF files (*.tif)",
                                        "SVG files (*.svg)", "PDF files (*.pdf)", "All files (*.*)"}));
}

// virelle-render itself: --format takes every name and extension in any
// letter case, writes that format, agrees with the file name's extension,
// and its refusals list every format.
TEST(FileFormatTable, TheCommandLineReadsEveryFormatOfTheTable)
{
    QTemporaryDir dir;
    for (const FileFormatRow& row : exporting::file_formats()) {
        for (std::string_view ext : row.extensions) {
            if (ext.empty())
                continue;
            // The mixed case, such as "PnG", stands for all the spellings here; the lookup test
            // above covers the rest without starting a process.
            const QString typed = QString::fromStdString(letter_cases(ext)[2]);
            // "-o -" sends the file to standard output, so out_bytes can be compared with the
            // format's signature.
            const RunResult r = render({"hsv2d", "--size", "50x50", "--dpi", "20", "--format", typed, "-o", "-"});
            EXPECT_EQ(r.status, 0) << typed.toStdString() << ": " << r.err.toStdString();
            EXPECT_TRUE(r.out_bytes.startsWith(signature(row.format))) << typed.toStdString();
            // A file name with the same format's extension agrees; the
            // extension's letter case does not matter.
            const RunResult agree = render({"hsv2d", "--size", "50x50", "--dpi", "20", "--format", typed, "-o",
                                            dir.filePath("no/such/x." + typed.toUpper())});
            // The directory does not exist, so status 1 shows that the arguments were accepted and
            // only the writing failed. A refused command line would give 2.
            EXPECT_EQ(agree.status, 1) << "read, then not written: " << agree.err.toStdString();
        }
        // Another format's extension does not agree, and nothing is written.
        const FileFormatRow& other = exporting::file_formats()[row.format == FileFormat::Png ? 1 : 0];
        const QString path = dir.filePath(QString::fromStdString("x." + text(other.name)));
        const RunResult disagree = render({"hsv2d", "--format", QString::fromStdString(text(row.name)), "-o", path});
        EXPECT_EQ(disagree.status, 2) << row.name;
        EXPECT_FALSE(QFile::exists(path)) << row.name;
        EXPECT_TRUE(disagree.err.contains("does not agree")) << disagree.err.toStdString();
    }
    // Standard output has no extension, so the refusal can only come from --format. The next run
    // is the reverse: no --format, and an extension nobody knows.
    const RunResult unknown = render({"hsv2d", "--format", "bmp", "-o", "-"});
    EXPECT_EQ(unknown.status, 2);
    const RunResult no_type = render({"hsv2d", "-o", dir.filePath("x.bmp")});
    EXPECT_EQ(no_type.status, 2);
    for (const FileFormatRow& row : exporting::file_formats()) {
        // This message lists the bare names, while the one about the file name lists them with a
        // dot. The name is appended with its length because a string_view need not end in a zero.
        EXPECT_TRUE(unknown.err_bytes.contains(QByteArray::fromStdString(text(row.name)))) << unknown.err.toStdString();
        EXPECT_TRUE(no_type.err_bytes.contains(
            QByteArray(".").append(row.name.data(), static_cast<qsizetype>(row.name.size()))))
            << no_type.err.toStdString();
    }
}
