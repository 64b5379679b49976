// SVG and PDF files carry their texts as text, where the raster files have
// them; outlined on request. Read back with the usual tools: rsvg-convert
// and poppler's pdftoppm, pdftotext and pdffonts (scripts/setup installs
// them).

#include <algorithm>
#include <memory>
#include <string>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include "diagrams/builders.h"
#include "export/write_figure.h"
#include "plot/figure_renderer.h"
#include "settings/diagram_system.h"
#include "support/process_runner.h"
#include "support/settings_fixtures.h"

using namespace virelle;
using exporting::ExportOptions;
using exporting::write_figure;
using virelle::testing::run_tool;

namespace {

const QSizeF kCanvasIn(6.3, 6.3);

// Small rasters and solids: the texts are what is under test.
DiagramSettings quick_settings()
{
    using namespace virelle::testing;
    DiagramSettings s = small_settings(1, 40);
    set_resolutions(s, system_named("hsv2d"), {41});
    set_resolutions(s, system_named("hsv3d"), {24, 10}); // hues, then saturations and values
    return s;
}

// The contents of every <text> element, in document order.
QStringList svg_texts(const QString& path)
{
    QFile f(path);
    QStringList out;
    if (!f.open(QIODevice::ReadOnly))
        return out;
    QXmlStreamReader xml(&f);
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("text"))
            out << xml.readElementText(QXmlStreamReader::IncludeChildElements);
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return out;
}

// Font lines of pdffonts: name, type, encoding, emb, sub, uni, object, generation.
std::vector<QStringList> pdf_fonts(const QString& path)
{
    std::vector<QStringList> out;
    const QStringList lines = run_tool("pdffonts", {path}).out.split('\n', Qt::SkipEmptyParts);
    for (qsizetype i = 2; i < lines.size(); ++i) // after the heading and its rule
        out.push_back(lines[i].split(' ', Qt::SkipEmptyParts));
    return out;
}

std::unique_ptr<plot::FigureRenderer> renderer_for(const DiagramSystem& sys)
{
    return std::make_unique<plot::FigureRenderer>(
        std::make_shared<const DiagramFigure>(builder_for(sys.code)(quick_settings())));
}

} // namespace

TEST(VectorText, EverySystemWritesItsTextsAsTextOrOutlinesOnRequest)
{
    QTemporaryDir dir;
    for (const DiagramSystem& sys : diagram_systems()) {
        SCOPED_TRACE(sys.radio_text);
        const auto renderer = renderer_for(sys);
        const QString svg = dir.filePath("f.svg"), pdf = dir.filePath("f.pdf");
        const QString paths_svg = dir.filePath("p.svg"), paths_pdf = dir.filePath("p.pdf");
        const ExportOptions text{100, false}, outlines{100, true};
        ASSERT_TRUE(write_figure(*renderer, svg.toStdString(), kCanvasIn, text).ok);
        ASSERT_TRUE(write_figure(*renderer, pdf.toStdString(), kCanvasIn, text).ok);
        ASSERT_TRUE(write_figure(*renderer, paths_svg.toStdString(), kCanvasIn, outlines).ok);
        ASSERT_TRUE(write_figure(*renderer, paths_pdf.toStdString(), kCanvasIn, outlines).ok);

        // One <text> per label, each with its label's text.
        QStringList expected;
        for (const plot::TextBox& t : renderer->texts(kCanvasIn, 100))
            expected << t.text;
        QStringList written = svg_texts(svg);
        ASSERT_GE(expected.size(), 2) << "a title and more";
        expected.sort();
        written.sort();
        EXPECT_EQ(written, expected);
        EXPECT_TRUE(svg_texts(paths_svg).isEmpty());

        // The PDF reads back its title, with the fonts it needs embedded.
        const QString title = QString::fromStdString(renderer->figure().title);
        EXPECT_TRUE(run_tool("pdftotext", {pdf, "-"}).out.contains(title)) << title.toStdString();
        const auto fonts = pdf_fonts(pdf);
        EXPECT_FALSE(fonts.empty());
        for (const QStringList& f : fonts) {
            ASSERT_GE(f.size(), 7) << f.join(' ').toStdString();
            EXPECT_EQ(f[f.size() - 5], "yes") << "not embedded: " << f.join(' ').toStdString();
        }
        EXPECT_FALSE(run_tool("pdftotext", {paths_pdf, "-"}).out.contains(title));
        EXPECT_TRUE(pdf_fonts(paths_pdf).empty());
    }
}

