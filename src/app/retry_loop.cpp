/*
 * Alternates the parameter window and the diagram window until a pass ends with RetryFlag no
 * longer 1. Each pass builds an immutable shared figure from the settings to draw and hands it to
 * the diagram window. When no figure can be built, one with only a title and hidden axes takes its
 * place, so the pass still goes on.
 */
#include "app/retry_loop.h"

#include <exception>
#include <iostream>
#include <string>

#include "app/diagram_window.h"
#include "app/timing_probe.h"
#include "diagrams/builders.h"
#include "form/start_window.h"
#include "settings/diagram_system.h"
#include "settings/range_rules.h"

namespace virelle {

namespace {

std::shared_ptr<const DiagramFigure> notice_figure(std::string title)
{
    DiagramFigure f;
    f.title = std::move(title);
    FlatPlot notice;
    notice.axes_hidden = true;
    f.plot = std::move(notice);
    return std::make_shared<const DiagramFigure>(std::move(f));
}

} // namespace

std::shared_ptr<const DiagramFigure> build_figure(const DiagramSettings& settings)
{
    const DiagramSystem* system = find_system(settings.System_No);
    const DiagramBuilder build = builder_for(settings.System_No);
    // Both lookups must succeed: the system supplies the name for messages, the builder the
    // figure.
    if (!system || !build)
        return notice_figure("There is no diagram system " + std::to_string(settings.System_No));
    const std::string name(system->radio_text);
    try {
        return std::make_shared<const DiagramFigure>(build(settings));
    } catch (const std::exception& e) {
        std::cerr << "virelle: the " << name << " diagram could not be built: " << e.what() << '\n';
        return notice_figure(name + " diagram could not be built");
    }
}

void run_passes(DiagramSettings& settings, DiagramSettings& accepted)
{
    RunChoices choices; // for this run only
    run_passes(settings, accepted, choices);
}

void run_passes(DiagramSettings& settings, DiagramSettings& accepted, RunChoices& choices)
{
    while (settings.RetryFlag == 1) {
        // Cleared before the windows open, so another pass runs only if it is set to 1 again
        // during this one.
        settings.RetryFlag = 0;
        run_start_window(settings, accepted, timing::watch_start_window);

        // A parameter window closed after a refused RUN leaves refused
        // values stored; the pass then draws the last accepted ones instead.
        const DiagramSettings draw_from = settings_to_draw(settings, accepted);

        // The window works on the live settings, while its figure and overlays come from
        // draw_from.
        DiagramWindow window(settings, build_figure(draw_from), choices);
        window.offer_overlays(draw_from, choices.figure_options);
        window.exec();
    }
}

} // namespace virelle
