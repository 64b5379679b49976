// Figures sized for the page: --width and --height give the finished,
// cropped figure its size, exactly in raster pixels at the dpi and in the
// PDF's page, with texts kept at their sizes in points.

#include <cmath>
#include <memory>

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "diagrams/builders.h"
#include "export/write_figure.h"
#include "plot/figure_renderer.h"
#include "settings/diagram_system.h"

using namespace virelle;
using exporting::FinishedSize;

namespace {

const QSizeF kDefaultCanvasIn(6.3, 6.3);

plot::FigureRenderer renderer_of(int code)
{
    DiagramSettings s;
    s.System_No = code;
    s.xy_resolution = s.uv_resolution = s.ab_resolution = s.usvs_resolution = s.HS_resolution = 60;
    return plot::FigureRenderer(std::make_shared<const DiagramFigure>(builder_for(code)(s)));
}

QImage png_of(const plot::FigureRenderer& r, FinishedSize finished, double dpi, QSizeF* canvas_in = nullptr)
{
    std::string why;
    const auto canvas = exporting::canvas_for_finished_size(r, finished, dpi, kDefaultCanvasIn, why);
    EXPECT_TRUE(canvas) << why;
    if (canvas_in)
        *canvas_in = canvas.value_or(kDefaultCanvasIn);
    exporting::ExportOptions options;
    options.dpi = dpi;
    options.finished = finished;
    const auto encoded =
        exporting::encode_figure(r, exporting::FileFormat::Png, canvas.value_or(kDefaultCanvasIn), options);
    EXPECT_TRUE(encoded.ok) << encoded.error;
    return QImage::fromData(encoded.bytes).convertToFormat(QImage::Format_RGB32);
}

} // namespace

// Every system at a column's width and at a given height: exactly the pixels
// the length gives at the dpi, the drawing filling the side it was sized by
// (its own crop, drawing and margin, falls short of it by a pixel or two of
// rounding at most).
TEST(FinishedSize, RasterSidesAreTheLengthAtTheDpi)
{
    struct Case {
        FinishedSize finished;
        double dpi;
        int width_px, height_px; // 0: follows the figure
    };
    const Case cases[] = {
        {{89 / 25.4, 0}, 600, 2102, 0}, // a journal column, 89 mm
        {{0, 2.0}, 100, 0, 200},
        {{3.5, 2.5}, 300, 1050, 750},
    };
    for (const DiagramSystem& sys : diagram_systems()) {
        const auto r = renderer_of(sys.code);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(sys.radio_text) + " at " + std::to_string(c.width_px) + " x " +
                         std::to_string(c.height_px));
            QSizeF canvas;
            const QImage img = png_of(r, c.finished, c.dpi, &canvas);
            ASSERT_FALSE(img.isNull());
            if (c.width_px) {
                EXPECT_EQ(img.width(), c.width_px);
            }
            if (c.height_px) {
                EXPECT_EQ(img.height(), c.height_px);
            }
            const QSize natural = exporting::crop_box(r, canvas, c.dpi).size();
            if (c.width_px && !c.height_px) {
                EXPECT_GE(natural.width(), c.width_px - 3);
            } else if (c.height_px && !c.width_px) {
                EXPECT_GE(natural.height(), c.height_px - 3);
            } else {
                // Both given: the figure's aspect decides which side it fills.
                EXPECT_TRUE(natural.width() >= c.width_px - 3 || natural.height() >= c.height_px - 3);
            }
        }
    }
}

