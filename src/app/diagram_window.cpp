#include "app/diagram_window.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>

#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>

#include "app/desktop_conventions.h"
#include "app/figure_canvas.h"
#include "app/overlay_menu.h"
#include "app/timing_probe.h"
#include "diagrams/builders.h"
#include "diagrams/overlays.h"
#include "diagrams/readout.h"
#include "diagrams/system_registry.h"
#include "export/file_formats.h"
#include "export/file_store.h"
#include "export/picture_limits.h"
#include "export/write_figure.h"
#include "form/push_button.h"
#include "settings/printable_text.h"

namespace virelle {

namespace {

// The extension of a file type of the dialog (export/file_formats.h); PNG's
// for "All files" and for anything unknown.
QString extension_for(const QString& filter)
{
    const std::string_view name = exporting::format_row(exporting::format_for_filter(filter.toStdString())).name;
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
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

    // The readout: plain text in the window's own background, under the
    // canvas and left of the buttons.
    readout_label_ = new QLabel(this);
    readout_label_->setObjectName(QStringLiteral("readout"));
    readout_label_->setTextFormat(Qt::PlainText);
    readout_label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    readout_label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    place_readout();
    draw_from_ = settings;
    renew_readout_source(FigureOptions{});
    connect(canvas_, &FigureCanvas::pointer_moved, this, &DiagramWindow::show_readout_at);
    connect(canvas_, &FigureCanvas::pointer_left, this, &DiagramWindow::clear_readout);
    connect(canvas_, &FigureCanvas::view_turned, this,
            [this](const plot::View3D& v) { show_view_readout(v.azimuth_deg, v.elevation_deg); });
    auto* copy = new QShortcut(QKeySequence::Copy, this);
    copy->setContext(Qt::WindowShortcut);
    connect(copy, &QShortcut::activated, this, &DiagramWindow::copy_readout);
}

DiagramWindow::~DiagramWindow() = default;

void DiagramWindow::exec()
{
    if (finished_)
        return;
    timing::after_first_paint(canvas_, "diagram-painted", [this] {
        if (timing::drives_itself())
            end();
    });
    show();
    loop_.exec();
}

void DiagramWindow::save()
{
    QFileDialog dialog(this, QStringLiteral("Save Diagram"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    for (const std::string& filter : exporting::save_filters())
        filters << QString::fromStdString(filter);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(extension_for(filters.front()));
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
    const std::string target = QFile::encodeName(path).toStdString();
    if (auto refusal = refusal_before_painting(target)) {
        report_save_failure(path, "cannot write \"" + target + "\": " + *refusal, *refusal);
        return;
    }
    // The figure as it is on screen: the canvas's size, view and layout.
    const auto written = exporting::write_figure(canvas_->renderer(), target, canvas_->size_in());
    if (!written.ok) {
        report_save_failure(path, written.error, written.cause);
        return;
    }
    choices_.save_folder = QFileInfo(path).absolutePath();
}

std::optional<std::string> DiagramWindow::refusal_before_painting(const std::string& target) const
{
    // Asked here, after the dialog's question whether to replace it, so that
    // the box says so in the window's words.
    if (exporting::read_only_file(target))
        return "the file is read-only: choose another name, or make it writable first";
    // The command line's limits, before any time or memory goes into the
    // picture; an unknown type is the write's to refuse.
    const auto format = exporting::format_for_path(target);
    if (!format)
        return std::nullopt;
    const double dpi = exporting::ExportOptions{}.dpi;
    const auto check = exporting::check_picture_limits(*format, canvas_->size_in(), dpi);
    if (check.fits)
        return std::nullopt;
    return "at " + std::to_string(std::lround(dpi)) + " dpi the diagram is " + check.why(*format) +
        ": make the window smaller, or save as " + exporting::listed_titles(exporting::Formats::Vector);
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
    place_readout();
}

// The strip under the canvas, from the canvas's left edge to the buttons
// (or to the canvas's right edge where a tall window has the buttons over
// the canvas instead).
void DiagramWindow::place_readout()
{
    if (!readout_label_ || !save_button_)
        return;
    constexpr int kGap = 8;
    const QRect canvas = canvas_->geometry();
    QRect buttons;
    for (const QPushButton* b : {save_button_, retry_button_, quit_button_})
        buttons |= b->geometry();
    const int top = canvas.bottom() + 1, bottom = height();
    const bool beside_buttons = buttons.top() < bottom && buttons.bottom() >= top;
    const int left = canvas.left();
    const int right = beside_buttons ? buttons.left() - kGap : canvas.right() + 1;
    readout_label_->setGeometry(left, top, std::max(0, right - left), std::max(0, bottom - top));
    elide_readout();
}

const ReadoutSource& DiagramWindow::readout_source()
{
    if (!readout_source_)
        readout_source_ = make_readout_source(figure_, draw_from_, readout_options_);
    return *readout_source_;
}

void DiagramWindow::renew_readout_source(const FigureOptions& options)
{
    readout_options_ = options;
    readout_source_.reset();
}

void DiagramWindow::show_readout_at(QPointF at)
{
    const DiagramFigure* figure = readout_source().figure.get();
    if (!figure || !figure->flat()) {
        if (!canvas_->renderer().figure().solid())
            clear_readout();
        return;
    }
    const auto map = canvas_->renderer().axis_map(canvas_->size_in(), FigureCanvas::kDpi);
    // The pixel under the pointer, read at its centre.
    const QPointF centre(std::floor(at.x()) + 0.5, std::floor(at.y()) + 0.5);
    if (!map || !map->area.contains(centre)) {
        clear_readout();
        return;
    }
    const PointF point = map->to_data(centre);
    const PointF pixel{map->x_to_data(1) - map->x_to_data(0), map->y_to_data(0) - map->y_to_data(1)};
    const Readout r = flat_readout(readout_source(), point, pixel);
    QStringList lines;
    for (const std::string& l : r.lines())
        lines << QString::fromStdString(l);
    set_readout(lines, QString::fromStdString(r.line()));
}

void DiagramWindow::show_view_readout(double azimuth_deg, double elevation_deg)
{
    const QString text = QString::fromStdString(view_readout(azimuth_deg, elevation_deg));
    set_readout({text}, text);
}

void DiagramWindow::set_readout(const QStringList& lines, const QString& whole)
{
    readout_lines_ = lines;
    readout_text_ = whole;
    elide_readout();
}

void DiagramWindow::clear_readout()
{
    set_readout({}, QString());
}

// Each line cut to the strip's width with an ellipsis; the whole text goes
// to the clipboard all the same.
void DiagramWindow::elide_readout()
{
    if (!readout_label_)
        return;
    const QFontMetrics metrics(readout_label_->font());
    const int width = readout_label_->width();
    QStringList shown;
    for (const QString& line : readout_lines_)
        shown << metrics.elidedText(line, Qt::ElideRight, width);
    readout_label_->setText(shown.join(QLatin1Char('\n')));
}

void DiagramWindow::copy_readout()
{
    if (readout_text_.isEmpty())
        return;
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(readout_text_);
}

void DiagramWindow::offer_overlays(const DiagramSettings& draw_from, FigureOptions& options)
{
    const FlatPlot* flat = figure_ ? figure_->flat() : nullptr;
    const bool notice = !figure_ || (flat && flat->raster.rows == 0);
    if (notice || canvas_menu_)
        return; // a notice in place of a figure, or offered already
    base_figure_ = figure_;
    base_observer_ = Observer::CIE1931_2;
    base_out_of_gamut_ = OutOfGamut::Clip;
    draw_from_ = draw_from;
    options_ = &options;
    // The menu holds the entries of the options the system takes; the
    // overlays only on a flat figure.
    const SystemEntry* system = registered_system(draw_from.System_No);
    FigureMenuEntries entries = system ? figure_menu_entries(*system) : FigureMenuEntries{};
    entries.overlays = entries.overlays && flat;
    const double luminance = system ? figure_luminance(*system, draw_from).value_or(0.0) : 0.0;
    auto* menu = new OverlayMenu(options, entries, luminance, this);
    connect(menu, &OverlayMenu::changed, this, &DiagramWindow::show_overlays);
    canvas_menu_ = menu;
    if (entries.overlays)
        overlay_menu_ = menu;
    renew_readout_source(options);
    if (options.overlays.any() || options.theme != Theme::Light || options.observer != base_observer_ ||
        options.out_of_gamut != base_out_of_gamut_ || options.gamut_boundary)
        show_overlays();
}

// The builder's figure (again, for another observer or another choice of
// what samples outside sRGB show) with the run's theme, gamut boundary and
// overlays, on the canvas at once; "Save" writes it as shown.
void DiagramWindow::show_overlays()
{
    if (!options_ || !base_figure_)
        return;
    const SystemEntry* system = registered_system(draw_from_.System_No);
    const bool takes_observer = system && takes(*system, SystemOption::Observer);
    const bool takes_out_of_gamut = system && takes(*system, SystemOption::OutOfGamut);
    const Observer observer = takes_observer ? options_->observer : base_observer_;
    const OutOfGamut out_of_gamut = takes_out_of_gamut ? options_->out_of_gamut : base_out_of_gamut_;
    if (observer != base_observer_ || out_of_gamut != base_out_of_gamut_) {
        try {
            base_figure_ = std::make_shared<const DiagramFigure>(build_for_choice(draw_from_, observer, out_of_gamut));
            base_observer_ = observer;
            base_out_of_gamut_ = out_of_gamut;
        } catch (const std::exception& e) {
            // Not built (no memory for it): the figure stays as it was.
            std::cerr << "virelle: the diagram could not be drawn with that choice: " << e.what() << std::endl;
            if (takes_observer)
                options_->observer = base_observer_;
            if (takes_out_of_gamut)
                options_->out_of_gamut = base_out_of_gamut_;
            return;
        }
    }
    auto figure = std::make_shared<DiagramFigure>(*base_figure_);
    dress_figure(*figure, draw_from_, *options_);
    figure_ = std::move(figure);
    canvas_->set_figure(figure_);
    renew_readout_source(*options_);
    clear_readout();
}

void DiagramWindow::contextMenuEvent(QContextMenuEvent* event)
{
    // From the mouse only over the canvas; from the keyboard anywhere.
    const bool keyboard = event->reason() == QContextMenuEvent::Keyboard;
    if (!canvas_menu_ || (!keyboard && !canvas_->geometry().contains(event->pos()))) {
        event->ignore();
        return;
    }
    menu_runner_(*canvas_menu_, keyboard ? canvas_->mapToGlobal(canvas_->rect().center()) : event->globalPos());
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
