/*
 * Takes a request through building, styling, sizing and export, and reports a failure as a Refusal
 * with an exit code, or nullopt on success. FigureWriter::write sets up Qt on its first call, then
 * sends the picture either to a file or, encoded in memory, to standard output.
 * hold_standard_streams records a closed standard output in a flag that the second path reads, so
 * it has to run before any file is opened and before the first write.
 */
#include "render_cli/figure_writer.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <new>
#include <string>
#include <unistd.h>

#include <QGuiApplication>

#include "diagrams/builders.h"
#include "diagrams/overlays.h"
#include "diagrams/typeface.h"
#include "export/file_store.h"
#include "export/picture_limits.h"
#include "export/write_figure.h"
#include "figure/figure.h"
#include "plot/figure_renderer.h"
#include "plot/painting_thread.h"
#include "render_cli/figure_fonts.h"

namespace virelle::cli {

namespace {

// Headless runs (scripts, cron, CI) have no session runtime folder; Qt's note
// about it says nothing about the figure, so it is not passed on.
void quiet_qt_messages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    // Messages go to standard error, since standard output may be carrying the picture's bytes.
    std::cerr << qFormatLogMessage(type, context, message).toStdString() << '\n';
}

exporting::ExportOptions export_options(const Request& request)
{
    // The values are matched to the fields of ExportOptions by position, so their order here must
    // follow the order there.
    return {request.dpi, request.text_as_paths, request.force, request.finished};
}

Refusal write_failure(const std::string& message)
{
    return {kExitWriteFailed, message};
}

// Standard output was closed when the program started (it then leads to
// /dev/null, so that no file the program opens takes its number).
bool g_standard_output_closed = false;

std::optional<Refusal> write_to_standard_output(const plot::FigureRenderer& renderer, const Request& request,
                                                QSizeF size_in)
{
    if (g_standard_output_closed)
        return write_failure("cannot write to standard output: standard output is closed");
    // The whole picture is encoded before the first byte goes out, so a failed encoding leaves
    // standard output empty.
    const auto encoded = exporting::encode_figure(renderer, request.format, size_in, export_options(request));
    if (!encoded.ok)
        return write_failure("cannot write to standard output: " + encoded.error);
    const auto size = static_cast<std::size_t>(encoded.bytes.size());
    // fwrite may only fill the stdio buffer; the flush makes a full disk or similar failure show
    // up here, while it can still be reported.
    if (std::fwrite(encoded.bytes.constData(), 1, size, stdout) != size || std::fflush(stdout) != 0)
        return write_failure(std::string("cannot write to standard output: ") + std::strerror(errno));
    return std::nullopt;
}

} // namespace

// The program name is kept as a pointer, not copied, so it must outlive the writer. The null entry
// ends the list as argv requires.
FigureWriter::FigureWriter(char* program) : qt_argv_{program, nullptr} { }

// Defined here because the header only forward-declares QGuiApplication, and unique_ptr needs the
// complete type to delete it.
FigureWriter::~FigureWriter() = default;

std::optional<Refusal> FigureWriter::write(const Request& request)
{
    try {
        start();
        DiagramFigure figure = build_diagram(request.settings, request.figure_options);
        apply_type(figure, request.type);
        plot::FigureRenderer renderer(std::make_shared<const DiagramFigure>(std::move(figure)));
        // Requested pixels count as hundredths of an inch whatever the dpi: 640 x 480 gives a 6.4
        // x 4.8 inch canvas.
        QSizeF size_in(request.width_px / 100.0, request.height_px / 100.0);
        if (request.finished.any()) {
            std::string why;
            // With a finished size asked for, the canvas is worked out from it and replaces the
            // requested one; no canvas means a usage error, with the reason in why.
            const auto canvas = exporting::canvas_for_finished_size(renderer, request.finished, request.dpi, size_in, why);
            if (!canvas)
                return Refusal{kExitUsage, why + ": a larger --width or --height"};
            size_in = *canvas;
            const QRect box = exporting::crop_box(renderer, size_in, request.dpi, request.finished);
            // The crop box is in pixels, so dividing by the dpi gives the inches that the limit
            // check takes: 1200 pixels at 300 dpi are 4 inches.
            const auto check = exporting::check_picture_limits(request.format, QSizeF(box.size()) / request.dpi,
                                                               request.dpi);
            if (!check.fits)
                return Refusal{kExitUsage, "the finished figure at " + std::to_string(std::lround(request.dpi)) +
                                               " dpi makes " + check.why(request.format) + ": lower --dpi"};
        }
        if (request.output == kStandardOutput)
            return write_to_standard_output(renderer, request, size_in);
        const auto written = exporting::write_figure(renderer, request.output, size_in, export_options(request));
        if (!written.ok)
            return write_failure(written.cause == exporting::kReadOnlyFile ? written.error + " (--force replaces it)"
                                                                           : written.error);
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        // Building the figure itself found no memory (painting and writing
        // say so in their own words).
        return write_failure("not enough memory to build the " + std::string(request.system->radio_text) + " diagram");
    }
}

void FigureWriter::start()
{
    // Later requests reuse the application made by the first one.
    if (app_)
        return;
    // Always drawn off screen: an inherited platform (xcb without a display,
    // wayland without a compositor, a misspelt name) would abort the start.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform variable, the fonts and the message handler must all be in place before the
    // QGuiApplication below is constructed, as it reads them while starting.
    cli::use_figure_font_configuration();
    qInstallMessageHandler(quiet_qt_messages);
    app_ = std::make_unique<QGuiApplication>(qt_argc_, qt_argv_);
    plot::paint_on_this_thread();
}

void hold_standard_streams()
{
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        // Only EBADF means that the descriptor is closed; an open one is left alone.
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // open returns the lowest free number. With standard input open and output closed that is
        // already 1, and nothing needs moving; with input closed too it is 0, which is copied to 1
        // and then closed again.
        const int null_fd = open("/dev/null", O_WRONLY);
        if (null_fd >= 0 && null_fd != fd) {
            dup2(null_fd, fd);
            close(null_fd);
        }
        if (fd == STDOUT_FILENO)
            g_standard_output_closed = true;
    }
}

} // namespace virelle::cli
