#pragma once
// The context menu of a diagram's canvas, its entries those of the options
// the system takes (diagrams/system_registry.h): on the chromaticity
// diagrams a checkable entry for each RGB gamut, each standard illuminant's
// white point, the Planckian locus and the MacAdam ellipses, loading or
// clearing sample points, and the observer; on the planes of constant
// lightness the sRGB gamut boundary; on both what samples outside sRGB show;
// on every diagram the dark theme. Every choice goes straight into the run's
// FigureOptions, then `changed` is emitted so that the window draws the
// figure again.

#include <functional>

#include <QMenu>
#include <QString>

#include "diagrams/figure_options.h"

class QAction;
class QFileDialog;
class QMessageBox;

namespace virelle {

struct SystemEntry;

// Which groups of entries a figure menu has; the dark theme's it always has.
struct FigureMenuEntries {
    bool overlays = false; // gamuts, white points, Planckian locus, MacAdam ellipses, sample points
    bool observer = false;
    bool gamut_boundary = false;
    bool out_of_gamut = false;
};

// The groups of the options that the system takes.
FigureMenuEntries figure_menu_entries(const SystemEntry& system);

class OverlayMenu : public QMenu {
    Q_OBJECT
public:
    // points_luminance: the diagram's Y, at which points without a colour of
    // their own are coloured. The options outlive the menu.
    OverlayMenu(FigureOptions& options, FigureMenuEntries entries, double points_luminance, QWidget* parent = nullptr);
    ~OverlayMenu() override;

    // Runs the file dialog of "Load sample points…" and gives the chosen
    // path, or an empty one when the user cancelled. Tests answer it here.
    using FileDialogRunner = std::function<QString(QFileDialog&)>;
    void set_points_dialog_runner(FileDialogRunner runner) { points_dialog_runner_ = std::move(runner); }

    // Shows the box that refuses a points file. Tests read it here.
    using MessageBoxRunner = std::function<void(QMessageBox&)>;
    void set_message_box_runner(MessageBoxRunner runner) { message_box_runner_ = std::move(runner); }

    // Handlers of "Load sample points…" and "Clear sample points".
    void load_points();
    void clear_points();

    // An entry by its name: "gamut:srgb", "white-point:D65", "planckian",
    // "macadam", "load-points", "clear-points", "observer:1931",
    // "observer:1964", "out-of-gamut:clip" (also ":grey", ":white"),
    // "dark-theme".
    QAction* entry(const QString& name) const;

signals:
    void changed();

private:
    void add_overlay_entries();
    void add_observer_entries();
    QAction* add_toggle(QMenu* menu, const QString& text, const QString& name, std::function<void(bool)> set);
    void show_choices(); // check marks and the clear entry from the options

    FigureOptions& options_;
    double points_luminance_;
    QAction* observer_2_ = nullptr;
    QAction* observer_10_ = nullptr;
    QAction* dark_theme_ = nullptr;
    FileDialogRunner points_dialog_runner_;
    MessageBoxRunner message_box_runner_;
    QAction* clear_points_ = nullptr;
};

// Adds the checkable entry "Dark theme" (object name "dark-theme") to
// `menu`: it sets options.theme and calls `changed`. Its check mark follows
// the options whenever the menu is about to show.
QAction* add_theme_entry(QMenu& menu, FigureOptions& options, std::function<void()> changed);

// Adds, with `boundary`, the checkable entry "sRGB gamut boundary" (object
// name "gamut-boundary"), then, with `out_of_gamut`, the submenu "Out of
// gamut" with the radio entries "Clip", "Grey" and "White"
// ("out-of-gamut:clip", ":grey", ":white") to `menu`: each sets its choice
// in `options` and calls `changed`. Their check marks follow the options
// whenever the menu is about to show.
void add_gamut_entries(QMenu& menu, FigureOptions& options, bool boundary, bool out_of_gamut,
                       std::function<void()> changed);

// From now on a click on a checkable entry of `menu` or of the submenus it
// has now (also Space, Return or Enter on it) toggles the entry and leaves
// the menu open, so that several overlays are chosen in one visit; other
// entries close it as ever. The figure menu does this itself.
void keep_open_when_toggled(QMenu& menu);

} // namespace virelle