namespace {

QImage rgb(const QString& path)
{
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

// Box of the dark pixels of `img` within `r`; empty when there are none.
QRect ink_in(const QImage& img, const QRect& r)
{
    QRect box;
    const QRect within = r & img.rect();
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if (qGray(img.pixel(x, y)) < 128)
                box |= QRect(x, y, 1, 1);
    return box;
}

// Pixels that are not white within `band` pixels of the image's edge.
int ink_at_edge(const QImage& img, int band)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const bool edge = x < band || y < band || x >= img.width() - band || y >= img.height() - band;
            const QRgb c = img.pixel(x, y);
            n += edge && std::min({qRed(c), qGreen(c), qBlue(c)}) < 245;
        }
    return n;
}

} // namespace

TEST(VectorText, SvgAndPdfShowTheirLabelsWhereThePngHasThem)
{
    // At 100 dpi a file's page is the PNG's picture, pixel for pixel. Read
    // back by other programs, the texts land within a pixel or two of where
    // the PNG has their ink, and nothing reaches the page's edge.
    QTemporaryDir dir;
    for (const int code : {6, 1}) {
        const DiagramSystem& sys = *find_system(code);
        SCOPED_TRACE(sys.radio_text);
        const auto renderer = renderer_for(sys);
        const QString svg = dir.filePath("f.svg"), pdf = dir.filePath("f.pdf");
        ASSERT_TRUE(write_figure(*renderer, svg.toStdString(), kCanvasIn, ExportOptions{100, false}).ok);
        ASSERT_TRUE(write_figure(*renderer, pdf.toStdString(), kCanvasIn, ExportOptions{100, false}).ok);
        const QImage png = exporting::render_cropped(*renderer, kCanvasIn, 100);
        const QString svg_png = dir.filePath("svg.png"), pdf_png = dir.filePath("pdf");
        run_tool("rsvg-convert",
                 {"-w", QString::number(png.width()), "-h", QString::number(png.height()), "-b", "white", "-o", svg_png,
                  svg});
        run_tool("pdftoppm", {"-r", "100", "-png", "-singlefile", pdf, pdf_png});

        const QRectF crop = exporting::crop_box(*renderer, kCanvasIn, 100);
        const auto texts = renderer->texts(kCanvasIn, 100);
        for (const auto& [name, img] : {std::pair{"svg", rgb(svg_png)}, std::pair{"pdf", rgb(pdf_png + ".png")}}) {
            ASSERT_FALSE(img.isNull()) << name;
            // A PDF page is a whole number of points, up to two more than the picture.
            EXPECT_GE(img.width(), png.width() - 1) << name;
            EXPECT_LE(img.width(), png.width() + 3) << name;
            EXPECT_GE(img.height(), png.height() - 1) << name;
            EXPECT_LE(img.height(), png.height() + 3) << name;
            EXPECT_EQ(ink_at_edge(img, 4), 0) << name << ": ink at the page's edge";
            for (const plot::TextBox& t : texts) {
                const QRect region = t.box.translated(-crop.topLeft()).toAlignedRect().adjusted(-3, -3, 3, 3);
                const QRect want = ink_in(png, region), got = ink_in(img, region);
                ASSERT_FALSE(want.isEmpty()) << t.text.toStdString();
                ASSERT_FALSE(got.isEmpty()) << name << ": no ink for " << t.text.toStdString();
                const std::string what = std::string(name) + " \"" + t.text.toStdString() + "\"";
                EXPECT_NEAR(got.left(), want.left(), 1) << what;
                EXPECT_NEAR(got.right(), want.right(), 1) << what;
                EXPECT_NEAR(got.top(), want.top(), 1) << what;
                EXPECT_NEAR(got.bottom(), want.bottom(), 1) << what;
            }
        }
    }
}
