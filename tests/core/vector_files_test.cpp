// What SVG and PDF files hold besides their texts: the colour raster,
// losslessly and cell for cell, read back with poppler's pdfimages and
// rsvg-convert (scripts/setup installs them).

#include <functional>
#include <memory>
#include <string>

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <lcms2.h>

#include "diagrams/builders.h"
#include "export/write_figure.h"
#include "figure_parts.h"
#include "plot/figure_renderer.h"
#include "settings/diagram_system.h"
#include "support/file_helpers.h"
#include "support/process_runner.h"
#include "support/settings_fixtures.h"

using namespace virelle;
using exporting::ExportOptions;
using exporting::write_figure;
using virelle::testing::flat_plot;
using virelle::testing::read_file;

namespace {

const QSizeF kCanvasIn(6.3, 6.3);

bool run(const QString& tool, const QStringList& args, QString* out = nullptr)
{
    const virelle::testing::RunResult r = virelle::testing::run_tool(tool, args, 120000);
    if (out)
        *out = r.out;
    return r.status == 0;
}

DiagramSettings quick_settings()
{
    using namespace virelle::testing;
    DiagramSettings s = small_settings(1, 90);
    set_resolutions(s, system_named("hsv2d"), {91});
    set_resolutions(s, system_named("hsv3d"), {24, 10}); // hues, then saturations and values
    return s;
}

// A flat n x n grid of cells at height z over 0..1 x 0..1; colour(r, c) per cell.
ColourSurface plane(double z, int n, const std::function<RGB(int, int)>& colour)
{
    ColourSurface s;
    s.rows = s.cols = n + 1;
    std::vector<double> x, y;
    for (int r = 0; r <= n; ++r)
        for (int c = 0; c <= n; ++c) {
            x.push_back(static_cast<double>(c) / n);
            y.push_back(static_cast<double>(r) / n);
            s.z.push_back(z);
            s.colours.push_back(colour(std::min(r, n - 1), std::min(c, n - 1)));
        }
    s.x = shared_values(std::move(x));
    s.y = shared_values(std::move(y));
    return s;
}

std::shared_ptr<const DiagramFigure> solid(std::vector<ColourSurface> surfaces)
{
    // Whole strings moved in (assigning the literals trips a GCC 12 false warning).
    using namespace std::string_literals;
    auto f = std::make_shared<DiagramFigure>();
    f->title = "Solid"s;
    SolidPlot& plot = f->plot.emplace<SolidPlot>();
    plot.x_label = "X"s;
    plot.y_label = "Y"s;
    plot.z_label = "Z"s;
    plot.surfaces = std::move(surfaces);
    return f;
}

QImage rgb(const QString& path)
{
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

// The PDF and the SVG of a figure read back at 100 dpi by poppler and librsvg.
std::pair<QImage, QImage> vector_renders(const plot::FigureRenderer& renderer, const QTemporaryDir& dir)
{
    const QString pdf = dir.filePath("f.pdf"), svg = dir.filePath("f.svg");
    EXPECT_TRUE(write_figure(renderer, pdf.toStdString(), kCanvasIn).ok);
    EXPECT_TRUE(write_figure(renderer, svg.toStdString(), kCanvasIn).ok);
    run("pdftoppm", {"-r", "100", "-png", "-singlefile", pdf, dir.filePath("pdf")});
    run("rsvg-convert", {"-b", "white", "--dpi-x", "100", "--dpi-y", "100", "-o", dir.filePath("svg.png"), svg});
    return {rgb(dir.filePath("pdf.png")), rgb(dir.filePath("svg.png"))};
}

// Pixels inside smooth areas of `want` (each channel of every pixel within
// two of it no more than 30 off) that `got` shows more than 40 off: cracks
// and holes, where texts, lines and cell edges (anti-aliased differently by
// every renderer) do not count.
int cracks(const QImage& want, const QImage& got)
{
    const int w = std::min(want.width(), got.width()), h = std::min(want.height(), got.height());
    const auto off = [](QRgb a, QRgb b) {
        return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
    };
    int n = 0;
    for (int y = 2; y < h - 2; ++y)
        for (int x = 2; x < w - 2; ++x) {
            const QRgb c = want.pixel(x, y);
            bool smooth = true;
            for (int dy = -2; dy <= 2 && smooth; ++dy)
                for (int dx = -2; dx <= 2 && smooth; ++dx)
                    smooth = off(want.pixel(x + dx, y + dy), c) <= 30;
            n += smooth && off(got.pixel(x, y), c) > 40;
        }
    return n;
}

} // namespace

TEST(VectorFiles, PdfRastersAreLosslessAndDecodeToTheRastersColours)
{
    QTemporaryDir dir;
    for (const DiagramSystem& sys : diagram_systems()) {
        SCOPED_TRACE(sys.radio_text);
        const auto figure = std::make_shared<const DiagramFigure>(builder_for(sys.code)(quick_settings()));
        plot::FigureRenderer renderer(figure);
        const QString pdf = dir.filePath(QStringLiteral("f%1.pdf").arg(sys.code));
        ASSERT_TRUE(write_figure(renderer, pdf.toStdString(), kCanvasIn).ok);
        EXPECT_FALSE(read_file(pdf).contains("DCTDecode")) << "a JPEG stream in the PDF";
        if (!figure->flat())
            continue;

        // The one image in the file is the raster, sample for sample, the
        // bottom row of the picture being row 0.
        const QString prefix = dir.filePath(QStringLiteral("img%1").arg(sys.code));
        ASSERT_TRUE(run("pdfimages", {"-png", pdf, prefix}));
        const QStringList images = QDir(dir.path()).entryList({QStringLiteral("img%1-*.png").arg(sys.code)});
        ASSERT_EQ(images.size(), 1) << images.join(' ').toStdString();
        const QImage img = QImage(dir.filePath(images.front())).convertToFormat(QImage::Format_RGB32);
        const ColourRaster& r = flat_plot(*figure).raster;
        ASSERT_EQ(img.width(), r.cols);
        ASSERT_EQ(img.height(), r.rows);
        const QRgb background = plot::to_qrgb(renderer.style().background, renderer.style().background);
        int wrong = 0;
        for (int j = 0; j < r.rows; ++j)
            for (int i = 0; i < r.cols; ++i)
                wrong += img.pixel(i, r.rows - 1 - j) != (pixel_has_colour(r.pixel(j, i)) ? r.pixel(j, i) : background);
        EXPECT_EQ(wrong, 0);
        // Enlarged cells stay flat in a viewer.
        QString list;
        ASSERT_TRUE(run("pdfimages", {"-list", pdf}, &list));
        EXPECT_TRUE(list.contains(QRegularExpression(QStringLiteral("\\bimage\\s+no\\b")))) << list.toStdString();
    }
}

TEST(VectorFiles, SolidFiguresHoldTheCellsThatShowAndLookAsThePictureDoes)
{
    // The default cylinder: about a quarter of its cells show; the files
    // hold those (neighbours of one colour as one shape) and, read back,
    // look as the PNG does: no cracks, no holes.
    QTemporaryDir dir;
    const auto figure = std::make_shared<const DiagramFigure>(build_HSV_cylinder(DiagramSettings{}));
    plot::FigureRenderer renderer(figure);
    size_t cells = 0;
    for (const ColourSurface& surface : figure->solid()->surfaces)
        cells += static_cast<size_t>(surface.rows - 1) * static_cast<size_t>(surface.cols - 1);
    const auto [pdf, svg] = vector_renders(renderer, dir);
    const qsizetype shapes = read_file(dir.filePath("f.svg")).count("<path");
    EXPECT_LT(shapes, static_cast<qsizetype>(cells / 4)) << cells << " cells";
    EXPECT_GT(shapes, static_cast<qsizetype>(cells / 10)) << cells << " cells";

    const QImage png = exporting::render_cropped(renderer, kCanvasIn, 100);
    ASSERT_FALSE(pdf.isNull());
    ASSERT_FALSE(svg.isNull());
    EXPECT_LE(cracks(png, pdf), 3);
    EXPECT_LE(cracks(png, svg), 3);
}

TEST(VectorFiles, NeighbouringCellsReachUnderEachOtherSoNoBackgroundShowsBetween)
{
    // A plane of one cell and the same plane as 40 x 40 cells, of one colour
    // (merged into strips) and of a colour per cell (each its own shape):
    // wherever the single cell covers a pixel fully, the grid does too, and
    // nothing of the light panes behind bleeds through its seams.
    QTemporaryDir dir;
    const auto green = [](int, int) { return RGB{0, 0.5, 0}; };
    const auto greens = [](int r, int c) { return RGB{0, 0.4 + 0.005 * ((r * 7 + c * 3) % 40), 0}; };
    const auto [one_pdf, one_svg] = vector_renders(plot::FigureRenderer(solid({plane(0.5, 1, green)})), dir);
    ASSERT_FALSE(one_pdf.isNull());
    ASSERT_FALSE(one_svg.isNull());
    for (const auto& colour : {std::function<RGB(int, int)>(green), std::function<RGB(int, int)>(greens)}) {
        plot::FigureRenderer renderer(solid({plane(0.5, 40, colour)}));
        const auto [pdf, svg] = vector_renders(renderer, dir);
        for (const auto& [name, one, img] : {std::tuple{"pdf", one_pdf, pdf}, std::tuple{"svg", one_svg, svg}}) {
            ASSERT_FALSE(img.isNull()) << name;
            int full = 0, bled = 0;
            for (int y = 0; y < std::min(one.height(), img.height()); ++y)
                for (int x = 0; x < std::min(one.width(), img.width()); ++x) {
                    const QRgb c = one.pixel(x, y);
                    if (qRed(c) != 0 || qBlue(c) != 0 || qGreen(c) != 128)
                        continue; // not fully inside the single cell
                    ++full;
                    const QRgb g = img.pixel(x, y);
                    bled += qRed(g) > 6 || qBlue(g) > 6;
                }
            EXPECT_GT(full, 10000) << name;
            EXPECT_EQ(bled, 0) << name;
        }
    }
}

// The colours of a PDF are declared sRGB for print workflows: an sRGB output
// intent whose profile is a version 2 sRGB profile (read with Little CMS and
// held to the published D50-adapted colorants of IEC 61966-2-1), DefaultRGB
// on the page, no colour space left as bare DeviceRGB, images ICC-based, and
// a file qpdf finds sound.
TEST(VectorFiles, PdfColoursAreDeclaredSrgb)
{
    QTemporaryDir dir;
    for (const int code : {1, 6}) { // a flat figure with a raster, a solid one
        const DiagramSystem& sys = *find_system(code);
        SCOPED_TRACE(sys.radio_text);
        const auto figure = std::make_shared<const DiagramFigure>(builder_for(sys.code)(quick_settings()));
        plot::FigureRenderer renderer(figure);
        const QString pdf = dir.filePath(QStringLiteral("f%1.pdf").arg(code));
        const QString qdf = dir.filePath(QStringLiteral("f%1.qdf").arg(code));
        ASSERT_TRUE(write_figure(renderer, pdf.toStdString(), kCanvasIn).ok);
        ASSERT_TRUE(run("qpdf", {"--check", pdf}));
        ASSERT_TRUE(run("qpdf", {"--qdf", "--object-streams=disable", pdf, qdf}));
        const QString text = QString::fromLatin1(read_file(qdf));

        EXPECT_EQ(text.count("/DeviceRGB"), text.count("/Alternate /DeviceRGB")) << "DeviceRGB left untagged";
        EXPECT_TRUE(text.contains("/DefaultRGB"));
        const auto intent = QRegularExpression(
                                QStringLiteral("/DestOutputProfile (\\d+) 0 R\\s*/Info \\(sRGB IEC61966-2.1\\)\\s*"
                                               "/OutputConditionIdentifier \\(sRGB IEC61966-2.1\\)\\s*"
                                               "/RegistryName \\(http://www.color.org\\)\\s*/S /GTS_PDFA1\\s*"
                                               "/Type /OutputIntent"))
                                .match(text);
        ASSERT_TRUE(intent.hasMatch()) << "no sRGB output intent";
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("/OutputIntents \\[\\s*\\d+ 0 R\\s*\\]"))));

        const QString icc = dir.filePath(QStringLiteral("f%1.icc").arg(code));
        QProcess show;
        show.setStandardOutputFile(icc);
        show.start("qpdf", {"--show-object=" + intent.captured(1), "--filtered-stream-data", pdf});
        ASSERT_TRUE(show.waitForFinished(60000) && show.exitCode() == 0);
        const QByteArray bytes = read_file(icc);
        const std::unique_ptr<void, decltype(&cmsCloseProfile)> profile(
            cmsOpenProfileFromMem(bytes.constData(), static_cast<cmsUInt32Number>(bytes.size())), cmsCloseProfile);
        ASSERT_TRUE(profile);
        EXPECT_EQ(cmsGetColorSpace(profile.get()), cmsSigRgbData);
        EXPECT_LT(cmsGetProfileVersion(profile.get()), 3.0);
        struct Colorant {
            cmsTagSignature tag;
            double X, Y, Z;
        };
        for (const Colorant& c : {Colorant{cmsSigRedColorantTag, 0.4360747, 0.2225045, 0.0139322},
                                  Colorant{cmsSigGreenColorantTag, 0.3850649, 0.7168786, 0.0971045},
                                  Colorant{cmsSigBlueColorantTag, 0.1430804, 0.0606169, 0.7141733}}) {
            const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile.get(), c.tag));
            ASSERT_TRUE(xyz);
            EXPECT_NEAR(xyz->X, c.X, 1e-3);
            EXPECT_NEAR(xyz->Y, c.Y, 1e-3);
            EXPECT_NEAR(xyz->Z, c.Z, 1e-3);
        }

        QString list;
        ASSERT_TRUE(run("pdfimages", {"-list", pdf}, &list));
        for (const QString& line : list.split('\n', Qt::SkipEmptyParts).mid(2))
            EXPECT_EQ(line.simplified().section(' ', 5, 5), "icc") << line.toStdString();
    }
}
