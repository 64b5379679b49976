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

} // namespace virelle
