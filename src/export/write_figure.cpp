#include "export/write_figure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <new>

#include <QBuffer>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>

#include "export/file_store.h"
#include "export/format_module.h"
#include "export/srgb_profile.h"
#include "memory/large_blocks.h"
#include "plot/figure_renderer.h"

namespace virelle::exporting {

namespace {

std::string fail(const std::string& path, const std::string& cause)
{
    return "cannot write \"" + path + "\": " + cause;
}

void paint_into(const plot::FigureRenderer& renderer, QPainter& painter, const QRect& box, QSizeF size_in, double dpi,
                const plot::PaintOptions& options = {})
{
    // The renderer paints the canvas's background itself; only a box
    // reaching beyond the canvas (texts outside it) needs more.
    const QRectF canvas(QPointF(0, 0), size_in * dpi);
    const auto background = plot::to_qcolor(renderer.style().background);
    if (background && !canvas.contains(QRectF(box)))
        painter.fillRect(QRect(QPoint(0, 0), box.size()), *background);
    painter.translate(-box.topLeft());
    renderer.paint(painter, size_in, dpi, options);
}

std::string no_memory(QSize px, double dpi)
{
    return "not enough memory to draw the figure at " + std::to_string(std::lround(dpi)) + " dpi (" +
        std::to_string(px.width()) + " x " + std::to_string(px.height()) + " pixels)";
}

// The count of painters a device keeps (QPaintDevice::painters), which only
// a painter's end() lowers.
struct PainterCount : QPaintDevice {
    static ushort QPaintDevice::*member() { return &PainterCount::painters; }
};

// Takes the painter off its device after its engine ran out of memory, doing
// what QPainter::end() does but for ending the engine. Qt's PDF and SVG
// writers hold the whole file in memory and compress or copy it at the end,
// so std::bad_alloc may come from any call, end() included; the engine is
// then left half way and still active, and ~QPainter would end it once more
// (writing again, and throwing again, from a destructor). The file is
// dropped: nothing more of it is written.
void give_up(QPainter& painter, QPaintDevice& device)
{
    QPaintEngine* engine = painter.paintEngine();
    if (!engine)
        return;
    engine->setActive(false);
    painter.end(); // its own state only, now that the engine is done
    ushort& painters = device.*PainterCount::member();
    if (painters > 0)
        --painters;
    if (painters == 0)
        engine->setPaintDevice(nullptr);
}

} // namespace

QRect crop_box(const plot::FigureRenderer& renderer, QSizeF size_in, double dpi, FinishedSize finished)
{
    QRectF box = renderer.drawn_bounds(size_in, dpi);
    if (!box.isValid() || box.isEmpty())
        box = QRectF(QPointF(0, 0), size_in * dpi);
    const double m = kCropMarginIn * dpi;
    box.adjust(-m, -m, m, m);
    const auto whole = [](double v) { return static_cast<int>(std::clamp(v, -1e9, 1e9)); };
    int left = whole(std::floor(box.left())), top = whole(std::floor(box.top()));
    int right = whole(std::ceil(box.right())), bottom = whole(std::ceil(box.bottom()));
    // A side of the page's size: the drawing centred, whole pixels kept.
    const auto exactly = [&](double length_in, int& lo, int& hi) {
        if (length_in <= 0)
            return;
        const int want = std::max(1, whole(std::lround(length_in * dpi)));
        lo -= (want - (hi - lo)) / 2;
        hi = lo + want;
    };
    exactly(finished.width_in, left, right);
    exactly(finished.height_in, top, bottom);
    return QRect(QPoint(left, top), QPoint(std::max(left + 1, right) - 1, std::max(top + 1, bottom) - 1));
}

namespace {

// The largest canvas side in [lo, hi] (inches) whose crop side, in pixels,
// is at most `want`; the crop grows with the canvas. Bisection: tick labels
// that come and go make the crop step, which a secant would trip over.
double largest_side_within(double lo, double hi, int want, const std::function<int(double)>& crop_side)
{
    for (int i = 0; i < 40 && hi - lo > 1e-4; ++i) {
        const double mid = (lo + hi) / 2;
        (crop_side(mid) <= want ? lo : hi) = mid;
    }
    return lo;
}

} // namespace

std::optional<QSizeF> canvas_for_finished_size(const plot::FigureRenderer& renderer, FinishedSize finished,
                                               double dpi, QSizeF default_canvas_in, std::string& why)
{
    const double aspect = default_canvas_in.height() / default_canvas_in.width();
    const int want_w = finished.width_in > 0 ? static_cast<int>(std::lround(finished.width_in * dpi)) : 0;
    const int want_h = finished.height_in > 0 ? static_cast<int>(std::lround(finished.height_in * dpi)) : 0;
    // A canvas a little smaller than a side leaves room for its texts and
    // margins; one much larger than the page is never needed.
    constexpr double kSmallest = 0.05;
    const double largest = 4 * std::max({finished.width_in, finished.height_in, default_canvas_in.width()}) + 2;
    QSizeF canvas = default_canvas_in;
    const auto crop = [&](QSizeF c) { return crop_box(renderer, c, dpi).size(); };
    if (want_w && !want_h) {
        const double w = largest_side_within(kSmallest, largest, want_w,
                                             [&](double v) { return crop(QSizeF(v, v * aspect)).width(); });
        canvas = QSizeF(w, w * aspect);
    } else if (want_h && !want_w) {
        const double h = largest_side_within(kSmallest, largest, want_h,
                                             [&](double v) { return crop(QSizeF(v / aspect, v)).height(); });
        canvas = QSizeF(h / aspect, h);
    } else if (want_w && want_h) {
        // Each side mostly follows its own canvas side; a few rounds settle
        // the little that an equal-aspect plot area moves the other.
        canvas = QSizeF(finished.width_in, finished.height_in);
        for (int round = 0; round < 6; ++round) {
            const double h = canvas.height();
            canvas.setWidth(largest_side_within(kSmallest, largest, want_w,
                                                [&](double v) { return crop(QSizeF(v, h)).width(); }));
            const double w = canvas.width();
            canvas.setHeight(largest_side_within(kSmallest, largest, want_h,
                                                 [&](double v) { return crop(QSizeF(w, v)).height(); }));
            const QSize got = crop(canvas);
            if (got.width() <= want_w && got.height() <= want_h && got.width() >= want_w - 2)
                break;
        }
    } else {
        return default_canvas_in;
    }
    const QSize got = crop(canvas);
    const auto too_small = [&](const char* side, double length_in, int got_px) {
        char text[160];
        std::snprintf(text, sizeof text, "the figure needs at least %.1f mm of %s for its texts and margins, not %.1f mm",
                      got_px / dpi * 25.4, side, length_in * 25.4);
        why = text;
    };
    if (want_w && got.width() > want_w) {
        too_small("width", finished.width_in, got.width());
        return std::nullopt;
    }
    if (want_h && got.height() > want_h) {
        too_small("height", finished.height_in, got.height());
        return std::nullopt;
    }
    return canvas;
}

QImage render_cropped(const plot::FigureRenderer& renderer, QSizeF size_in, double dpi, FinishedSize finished)
{
    const QRect box = crop_box(renderer, size_in, dpi, finished);
    QImage image = memory::new_image(box.size(), QImage::Format_RGB32);
    if (image.isNull())
        throw std::bad_alloc();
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
    const QRect box = crop_box(renderer, size_in, dpi, options.finished);
    EncodeResult result;
    try {
        if (const FileFormatRow& row = format_row(format); row.encode)
            return row.encode(render_cropped(renderer, size_in, dpi, options.finished), dpi);
        QBuffer buffer(&result.bytes);
        buffer.open(QIODevice::WriteOnly);
        const auto paint_vector = [&](QPaintDevice& device) {
            QPainter painter;
            if (!painter.begin(&device))
                return false;
            try {
                // The colour raster goes in as it is (Flate in a PDF, PNG in
                // an SVG), never as JPEG.
                painter.setRenderHint(QPainter::LosslessImageRendering);
                paint_into(renderer, painter, box, size_in, dpi, plot::PaintOptions{options.text_as_paths});
                return painter.end();
            } catch (const std::bad_alloc&) {
                give_up(painter, device);
                throw;
            }
        };
        bool written = false;
        if (format == FileFormat::Svg) {
            std::string why;
            const FormatModule* formats = format_module(why);
            if (!formats) {
                result.error = "SVG: " + why;
                return result;
            }
            const std::unique_ptr<QPaintDevice, void (*)(QPaintDevice*)> svg(
                formats->new_svg(&buffer, static_cast<int>(std::lround(dpi)), box.size(),
                                 QString::fromStdString(renderer.figure().title)),
                formats->delete_svg);
            written = svg && paint_vector(*svg);
        } else {
            QPdfWriter pdf(&buffer);
            pdf.setResolution(static_cast<int>(std::lround(dpi)));
            pdf.setTitle(QString::fromStdString(renderer.figure().title));
            pdf.setCreator("Virelle");
            pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
            pdf.setPageSize(QPageSize(QSizeF(box.size()) / dpi, QPageSize::Inch, QString(), QPageSize::ExactMatch));
            written = paint_vector(pdf);
        }
        if (!written) {
            result.bytes.clear();
            result.error = "the picture could not be painted";
            return result;
        }
        if (format == FileFormat::Pdf) {
            std::string why;
            const FormatModule* formats = format_module(why);
            if (!formats || !formats->tag_pdf_as_srgb(result.bytes, srgb_icc_profile_v2(), why)) {
                result.bytes.clear();
                result.error = "PDF: " + why;
                return result;
            }
        }
    } catch (const std::bad_alloc&) {
        result = EncodeResult{};
        const FileFormatRow& row = format_row(format);
        result.error = row.raster ? no_memory(box.size(), dpi)
                                  : "not enough memory to write the " + std::string(row.title) + " file";
        return result;
    }
    result.ok = true;
    return result;
}

WriteResult write_figure(const plot::FigureRenderer& renderer, const std::string& path, QSizeF size_in,
                         const ExportOptions& options)
{
    WriteResult result;
    const auto failed = [&](std::string cause) {
        result.error = fail(path, cause);
        result.cause = std::move(cause);
        return result;
    };
    const auto format = format_for_path(path);
    if (!format)
        return failed(unknown_file_type());
    // Cheap refusals first, before any time goes into the picture.
    if (auto problem = target_problem(path, options.replace_read_only))
        return failed(std::move(*problem));
    const EncodeResult encoded = encode_figure(renderer, *format, size_in, options);
    if (!encoded.ok)
        return failed(encoded.error);
    if (auto problem = store_file(path, std::span<const char>(encoded.bytes.constData(), encoded.bytes.size()),
                                  options.replace_read_only))
        return failed(std::move(*problem));
    result.ok = true;
    return result;
}

} // namespace virelle::exporting
