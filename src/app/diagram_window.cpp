#include "app/diagram_window.h"

#include <cmath>
#include <iostream>

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QMenu>
#include <QMessageBox>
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

namespace {

// The extension of a file type of the dialog; PNG for "All files" and for
// anything unknown.
QString extension_for(const QString& filter)
{
    for (const auto& type : DiagramWindow::kFileTypes)
        if (filter == QLatin1String(type.filter))
            return QString::fromLatin1(type.extension);
    return QStringLiteral("png");
}

// The name the user chose, with the chosen type's extension when it has
// none. Qt's own dialog turns "fig.jpg" into "fig.*" when "All files" is
// picked; that star is no extension either.
QString with_extension(QString path, const QString& filter)
{
    if (path.endsWith(QLatin1String(".*")))
        path.chop(2);
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + extension_for(filter);
    return path;
}

} // namespace

DiagramWindow::DiagramWindow(DiagramSettings& settings, std::shared_ptr<const DiagramFigure> figure, QWidget* parent) :
    DiagramWindow(settings, std::move(figure), own_choices_, parent)
{
}

DiagramWindow::DiagramWindow(DiagramSettings& settings, std::shared_ptr<const DiagramFigure> figure,
                             RunChoices& choices, QWidget* parent) :
    QWidget(parent),
    choices_(choices), settings_(settings), figure_(std::move(figure))
{
    save_dialog_runner_ = [](QFileDialog& dialog) {
        if (dialog.exec() != QDialog::Accepted)
            return QString();
        // The type in force at the end decides, however it was chosen.
        dialog.setDefaultSuffix(extension_for(dialog.selectedNameFilter()));
        return dialog.selectedFiles().value(0);
    };
    message_box_runner_ = [](QMessageBox& box) { box.exec(); };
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
    QStringList filters;
    for (const auto& type : kFileTypes)
        filters << QString::fromLatin1(type.filter);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(QStringLiteral("png"));
    // A name typed without an extension gets the one of the chosen type.
    connect(&dialog, &QFileDialog::filterSelected, &dialog,
            [&dialog](const QString& filter) { dialog.setDefaultSuffix(extension_for(filter)); });
    // Where the last save of this run went; the first time, where the
    // platform's dialog starts.
    if (!choices_.save_folder.isEmpty())
        dialog.setDirectory(choices_.save_folder);
    // Suggested afresh at every press: the system's name, not the last choice.
    dialog.selectFile(QString::fromStdString(settings_.outfile));

    const QString chosen = save_dialog_runner_(dialog);
    if (chosen.isEmpty())
        return;
    // Native dialogs may leave the extension off whatever the type says.
    const QString path = with_extension(chosen, dialog.selectedNameFilter());
    // The figure as it is on screen: the canvas's size, view and layout.
    const auto written =
        exporting::write_figure(canvas_->renderer(), QFile::encodeName(path).toStdString(), canvas_->size_in());
    if (!written.ok) {
        report_save_failure(path, written.error, written.cause);
        return;
    }
    choices_.save_folder = QFileInfo(path).absolutePath();
}

void DiagramWindow::report_save_failure(const QString& path, const std::string& message, const std::string& cause)
{
    std::cerr << "virelle: " << printable(message) << std::endl; // the path is the user's
    // Also in the window: started from a menu, nobody sees standard error.
    QString why = QString::fromStdString(cause);
    if (!why.isEmpty())
        why[0] = why[0].toUpper();
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Save Diagram"),
                    QStringLiteral("The diagram could not be saved as \u201c%1\u201d.").arg(QFileInfo(path).fileName()),
                    QMessageBox::Ok, this);
    // The path is the user's text: the box shows it as it is, never as markup.
    box.setTextFormat(Qt::PlainText);
    const auto para = [](const QString& text) { return QStringLiteral("<p>%1</p>").arg(text.toHtmlEscaped()); };
    box.setInformativeText(
        para(why + QStringLiteral(".")) + para(QDir::toNativeSeparators(path)) +
        para(QStringLiteral("Nothing was written: a file of that name, if there is one, is as it was.")));
    message_box_runner_(box);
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
