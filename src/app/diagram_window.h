#pragma once
// The diagram window of a pass: the figure in its canvas region and the
// buttons "Save", "ReTry" and "QUIT".

#include <functional>
#include <memory>

#include <QEventLoop>
#include <QWidget>

#include "app/run_choices.h"
#include "diagrams/figure.h"
#include "diagrams/figure_options.h"
#include "settings/diagram_settings.h"

class QFileDialog;
class QMessageBox;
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

    // choices: what the run remembers across passes (the save folder).
    DiagramWindow(DiagramSettings& settings, std::shared_ptr<const DiagramFigure> figure, RunChoices& choices,
                  QWidget* parent = nullptr);
    // A window on its own, remembering its choices only while it lives.
    DiagramWindow(DiagramSettings& settings, std::shared_ptr<const DiagramFigure> figure, QWidget* parent = nullptr);
    ~DiagramWindow() override;

    // The save dialog's file types, in this order; the name of each (up to
    // the pattern) and its extension.
    struct FileType {
        const char* filter;
        const char* extension;
    };
    static constexpr FileType kFileTypes[] = {
        {"PNG files (*.png)", "png"}, {"JPEG files (*.jpg)", "jpg"}, {"TIFF files (*.tif)", "tif"},
        {"All files (*.*)", "png"},   {"SVG files (*.svg)", "svg"},  {"PDF files (*.pdf)", "pdf"},
    };

    // Shows the window and runs its own event loop until "ReTry", "QUIT" or
    // the window system closes it; the window is hidden then, and its owner
    // destroys it.
    void exec();

    // Runs the save dialog and gives the chosen path, or an empty one when
    // the user cancelled. Tests answer the dialog through this.
    using SaveDialogRunner = std::function<QString(QFileDialog&)>;
    void set_save_dialog_runner(SaveDialogRunner runner) { save_dialog_runner_ = std::move(runner); }

    // Shows the modal box that reports a failed save. Tests look at the box
    // through this instead of letting it wait for a click.
    using MessageBoxRunner = std::function<void(QMessageBox&)>;
    void set_message_box_runner(MessageBoxRunner runner) { message_box_runner_ = std::move(runner); }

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
    void report_save_failure(const QString& path, const std::string& message, const std::string& cause);
    void show_overlays();

    RunChoices own_choices_; // for a window on its own
    RunChoices& choices_;
    DiagramSettings& settings_;
    std::shared_ptr<const DiagramFigure> figure_;
    FigureCanvas* canvas_ = nullptr;
    QPushButton* save_button_ = nullptr;
    QPushButton* retry_button_ = nullptr;
    QPushButton* quit_button_ = nullptr;
    SaveDialogRunner save_dialog_runner_;
    MessageBoxRunner message_box_runner_;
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