// The PDF's page is the length given; its texts keep their sizes in points
// (the tick labels as tall in a narrow figure as in the default one).
TEST(FinishedSize, PdfPageIsTheLengthAndTextsKeepTheirPoints)
{
    const auto r = renderer_of(3);
    const auto pdf = [&](FinishedSize finished) {
        std::string why;
        const auto canvas = exporting::canvas_for_finished_size(r, finished, exporting::kSaveDpi, kDefaultCanvasIn,
                                                                why);
        EXPECT_TRUE(canvas) << why;
        exporting::ExportOptions options;
        options.finished = finished;
        const auto encoded =
            exporting::encode_figure(r, exporting::FileFormat::Pdf, canvas.value_or(kDefaultCanvasIn), options);
        EXPECT_TRUE(encoded.ok) << encoded.error;
        return encoded.bytes;
    };
    const QByteArray narrow = pdf({89 / 25.4, 0});
    const auto box = QRegularExpression(QStringLiteral("/MediaBox \\[\\s*0 0 ([0-9.]+) ([0-9.]+)\\s*\\]"))
                         .match(QString::fromLatin1(narrow));
    ASSERT_TRUE(box.hasMatch());
    EXPECT_NEAR(box.captured(1).toDouble(), 252.3, 0.5);

    // pdftotext's boxes of the tick label "0.4" in both files.
    QTemporaryDir dir;
    const auto tick_height = [&](const QByteArray& bytes, const QString& name) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), f.fileName(), QStringLiteral("-")});
        EXPECT_TRUE(p.waitForFinished(60000)) << "pdftotext (scripts/setup installs it)";
        const auto word = QRegularExpression(QStringLiteral("yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\">0\\.4<"))
                              .match(QString::fromUtf8(p.readAllStandardOutput()));
        EXPECT_TRUE(word.hasMatch());
        return word.captured(2).toDouble() - word.captured(1).toDouble();
    };
    const double in_column = tick_height(narrow, QStringLiteral("narrow.pdf"));
    EXPECT_GT(in_column, 5);
    EXPECT_NEAR(in_column, tick_height(pdf({}), QStringLiteral("default.pdf")), 0.01);
}

// A side too small for the figure's texts and margins is refused, naming
// what it needs; the command line refuses lengths it cannot read.
TEST(FinishedSize, TooSmallOrUnreadableLengthsAreRefused)
{
    std::string why;
    EXPECT_FALSE(exporting::canvas_for_finished_size(renderer_of(1), {20 / 25.4, 0}, 400, kDefaultCanvasIn, why));
    EXPECT_TRUE(QString::fromStdString(why).contains(QRegularExpression(QStringLiteral(
        "^the figure needs at least [0-9.]+ mm of width for its texts and margins, not 20.0 mm$"))))
        << why;

    struct Case {
        QStringList args;
        const char* says;
    };
    const Case cases[] = {
        {{"--width", "89"}, "--width \"89\": give a length with its unit"},
        {{"--width", "89 furlongs"}, "give a length with its unit"},
        {{"--height", "5mm"}, "from 12.7 mm to 1016 mm"},
        {{"--width", "2m"}, "give a length with its unit"},
        {{"--width", "nanmm"}, "give a length with its unit"},
        {{"--width", "89mm", "--size", "300x300"}, "--size sets the canvas, --width the finished figure"},
        {{"--width", "20mm"}, "needs at least"},
        {{"--width", "1000mm", "--dpi", "1200"}, "lower --dpi"},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QProcess p;
        p.start(QStringLiteral(VIRELLE_RENDER_BINARY),
                QStringList{"uv", "--set", "uv_resolution=20", "-o", dir.filePath("x.png")} + c.args);
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 2);
        EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(QString::fromUtf8(c.says)));
        EXPECT_FALSE(QFile::exists(dir.filePath("x.png")));
    }
    // Units in any case, a space before them, points and centimetres.
    for (const char* length : {"252pt", "8.9cm", "3.504 IN", "89 mm"}) {
        SCOPED_TRACE(length);
        QProcess p;
        p.start(QStringLiteral(VIRELLE_RENDER_BINARY),
                {"uv", "--set", "uv_resolution=20", "--dpi", "100", "--width", length, "-o", dir.filePath("y.png")});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        EXPECT_NEAR(QImage(dir.filePath("y.png")).width(), 350, 1);
    }
}
