/*
 * Looks a system code up in the registry and returns its builder or runs it; an unregistered code
 * gives a null builder or an empty figure, so test builder_for's result before calling it.
 */
#include "diagrams/builders.h"
#include "diagrams/system_registry.h"

namespace virelle {

DiagramBuilder builder_for(int code)
{
    const SystemEntry* system = registered_system(code);
    return system ? system->build : nullptr;
}

DiagramFigure build_for_choice(const DiagramSettings& s, Observer observer, OutOfGamut out_of_gamut)
{
    const SystemEntry* system = registered_system(s.System_No);
    return system ? build_with_options(*system, s, observer, out_of_gamut) : DiagramFigure{};
}

DiagramFigure build_for_observer(const DiagramSettings& s, Observer observer)
{
    return build_for_choice(s, observer, OutOfGamut::Clip);
}

} // namespace virelle
