#pragma once
// The diagram window of a pass: the figure in its canvas region and the
// buttons "Save", "ReTry" and "QUIT".

#include <functional>
#include <memory>

#include <QEventLoop>
#include <QWidget>

#include "diagrams/figure.h"
#include "diagrams/figure_options.h"
#include "settings/diagram_settings.h"

class QFileDialog;
class QMenu;
class QPushButton;

namespace virelle {

class FigureCanvas;
class OverlayMenu;

class DiagramWindow : public QWidget {
    Q_OBJECT
public:
    // The canvas region: relative x, y, width and height of the window.
    static constexpr double kCanvasX = 0.05, kCanvasY = 0, kCanvasW = 0.9, kCanvasH = 0.9;

    DiagramWindow(DiagramSettings& settings, std::shared_ptr<const DiagramFigure> figure, QWidget* parent = nullptr);
    ~DiagramWindow() override;

    // Shows the window and runs its own event loop until "ReTry", "QUIT" or
    // the window system closes it; the window is hidden then, and its owner
    // destroys it.
    void exec();

    // Runs the save dialog and gives the chosen path, or an empty one when
    // the user cancelled. Tests answer the dialog through this.
    using SaveDialogRunner = std::function<QString(QFileDialog&)>;
    void set_save_dialog_runner(SaveDialogRunner runner) { save_dialog_runner_ = std::move(runner); }

    // Handlers of the three buttons.
    void save();
    void retry();
    void end();

    // A chromaticity diagram, built by its builder from draw_from, gets the
    // overlays of `options` at once and a context menu on its canvas (right
    // click, or the Menu key) that changes them and draws the figure again.
    // The options belong to the run and outlive the window. Any other
    // figure is left as it is, without the menu.
    void offer_overlays(const DiagramSettings& draw_from, FigureOptions& options);
    OverlayMenu* overlay_menu() const { return overlay_menu_; }

    // Pops the overlay menu up at a global position. Tests see it here.
    using MenuRunner = std::function<void(QMenu&, const QPoint&)>;
    void set_menu_runner(MenuRunner runner) { menu_runner_ = std::move(runner); }

    // The figure as shown, overlays included.
    const std::shared_ptr<const DiagramFigure>& figure() const { return figure_; }
    FigureCanvas* canvas() const { return canvas_; }
    QPushButton* save_button() const { return save_button_; }
    QPushButton* retry_button() const { return retry_button_; }
    QPushButton* quit_button() const { return quit_button_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void finish(int retry_flag);
    void place_canvas();
    void show_overlays();

    DiagramSettings& settings_;
    std::shared_ptr<const DiagramFigure> figure_;
    FigureCanvas* canvas_ = nullptr;
    QPushButton* save_button_ = nullptr;
    QPushButton* retry_button_ = nullptr;
    QPushButton* quit_button_ = nullptr;
    SaveDialogRunner save_dialog_runner_;
    // Overlays: the figure without them, what it was built from, the run's choice.
    std::shared_ptr<const DiagramFigure> base_figure_;
    DiagramSettings draw_from_;
    FigureOptions* options_ = nullptr;
    OverlayMenu* overlay_menu_ = nullptr;
    MenuRunner menu_runner_;
    QEventLoop loop_;
    bool finished_ = false;
};

} // namespace virelle
