#pragma once
// The system registry: what each diagram system draws and takes, one row a
// system. Its names, panel rows and button place are its row of the system
// table (settings/diagram_system.h), which the registry row refers to by
// code; here are its plane, its builder, the setting that fixes its
// luminance or lightness and which figure options it takes. Every question
// about a system is asked here instead of testing its code, so that a new
// system is a row here, a row of the system table with its panel rows, and
// its builder.

#include <optional>
#include <span>
#include <string>

#include "colour/observers.h"
#include "colour/spectral_locus.h"
#include "diagrams/builders.h"
#include "diagrams/out_of_gamut.h"
#include "figure/figure.h"
#include "settings/diagram_settings.h"
#include "settings/diagram_system.h"

namespace virelle {

// What a system draws. Switched over without a default (plane_traits), so
// that a plane added here is a compile error until its traits are given.
enum class Plane {
    CIE1931xy, // the Yxy chromaticity diagram
    CIE1976uv, // the u'v' chromaticity diagram
    LuvStar, // a plane of constant L* in L*u*v*
    LabStar, // a plane of constant L* in L*a*b*
    HsvWheel, // the HSV colour wheel at one V
    HsvCylinder, // the HSV cylinder, in 3-D
};

// The colour spaces of the planes of constant lightness.
enum class LightnessSpace { Luv, Lab };

// What the window's readout says under the pointer (diagrams/readout.h).
enum class ReadoutKind {
    Chromaticity, // the point, inside the locus or not, its CCT and dominant wavelength
    Lightness, // the point, and whether its colour is in sRGB
    HueSaturation, // hue and saturation, or "outside the wheel"
    Coordinates, // the point alone
};

// The samples a builder masks (paints white whatever their colour).
enum class Masking {
    None,
    OutsideLocus, // beyond the observer's spectral locus
    OutsideUnitCircle, // beyond radius 1
};

// What the modules that draw over a plane, mask it and read it need of it.
struct PlaneTraits {
    // The chromaticity plane of a chromaticity diagram: the overlays and the
    // observer go on these.
    std::optional<ChromaticityPlane> chromaticity;
    // The colour space of a plane of constant lightness: the sRGB gamut
    // boundary goes on these.
    std::optional<LightnessSpace> lightness;
    ReadoutKind readout = ReadoutKind::Coordinates;
    // The coordinates as the readout names them.
    const char* x_name = "x";
    const char* y_name = "y";
    Masking masking = Masking::None;
};

PlaneTraits plane_traits(Plane plane);

// What the fixed coordinate of a system's samples is.
enum class LevelKind {
    None, // the samples share none
    Luminance, // Y, white 1
    Lightness, // L*, 0 to 100
    Value, // V of HSV, 0 to 1
};

struct SystemLevel {
    LevelKind kind = LevelKind::None;
    // The level the settings give; nullptr with LevelKind::None.
    double (*of)(const DiagramSettings&) = nullptr;
};

// A builder that takes the observer and the choice of what samples outside
// sRGB show (a system that takes neither ignores them).
using OptionBuilder = DiagramFigure (*)(const DiagramSettings&, Observer, OutOfGamut);

struct SystemEntry {
    int code; // its row of the system table
    Plane plane;
    DiagramBuilder build; // the figure for the 2-degree observer, clipped
    OptionBuilder build_with; // with the options; nullptr: `build`, which takes none
    SystemLevel level;
    bool out_of_gamut; // its samples can lie outside sRGB, shown as OutOfGamut says

    // Its row of the system table: names, alias, panel rows, button place.
    const DiagramSystem& table() const;
};

// Every system, in the order of the system table.
std::span<const SystemEntry> registered_systems();

// nullptr for a code outside the table.
const SystemEntry* registered_system(int code);
const SystemEntry& registered_system(const DiagramSystem& system);

// The figure options that go on some systems only; the theme goes on all.
enum class SystemOption {
    Overlays, // gamuts, white points, Planckian locus, MacAdam ellipses, sample points
    Observer,
    OutOfGamut,
    GamutBoundary,
};

// Whether `system` takes the option: overlays and the observer go on the
// chromaticity diagrams, the gamut boundary on the planes of constant
// lightness, what samples outside sRGB show on the systems whose row says so.
bool takes(const SystemEntry& system, SystemOption option);

// The systems that take the option by their radio texts, the chromaticity
// diagrams first and otherwise in the table's order, as help texts and
// refusals name them: "Yxy and u'v'", "Yxy, u'v', L*u*v* and L*a*b*".
std::string systems_taking(SystemOption option);

// The fixed coordinate of the system's samples for these settings (as
// level.kind says); 0 for a system without one.
double level_of(const SystemEntry& system, const DiagramSettings& settings);

// The luminance (Y, white 1) that every colour of the figure has: the
// chromaticity diagrams' Y, the Y of a plane's L*; none for the others.
std::optional<double> figure_luminance(const SystemEntry& system, const DiagramSettings& settings);

// The system's figure for the observer and out-of-gamut choice, each where
// the system takes it.
DiagramFigure build_with_options(const SystemEntry& system, const DiagramSettings& settings, Observer observer,
                                 OutOfGamut out_of_gamut);

} // namespace virelle
