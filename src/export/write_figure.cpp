#include "export/write_figure.h"

#include <algorithm>
#include <cmath>

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>

#include "plot/figure_renderer.h"

namespace virelle::exporting {

namespace {

QString qpath(const std::string& p)
{
    return QString::fromStdString(p);
}

std::string fail(const std::string& path, const QString& reason)
{
    return "cannot write \"" + path + "\": " + reason.toStdString();
}

void paint_into(const plot::FigureRenderer& renderer, QPainter& painter, const QRectF& box, QSizeF size_in, double dpi,
                const plot::PaintOptions& options = {})
{
    if (const auto background = plot::to_qcolor(renderer.style().background))
        painter.fillRect(QRectF(QPointF(0, 0), box.size()), *background);
    painter.translate(-box.topLeft());
    renderer.paint(painter, size_in, dpi, options);
}

} // namespace

QRectF crop_box(const plot::FigureRenderer& renderer, QSizeF size_in, double dpi)
{
    QRectF box = renderer.drawn_bounds(size_in, dpi);
    if (!box.isValid() || box.isEmpty())
        box = QRectF(QPointF(0, 0), size_in * dpi);
    const double m = kCropMarginIn * dpi;
    return box.adjusted(-m, -m, m, m);
}

std::optional<FileFormat> format_for_path(const std::string& path)
{
    const QString ext = QFileInfo(qpath(path)).suffix().toLower();
    if (ext == "png")
        return FileFormat::Png;
    if (ext == "jpg" || ext == "jpeg")
        return FileFormat::Jpeg;
    if (ext == "tif" || ext == "tiff")
        return FileFormat::Tiff;
    if (ext == "svg")
        return FileFormat::Svg;
    if (ext == "pdf")
        return FileFormat::Pdf;
    return std::nullopt;
}

QImage render_cropped(const plot::FigureRenderer& renderer, QSizeF size_in, double dpi)
{
    const QRectF box = crop_box(renderer, size_in, dpi);
    const QSize px(std::max(1, static_cast<int>(std::floor(box.width()))),
                   std::max(1, static_cast<int>(std::floor(box.height()))));
    QImage image(px, QImage::Format_RGB32);
    const int dpm = static_cast<int>(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paint_into(renderer, painter, box, size_in, dpi);
    painter.end();
    return image;
}

EncodeResult encode_figure(const plot::FigureRenderer& renderer, FileFormat format, QSizeF size_in,
                           const ExportOptions& options)
{
    const double dpi = options.dpi;
    EncodeResult result;
    QBuffer buffer(&result.bytes);
    buffer.open(QIODevice::WriteOnly);

    bool written = false;
    QString why;
    const bool vector = format == FileFormat::Svg || format == FileFormat::Pdf;
    const QRectF box = vector ? crop_box(renderer, size_in, dpi) : QRectF();
    auto paint_vector = [&](QPaintDevice& device) {
        QPainter painter;
        if (painter.begin(&device)) {
            paint_into(renderer, painter, box, size_in, dpi, plot::PaintOptions{options.text_as_paths});
            if (painter.end())
                return true;
        }
        why = "the picture could not be painted";
        return false;
    };
    switch (format) {
    case FileFormat::Png:
    case FileFormat::Jpeg:
    case FileFormat::Tiff: {
        const QImage image = render_cropped(renderer, size_in, dpi);
        const char* name = format == FileFormat::Png ? "png" : format == FileFormat::Jpeg ? "jpeg" : "tiff";
        QImageWriter writer(&buffer, name);
        if (format == FileFormat::Png)
            // Qt's PNG writer takes the zlib level from the quality: 89 is
            // the highest quality that still compresses, zlib's fastest level.
            // A 400 dpi figure encodes about twice as fast as by default for
            // a file about a third larger (flat colours compress well anyway).
            writer.setQuality(89);
        else if (format == FileFormat::Jpeg)
            writer.setQuality(95);
        else
            writer.setCompression(1); // LZW: lossless and widely read
        written = writer.write(image);
        if (!written)
            why = writer.errorString();
        break;
    }
    case FileFormat::Svg: {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setResolution(static_cast<int>(std::lround(dpi)));
        svg.setSize(box.size().toSize());
        svg.setViewBox(QRectF(QPointF(0, 0), box.size()));
        svg.setTitle(QString::fromStdString(renderer.figure().title));
        written = paint_vector(svg);
        break;
    }
    case FileFormat::Pdf: {
        QPdfWriter pdf(&buffer);
        pdf.setResolution(static_cast<int>(std::lround(dpi)));
        pdf.setTitle(QString::fromStdString(renderer.figure().title));
        pdf.setCreator("Virelle");
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setPageSize(QPageSize(box.size() / dpi, QPageSize::Inch, QString(), QPageSize::ExactMatch));
        written = paint_vector(pdf);
        break;
    }
    }

    if (!written) {
        result.bytes.clear();
        result.error = (why.isEmpty() ? QStringLiteral("the picture could not be encoded") : why).toStdString();
        return result;
    }
    result.ok = true;
    return result;
}

WriteResult write_figure(const plot::FigureRenderer& renderer, const std::string& path, QSizeF size_in,
                         const ExportOptions& options)
{
    WriteResult result;
    const auto format = format_for_path(path);
    if (!format) {
        result.error = fail(path, "unknown file type (use .png, .jpg, .tif, .svg or .pdf)");
        return result;
    }
    const QFileInfo info(qpath(path));
    if (!info.absoluteDir().exists()) {
        result.error = fail(path, "folder \"" + info.absolutePath() + "\" does not exist");
        return result;
    }
    if (info.isDir()) {
        result.error = fail(path, "it is a folder");
        return result;
    }

    QSaveFile file(qpath(path));
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = fail(path, file.errorString());
        return result;
    }
    const EncodeResult encoded = encode_figure(renderer, *format, size_in, options);
    if (!encoded.ok) {
        file.cancelWriting();
        result.error = fail(path, QString::fromStdString(encoded.error));
        return result;
    }
    if (file.write(encoded.bytes) != encoded.bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        result.error = fail(path, why);
        return result;
    }
    if (!file.commit()) {
        result.error = fail(path, file.errorString());
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace virelle::exporting
