#include "app/diagram_window.h"

#include <cmath>
#include <iostream>

#include <QCloseEvent>
#include <QFileDialog>
#include <QFont>
#include <QFontMetrics>
#include <QPushButton>
#include <QResizeEvent>

#include "app/desktop_conventions.h"
#include "app/figure_canvas.h"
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

void DiagramWindow::closeEvent(QCloseEvent* event)
{
    // Closing through the window system ends the run as "QUIT" does.
    if (!finished_)
        end();
    event->accept();
}

} // namespace virelle
