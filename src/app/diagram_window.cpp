#include "app/diagram_window.h"

#include <cmath>
#include <iostream>

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFont>
#include <QFontMetrics>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>

#include "app/desktop_conventions.h"
#include "app/figure_canvas.h"
#include "app/overlay_menu.h"
#include "diagrams/builders.h"
#include "diagrams/overlays.h"
#include "export/write_figure.h"
#include "form/push_button.h"
#include "settings/printable_text.h"

namespace virelle {

DiagramWindow::DiagramWindow(DiagramSettings& settings, std::shared_ptr<const DiagramFigure> figure, QWidget* parent) :
    QWidget(parent), settings_(settings), figure_(std::move(figure))
{
    save_dialog_runner_ = [](QFileDialog& dialog) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().front();
    };
    menu_runner_ = [](QMenu& menu, const QPoint& at) { menu.popup(at); };
    setWindowTitle(QStringLiteral("Diagram"));
    resize(700, 700);
    move(70, 40);

    canvas_ = new FigureCanvas(figure_, this);
    place_canvas();

    save_button_ = make_push_button(this, QStringLiteral("Save"), 470, 650);
    retry_button_ = make_push_button(this, QStringLiteral("ReTry"), 540, 650);
    quit_button_ = make_push_button(this, QStringLiteral("QUIT"), 610, 650);
    connect(save_button_, &QPushButton::clicked, this, &DiagramWindow::save);
    connect(retry_button_, &QPushButton::clicked, this, &DiagramWindow::retry);
    connect(quit_button_, &QPushButton::clicked, this, &DiagramWindow::end);
    apply_desktop_conventions(*this);
}

DiagramWindow::~DiagramWindow() = default;

void DiagramWindow::exec()
{
    if (finished_)
        return;
    show();
    loop_.exec();
}

void DiagramWindow::save()
{
    QFileDialog dialog(this, QStringLiteral("Save Diagram"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({QStringLiteral("PNG files (*.png)"), QStringLiteral("JPEG files (*.jpg)"),
                           QStringLiteral("TIFF files (*.tif)"), QStringLiteral("All files (*.*)")});
    dialog.setDefaultSuffix(QStringLiteral("png"));
    // Suggested afresh at every press: the system's name, not the last choice.
    dialog.selectFile(QString::fromStdString(settings_.outfile));

    const QString path = save_dialog_runner_(dialog);
    if (path.isEmpty())
        return;
    // The figure as it is on screen: the canvas's size, view and layout.
    const auto written = exporting::write_figure(canvas_->renderer(), path.toStdString(), canvas_->size_in());
    if (!written.ok)
        std::cerr << "virelle: " << printable(written.error) << std::endl; // the path is the user's
}

void DiagramWindow::retry()
{
    finish(1);
}

void DiagramWindow::end()
{
    finish(0);
}

void DiagramWindow::finish(int retry_flag)
{
    settings_.RetryFlag = retry_flag;
    finished_ = true;
    hide();
    loop_.quit();
}

void DiagramWindow::place_canvas()
{
    // Relative placement, rounded to whole pixels: 700 x 700 gives 630 x 630 at (35, 0).
    const double w = width(), h = height();
    canvas_->setGeometry(static_cast<int>(std::lround(kCanvasX * w)), static_cast<int>(std::lround(kCanvasY * h)),
                         static_cast<int>(std::lround(kCanvasW * w)), static_cast<int>(std::lround(kCanvasH * h)));
}

void DiagramWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The buttons keep their pixel positions; only the canvas follows.
    place_canvas();
}

void DiagramWindow::offer_overlays(const DiagramSettings& draw_from, FigureOptions& options)
{
    const auto plane = overlay_plane(draw_from.System_No);
    const FlatPlot* flat = figure_ ? figure_->flat() : nullptr;
    if (!plane || !flat || flat->raster.rows == 0 || overlay_menu_)
        return; // not a chromaticity diagram (or a notice in its place)
    base_figure_ = figure_;
    draw_from_ = draw_from;
    options_ = &options;
    const double Y = *plane == ChromaticityPlane::xy ? Yxy_luminance(draw_from) : kUvprimeLuminance;
    overlay_menu_ = new OverlayMenu(options, Y, this);
    connect(overlay_menu_, &OverlayMenu::changed, this, &DiagramWindow::show_overlays);
    if (options.overlays.any())
        show_overlays();
}

// The base figure with the run's overlays, on the canvas at once; "Save"
// writes it as shown.
void DiagramWindow::show_overlays()
{
    if (!options_ || !base_figure_)
        return;
    auto figure = std::make_shared<DiagramFigure>(*base_figure_);
    add_overlays(*figure, draw_from_, *options_);
    figure_ = std::move(figure);
    canvas_->set_figure(figure_);
}

void DiagramWindow::contextMenuEvent(QContextMenuEvent* event)
{
    // From the mouse only over the canvas; from the keyboard anywhere.
    const bool keyboard = event->reason() == QContextMenuEvent::Keyboard;
    if (!overlay_menu_ || (!keyboard && !canvas_->geometry().contains(event->pos()))) {
        event->ignore();
        return;
    }
    menu_runner_(*overlay_menu_, keyboard ? canvas_->mapToGlobal(canvas_->rect().center()) : event->globalPos());
    event->accept();
}

void DiagramWindow::closeEvent(QCloseEvent* event)
{
    // Closing through the window system ends the run as "QUIT" does.
    if (!finished_)
        end();
    event->accept();
}

} // namespace virelle
