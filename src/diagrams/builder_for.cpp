#include "diagrams/builders.h"

namespace virelle {

namespace {
struct BuilderOf {
    int code;
    DiagramBuilder build;
};

constexpr BuilderOf kBuilders[] = {
    {1, build_Yxy_diagram}, {2, build_Luv_diagram}, {3, build_uvprime_diagram},
    {4, build_Lab_diagram}, {5, build_HSV_wheel},   {6, build_HSV_cylinder},
};
} // namespace

DiagramBuilder builder_for(int code)
{
    for (const auto& b : kBuilders)
        if (b.code == code)
            return b.build;
    return nullptr;
}

DiagramFigure build_for_choice(const DiagramSettings& s, Observer observer, OutOfGamut out_of_gamut)
{
    switch (s.System_No) {
    case 1: return build_Yxy_diagram_for(s, observer, out_of_gamut);
    case 2: return build_Luv_diagram_for(s, out_of_gamut);
    case 3: return build_uvprime_diagram_for(s, observer, out_of_gamut);
    case 4: return build_Lab_diagram_for(s, out_of_gamut);
    default: break;
    }
    const DiagramBuilder build = builder_for(s.System_No);
    return build ? build(s) : DiagramFigure{};
}

DiagramFigure build_for_observer(const DiagramSettings& s, Observer observer)
{
    return build_for_choice(s, observer, OutOfGamut::Clip);
}

} // namespace virelle
