#include "app/diagram_window.h"

#include <cmath>

#include <QCloseEvent>
#include <QFont>
#include <QFontMetrics>
#include <QPushButton>
#include <QResizeEvent>

#include "app/figure_canvas.h"
#include "form/push_button.h"

namespace virelle {

DiagramWindow::DiagramWindow(DiagramSettings& settings, std::shared_ptr<const DiagramFigure> figure,
                             QWidget* parent)
    : QWidget(parent), settings_(settings), figure_(std::move(figure))
{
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
    // Writing the figure to a file comes with the export: the dialog, then
    // the canvas's renderer at canvas_->size_in() and 400 dpi. Until then
    // Save leaves everything as it is.
}

void DiagramWindow::retry() { finish(1); }

void DiagramWindow::end() { finish(0); }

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
