#pragma once
// The parameter window: system choice, "OK ?" building the chosen system's
// panel, and "RUN" reading, storing and checking it.

#include <functional>
#include <memory>
#include <string_view>

#include <QWidget>

#include "settings/diagram_settings.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace virelle {

// Builds the parameter window for settings, runs its own event loop and
// returns once the window is gone: a RUN passed its range test, or the window
// system closed it. Each passing RUN also copies that system's settings into
// accepted, the record a pass falls back on (settings_to_draw) when the stored
// values of the selected system were refused. `on_created`, when given, is
// handed the window before it is shown (the program's timing probe watches
// it from there).
class StartWindow;
using StartWindowHook = std::function<void(StartWindow&)>;
void run_start_window(DiagramSettings& settings, DiagramSettings& accepted, const StartWindowHook& on_created = {});

class StartWindow : public QWidget {
    Q_OBJECT
public:
    StartWindow(DiagramSettings& settings, DiagramSettings& accepted, QWidget* parent = nullptr);
    ~StartWindow() override;

    // Handler of "OK ?": takes the chosen system and replaces the panel; the
    // first entry gets the focus with its text selected.
    void get_system();
    // Handler of "RUN" (and of Return in an entry): stores the panel's texts
    // one by one, checks the ranges, takes over the toggles and closes. An
    // entry that does not read gets the focus, its text selected, and a line
    // under "RUN" naming it; a broken range rule shows the "Out of Range" box
    // with the rule's words, then selects the entry that breaks it.
    void get_parameter();

    QPushButton* ok_button() const;
    QRadioButton* system_button(int code) const; // nullptr for a code outside the system table
    QButtonGroup* system_group() const; // selectionO
    // The parts of the panel on screen; nullptr before the first "OK ?" or
    // when the panel has no such part.
    QWidget* panel_area() const;
    QPushButton* run_button() const;
    QLineEdit* entry(std::string_view setting) const;
    QButtonGroup* wavelength_group() const; // selection00
    QButtonGroup* grid_group() const; // selectionG0
    // The line under "RUN" saying which entry did not read and why; nullptr
    // when the last RUN read every entry, and after "OK ?".
    QLabel* problem_line() const;
    // True once a RUN has passed and closed the window.
    bool run_accepted() const;

private:
    void select_entry(QLineEdit* e);
    void show_problem(const QString& text);

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace virelle
