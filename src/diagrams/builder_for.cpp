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

DiagramFigure build_for_observer(const DiagramSettings& s, Observer observer)
{
    switch (s.System_No) {
    case 1: return build_Yxy_diagram_for(s, observer);
    case 3: return build_uvprime_diagram_for(s, observer);
    default: break;
    }
    const DiagramBuilder build = builder_for(s.System_No);
    return build ? build(s) : DiagramFigure{};
}

} // namespace virelle
