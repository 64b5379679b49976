/*
 * Holds one row for each diagram system and answers questions about systems from it. A lookup by
 * code yields a row, the row's plane yields its traits through plane_traits, and takes,
 * systems_taking and figure_luminance decide from those two. build_with_options calls the builder
 * the row names. The rows are constant and static, so pointers and references to them stay valid
 * while the program runs.
 */
#include "diagrams/system_registry.h"

#include <algorithm>
#include <array>
#include <vector>

#include "colour/conversions.h"

namespace virelle {

namespace {

// Adapts the L setting to the signature of SystemLevel::of; both planes of constant lightness
// share it.
double lightness(const DiagramSettings& s)
{
    return static_cast<double>(s.L);
}

// The systems, each referring to its row of the system table by code.
// clang-format off
const SystemEntry kSystems[] = {
    {1, Plane::CIE1931xy, build_Yxy_diagram, build_Yxy_diagram_for,
     {LevelKind::Luminance, Yxy_luminance}, true},
    {2, Plane::LuvStar, build_Luv_diagram,
     [](const DiagramSettings& s, Observer, OutOfGamut o) { return build_Luv_diagram_for(s, o); },
     {LevelKind::Lightness, lightness}, true},
    {3, Plane::CIE1976uv, build_uvprime_diagram, build_uvprime_diagram_for,
     {LevelKind::Luminance, [](const DiagramSettings&) { return kUvprimeLuminance; }}, true},
    {4, Plane::LabStar, build_Lab_diagram,
     [](const DiagramSettings& s, Observer, OutOfGamut o) { return build_Lab_diagram_for(s, o); },
     {LevelKind::Lightness, lightness}, true},
    {5, Plane::HsvWheel, build_HSV_wheel, nullptr,
     {LevelKind::Value, [](const DiagramSettings& s) { return s.V; }}, false},
    {6, Plane::HsvCylinder, build_HSV_cylinder, nullptr, {}, false},
};
// clang-format on

} // namespace

PlaneTraits plane_traits(Plane plane)
{
    using enum ReadoutKind;
    // The first two values are optionals, and {} leaves one empty. At most one is set for a plane,
    // and takes and the readout tell the kinds of diagram apart by which one it is.
    switch (plane) {
    case Plane::CIE1931xy: return {ChromaticityPlane::xy, {}, Chromaticity, "x", "y", Masking::OutsideLocus};
    case Plane::CIE1976uv: return {ChromaticityPlane::uvprime, {}, Chromaticity, "u'", "v'", Masking::OutsideLocus};
    case Plane::LuvStar: return {{}, LightnessSpace::Luv, Lightness, "u*", "v*", Masking::None};
    case Plane::LabStar: return {{}, LightnessSpace::Lab, Lightness, "a*", "b*", Masking::None};
    case Plane::HsvWheel: return {{}, {}, HueSaturation, "x", "y", Masking::OutsideUnitCircle};
    case Plane::HsvCylinder: return {{}, {}, Coordinates, "x", "y", Masking::None};
    }
    return {};
}

const DiagramSystem& SystemEntry::table() const
{
    // The result is dereferenced unchecked, so every code in kSystems needs a row in the system
    // table.
    return *find_system(code);
}

std::span<const SystemEntry> registered_systems()
{
    return kSystems;
}

const SystemEntry* registered_system(int code)
{
    for (const SystemEntry& s : kSystems)
        if (s.code == code)
            return &s;
    return nullptr;
}

const SystemEntry& registered_system(const DiagramSystem& system)
{
    // The caller must pass a system whose code has a row here, since this lookup has no way to
    // report a miss.
    return *registered_system(system.code);
}

bool takes(const SystemEntry& system, SystemOption option)
{
    const PlaneTraits traits = plane_traits(system.plane);
    switch (option) {
    case SystemOption::Overlays:
    case SystemOption::Observer: return traits.chromaticity.has_value();
    // Read from the row, because the traits do not say whether samples can leave sRGB.
    case SystemOption::OutOfGamut: return system.out_of_gamut;
    case SystemOption::GamutBoundary: return traits.lightness.has_value();
    }
    return false;
}

std::string systems_taking(SystemOption option)
{
    std::vector<const SystemEntry*> listed;
    for (const SystemEntry& s : kSystems)
        if (takes(s, option))
            listed.push_back(&s);
    // Stable, so each group keeps the table's order: for OutOfGamut, codes 1, 2, 3, 4 become 1, 3,
    // 2, 4. Only the pointers move, not the rows.
    std::stable_partition(listed.begin(), listed.end(),
                          [](const SystemEntry* s) { return plane_traits(s->plane).chromaticity.has_value(); });
    std::string out;
    // The last name gets " and ", the ones between get ", ". A single name gets neither, as the
    // test for the first comes before the test for the last.
    for (std::size_t i = 0; i < listed.size(); ++i)
        out.append(i == 0 ? "" : i + 1 == listed.size() ? " and " : ", ").append(listed[i]->table().radio_text);
    return out;
}

double level_of(const SystemEntry& system, const DiagramSettings& settings)
{
    // The cylinder's row has no level function, so it gives 0.
    return system.level.of ? system.level.of(settings) : 0.0;
}

std::optional<double> figure_luminance(const SystemEntry& system, const DiagramSettings& settings)
{
    // The kind decides, not the number, because level_of also returns 0 for a system without a
    // level. An HSV value does not fix a luminance, so it gives none.
    switch (system.level.kind) {
    case LevelKind::Luminance: return level_of(system, settings);
    case LevelKind::Lightness: return lightness_to_Y(level_of(system, settings));
    case LevelKind::Value:
    case LevelKind::None: return std::nullopt;
    }
    return std::nullopt;
}

DiagramFigure build_with_options(const SystemEntry& system, const DiagramSettings& settings, Observer observer,
                                 OutOfGamut out_of_gamut)
{
    // The wheel and the cylinder have no build_with; for them the observer and the out-of-gamut
    // choice are dropped.
    return system.build_with ? system.build_with(settings, observer, out_of_gamut) : system.build(settings);
}

} // namespace virelle
