// What SVG and PDF files hold besides their texts: the colour raster,
// losslessly and cell for cell, read back with poppler's pdfimages and
// rsvg-convert (scripts/setup installs them).

#include <memory>
#include <string>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "diagrams/builders.h"
#include "export/write_figure.h"
#include "figure_parts.h"
#include "plot/figure_renderer.h"
#include "settings/diagram_system.h"

using namespace virelle;
using exporting::ExportOptions;
using exporting::write_figure;
using virelle::testing::flat_plot;

namespace {

const QSizeF kCanvasIn(6.3, 6.3);

bool run(const QString& tool, const QStringList& args, QString* out = nullptr)
{
    if (QStandardPaths::findExecutable(tool).isEmpty()) {
        ADD_FAILURE() << tool.toStdString() << " is missing (scripts/setup installs it)";
        return false;
    }
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(120000)) {
        p.kill();
        ADD_FAILURE() << tool.toStdString() << " did not finish";
        return false;
    }
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

DiagramSettings quick_settings()
{
    DiagramSettings s;
    s.xy_resolution = s.uv_resolution = s.usvs_resolution = s.ab_resolution = 90;
    s.HS_resolution = 91;
    s.theta_resolution = 24;
    s.r_resolution = s.z_resolution = 10;
    return s;
}

QByteArray read_all(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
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
        EXPECT_FALSE(read_all(pdf).contains("DCTDecode")) << "a JPEG stream in the PDF";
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
        int wrong = 0;
        for (int j = 0; j < r.rows; ++j)
            for (int i = 0; i < r.cols; ++i)
                wrong += img.pixel(i, r.rows - 1 - j) !=
                    plot::to_qrgb(r.colours[static_cast<size_t>(j) * r.cols + i], renderer.style().background);
        EXPECT_EQ(wrong, 0);
        // Enlarged cells stay flat in a viewer.
        QString list;
        ASSERT_TRUE(run("pdfimages", {"-list", pdf}, &list));
        EXPECT_TRUE(list.contains(QRegularExpression(QStringLiteral("\\bimage\\s+no\\b")))) << list.toStdString();
    }
}
