/*
 * Renders a small made-up figure and checks what the exporters make of it, by reading the results
 * back with Qt's image and SVG readers or, for PDF, by searching the bytes. The tests go from
 * write_figure to a file, from render_cropped to an image in memory, and from encode_figure to a
 * byte array, and hold these against each other. Each test builds its own renderer and uses its
 * own temporary folder if it writes files. The failure test also lowers a limit of the whole
 * process, which it must put back before other code writes.
 */
#include <csignal>
#include <memory>
#include <sys/resource.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "export/write_figure.h"
#include "figure/figure.h"
#include "figure_parts.h"
#include "plot/figure_renderer.h"
#include "support/file_helpers.h"

using namespace virelle;
using virelle::exporting::write_figure;
using virelle::testing::files_in;
using virelle::testing::flat_plot;
using virelle::testing::read_file;
using virelle::testing::write_file;

namespace {

std::shared_ptr<const DiagramFigure> small_figure()
{
    auto f = std::make_shared<DiagramFigure>();
    f->title = "Test Figure";
    FlatPlot& plot = flat_plot(*f);
    plot.x_label = "x";
    plot.y_label = "y";
    plot.raster.rows = 4;
    plot.raster.cols = 4;
    // The pixel count must stay rows times cols, here 4 * 4 = 16. One uniform colour that is not
    // white keeps the plot area visible to the ink scan below.
    plot.raster.pixels.assign(16, raster_pixel(RGB{0.2, 0.4, 0.8}));
    plot.raster.x_first = 0;
    plot.raster.x_last = 1;
    plot.raster.y_first = 0;
    plot.raster.y_last = 1;
    plot.grid = true;
    plot.equal_aspect = true;
    // A label beyond the top edge must survive the crop.
    plot.elements.push_back(FigureText{{0.5, 1.2}, "beyond", 10, std::nullopt, HAlign::Center, VAlign::Center});
    return f;
}

// In inches: at 400 dpi the uncropped canvas is 6.3 * 400 = 2520 pixels a side, the figure that
// the size checks start from.
const QSizeF kCanvasIn(6.3, 6.3);

} // namespace

TEST(Export, RasterFormatsStore400DpiAndShareOnePixelSize)
{
    QTemporaryDir dir;
    plot::FigureRenderer renderer(small_figure());
    QSize size;
    for (const char* name : {"f.png", "f.jpg", "f.jpeg", "f.tif", "f.tiff", "F.PNG"}) {
        const QString path = dir.filePath(name);
        const auto r = write_figure(renderer, path.toStdString(), kCanvasIn);
        ASSERT_TRUE(r.ok) << r.error;
        QImageReader reader(path);
        const QImage img = reader.read();
        ASSERT_FALSE(img.isNull()) << name << ": " << reader.errorString().toStdString();
        // The image holds whole dots per metre, so 400 dpi cannot come back exactly: 400 / 0.0254
        // is 15748.03, and 15748 gives 399.999. The tolerance covers that rounding.
        EXPECT_NEAR(img.dotsPerMeterX() * 0.0254, 400.0, 0.5) << name;
        EXPECT_NEAR(img.dotsPerMeterY() * 0.0254, 400.0, 0.5) << name;
        // The first format sets the size that the later ones must match, so the crop may not
        // depend on the file type.
        if (size.isEmpty())
            size = img.size();
        EXPECT_EQ(img.size(), size) << name;
    }
    // Cropped, but not smaller than the plot itself.
    EXPECT_LT(size.width(), 6.3 * 400);
    EXPECT_GT(size.width(), 0.5 * 6.3 * 400);
}

TEST(Export, CropLeavesJustTheMarginAndKeepsTextsBeyondTheFrame)
{
    plot::FigureRenderer renderer(small_figure());
    const QImage img = exporting::render_cropped(renderer, kCanvasIn, 400);
    // The edges start inverted, so the first inked pixel sets all four. If there is none, bottom
    // stays -1, which the assertion after the loop catches.
    int top = img.height(), bottom = -1, left = img.width(), right = -1;
    for (int y = 0; y < img.height(); ++y) {
        // Reading the line as QRgb needs an image of 32 bits a pixel. The mask drops the alpha
        // byte, so a pixel counts as ink by its colour alone.
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if ((line[x] & 0xffffff) != 0xffffff) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
    }
    ASSERT_GE(bottom, 0) << "nothing drawn";
    const int margin = 40; // 0.1 in at 400 dpi
    // Text boxes are line boxes (ascent of "l", descent of "p"), so an axis
    // label without ascender or descender, such as "x" or "y", may leave up
    // to a quarter em of its 12 pt size more; the ink never comes closer
    // than the margin.
    const int line_box_slack = 12 * 400 / 72 / 4 + 2;
    // In whole-number division the slack is 4800 / 72 = 66, then 66 / 4 = 16, plus 2, so 18. Each
    // gap must therefore lie between 38 and 58 pixels.
    for (int gap : {top, left, img.height() - 1 - bottom, img.width() - 1 - right}) {
        EXPECT_GE(gap, margin - 2);
        EXPECT_LE(gap, margin + line_box_slack);
    }
    // The text above the frame and the right tick label set their edges exactly.
    EXPECT_LE(top, margin + 4);
    EXPECT_LE(img.width() - 1 - right, margin + 4);
}

