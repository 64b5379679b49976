#pragma once
// The MacAdam (1942) ellipses of observer PGN: one standard deviation of
// colour matching around 25 colour centres, in CIE 1931 xy.

#include <span>
#include <vector>

#include "colour/types.h"

namespace virelle {

struct MacAdamEllipse {
    xyChroma centre; // CIE 1931 xy
    double a = 0; // semi-major axis, in units of 1e-3 in xy
    double b = 0; // semi-minor axis, in units of 1e-3 in xy
    double theta_deg = 0; // angle of the major axis from +x, anticlockwise
};

// The 25 ellipses in the table's order (ellipse 1 first): the calculated
// columns of Wyszecki & Stiles, Color Science, 2nd ed. (1982), Table
// 2(5.4.1), after MacAdam, JOSA 32(5):247-274 (1942). Compiled in from
// data/macadam1942_ellipses.csv.
std::span<const MacAdamEllipse> macadam1942_ellipses();

// MacAdam drew them ten times enlarged.
inline constexpr double kMacAdamEnlargement = 10.0;

// The outline of an ellipse, enlarged about its centre, as `count` points
// (count >= 3; fewer give none) at equal steps of the parametric angle,
// anticlockwise from the end of the major axis at theta. The first point is
// not repeated at the end.
std::vector<xyChroma> macadam_ellipse_outline(const MacAdamEllipse& ellipse, double enlargement = kMacAdamEnlargement,
                                              int count = 72);

// An ellipse carried to CIE 1976 u'v'. The map from xy is projective, so the
// image of an ellipse is no ellipse about the image of its centre; near the
// centre the map is its derivative there, a linear map, which takes the
// ellipse to an ellipse about the centre's u'v'. MacAdam's ellipses are
// small enough (one standard deviation) for that to be the image.
struct MacAdamUvEllipse {
    uvChroma centre; // the u'v' of the xy centre
    double a = 0; // semi-major axis, in units of 1e-3 in u'v'
    double b = 0; // semi-minor axis, in units of 1e-3 in u'v'
    double theta_deg = 0; // angle of the major axis from +u', anticlockwise, in [0, 180)
};
MacAdamUvEllipse macadam_ellipse_in_uvprime(const MacAdamEllipse& ellipse);

// Its outline, enlarged about its centre, as macadam_ellipse_outline's.
std::vector<uvChroma> macadam_ellipse_outline(const MacAdamUvEllipse& ellipse, double enlargement = kMacAdamEnlargement,
                                              int count = 72);

} // namespace virelle
