#pragma once
// The diagram window of a pass: the figure in its canvas region and the
// buttons "Save", "ReTry" and "QUIT".

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QEventLoop>
#include <QPointF>
#include <QStringList>
#include <QWidget>

#include "app/run_choices.h"
#include "figure/figure.h"
#include "diagrams/figure_options.h"
#include "diagrams/readout.h"
#include "settings/diagram_settings.h"

class QFileDialog;
class QLabel;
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

    // The figure, built by its builder from draw_from for the 2-degree
    // observer and clipped, gets the choices of `options` at once
    // (observer, what samples outside sRGB show, theme, gamut boundary and
    // overlays) and a context menu on its canvas (right click, or the Menu
    // key) that changes them and draws the figure again, its entries those
    // of the options the system takes (figure_menu_entries): on a
    // chromaticity diagram the overlays and the observer, on a plane the
    // gamut boundary, on both what samples outside sRGB show, and the dark
    // theme on every diagram.
    // The options belong to the run and outlive the window. A notice in
    // place of a figure gets no menu.
    void offer_overlays(const DiagramSettings& draw_from, FigureOptions& options);
    // The canvas's context menu; null before offer_overlays, and on a
    // notice. overlay_menu: the same menu when it holds the overlays, else
    // null.
    QMenu* canvas_menu() const { return canvas_menu_; }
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

    // The readout under the canvas, left of the buttons: what lies under
    // the pointer on a flat figure, the view while a 3-D one is turned.
    // Empty when the pointer is elsewhere.
    QLabel* readout_label() const { return readout_label_; }
    // Its whole text on one line (the label may elide), as Ctrl+C copies it.
    const QString& readout_text() const { return readout_text_; }
    // Copies the readout to the clipboard; nothing when it is empty.
    void copy_readout();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void finish(int retry_flag);
    void place_canvas();
    // Why a save to target is refused before painting (a read-only file, a
    // picture too large to make), or nothing.
    std::optional<std::string> refusal_before_painting(const std::string& target) const;
    void report_save_failure(const QString& path, const std::string& message, const std::string& cause);
    void show_overlays();
    void place_readout();
    void show_readout_at(QPointF at);
    void show_view_readout(double azimuth_deg, double elevation_deg);
    void set_readout(const QStringList& lines, const QString& whole);
    void clear_readout();
    void elide_readout();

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
    // Figure options: the builder's figure for base_observer_ and
    // base_out_of_gamut_, what it was built from, the run's choice.
    std::shared_ptr<const DiagramFigure> base_figure_;
    Observer base_observer_ = Observer::CIE1931_2;
    OutOfGamut base_out_of_gamut_ = OutOfGamut::Clip;
    DiagramSettings draw_from_;
    FigureOptions* options_ = nullptr;
    QMenu* canvas_menu_ = nullptr;
    OverlayMenu* overlay_menu_ = nullptr;
    // The readout: what it reads the figure with (made at the first pointer
    // move over the figure shown, with readout_options_: finding which
    // samples are masked takes a full pass over the raster, no part of
    // showing the diagram), the label and its lines.
    const ReadoutSource& readout_source();
    void renew_readout_source(const FigureOptions& options);
    std::optional<ReadoutSource> readout_source_;
    FigureOptions readout_options_;
    QLabel* readout_label_ = nullptr;
    QStringList readout_lines_;
    QString readout_text_;
    MenuRunner menu_runner_;
    QEventLoop loop_;
    bool finished_ = false;
};

} // namespace virelle