TEST(Export, VectorFormatsAreValid)
{
    QTemporaryDir dir;
    plot::FigureRenderer renderer(small_figure());
    const QString svg = dir.filePath("f.svg"), pdf = dir.filePath("f.pdf");
    ASSERT_TRUE(write_figure(renderer, svg.toStdString(), kCanvasIn).ok);
    ASSERT_TRUE(write_figure(renderer, pdf.toStdString(), kCanvasIn).ok);

    QSvgRenderer parsed(svg);
    EXPECT_TRUE(parsed.isValid());
    EXPECT_GT(parsed.viewBoxF().width(), 0);

    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    // The page is the cropped figure: smaller than the canvas, in points.
    const QImage cropped = exporting::render_cropped(renderer, kCanvasIn, 400);
    // The search works only while the page's box stands in the file as plain text, outside any
    // compressed stream.
    const auto box = bytes.indexOf("/MediaBox");
    ASSERT_GE(box, 0);
    const QString media = QString::fromLatin1(bytes.mid(box, 80));
    // Takes what lies between the first pair of brackets and collapses its white space, so that
    // splitting at single spaces gives exactly the four numbers of the box.
    const QStringList nums = media.section('[', 1, 1).section(']', 0, 0).simplified().split(' ');
    ASSERT_EQ(nums.size(), 4);
    EXPECT_NEAR(nums[2].toDouble(), cropped.width() * 72.0 / 400, 2.0);
    EXPECT_NEAR(nums[3].toDouble(), cropped.height() * 72.0 / 400, 2.0);
}

TEST(Export, EncodedBytesAreTheFilesBytes)
{
    QTemporaryDir dir;
    plot::FigureRenderer renderer(small_figure());
    for (const char* name : {"f.png", "f.jpg", "f.tif", "f.svg"}) {
        const std::string path = dir.filePath(name).toStdString();
        // The last argument must be the same here and in encode_figure below, or the two results
        // need not agree byte for byte.
        ASSERT_TRUE(write_figure(renderer, path, kCanvasIn, {100}).ok) << name;
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const auto encoded = exporting::encode_figure(renderer, *exporting::format_for_path(path), kCanvasIn, {100});
        ASSERT_TRUE(encoded.ok) << encoded.error;
        EXPECT_GT(encoded.bytes.size(), 100) << name;
        EXPECT_EQ(encoded.bytes, file.readAll()) << name;
    }
}

TEST(Export, FailuresKeepTheOldFileAndLeaveNoTemporary)
{
    QTemporaryDir dir;
    plot::FigureRenderer renderer(small_figure());
    const QString target = dir.filePath("keep.png");
    ASSERT_TRUE(write_file(target, "old contents"));

    struct Case {
        QString path;
        const char* reason;
    };
    // An empty reason is found in any message, so those rows check only that the write fails and
    // that the message names the path.
    const Case cases[] = {
        {dir.filePath("missing/f.png"), "does not exist"},
        {dir.filePath("keep.bmpx"), "unknown file type"},
        {dir.filePath("keep.png/f.png"), ""}, // parent is a file
        {dir.path(), ""}, // a folder, not a file
    };
    for (const auto& c : cases) {
        const auto r = write_figure(renderer, c.path.toStdString(), kCanvasIn);
        EXPECT_FALSE(r.ok) << c.path.toStdString();
        EXPECT_NE(r.error.find(c.path.toStdString()), std::string::npos) << r.error;
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
    }

    // A disk that fills up mid-write: the file size limit makes writes fail.
    rlimit old_limit{};
    getrlimit(RLIMIT_FSIZE, &old_limit);
    // By default SIGXFSZ ends the process. Ignored, it lets the write beyond the limit return an
    // error that write_figure can report.
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = old_limit;
    // Only the soft limit is lowered. The hard one stays as it was, so the old value can be set
    // again without privileges.
    tiny.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &tiny);
    const auto full = write_figure(renderer, target.toStdString(), kCanvasIn);
    // Both settings go back before anything is checked, so a failed expectation cannot leave later
    // writes under the limit.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(full.ok);
    EXPECT_NE(full.error.find(target.toStdString()), std::string::npos) << full.error;

    EXPECT_EQ(read_file(target), QByteArray("old contents"));
    EXPECT_EQ(files_in(dir.path()), QStringList{"keep.png"});

    // And a good write replaces it completely.
    ASSERT_TRUE(write_figure(renderer, target.toStdString(), kCanvasIn).ok);
    EXPECT_FALSE(QImage(target).isNull());
    EXPECT_EQ(files_in(dir.path()), QStringList{"keep.png"});
}
