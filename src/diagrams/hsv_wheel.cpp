// The HSV colour wheel: hue as the angle about the centre (counter-clockwise
// from the right), saturation as the distance from it, one value V for the
// whole disc; white outside the unit circle, a black rim with a degree scale.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "colour/conversions.h"
#include "diagrams/builders.h"
#include "diagrams/sample_grid.h"
#include "settings/canonical_text.h"

namespace virelle {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Angle in -pi..pi to a fraction of the circle in [0, 1]: the angle modulo
// 2 pi with the divisor's sign, so negative angles have 2 pi added. A tiny
// negative angle may round to exactly 1, the same hue as 0.
inline double hue_fraction(double theta)
{
    double m = std::fmod(theta, kTwoPi);
    if (m < 0.0)
        m += kTwoPi;
    else if (m == 0.0)
        m = 0.0; // -0.0 from atan2(-0.0, x) becomes +0
    return m / kTwoPi;
}

} // namespace

DiagramFigure build_HSV_wheel(const DiagramSettings& s)
{
    const std::vector<double> axis = sample_axis(-1.0, 1.0, static_cast<int>(s.HS_resolution));
    const size_t n = axis.size();
    const double value = s.V;

    std::vector<HSV> hsv(n * n);
    std::vector<double> radius(n * n);
    for (size_t j = 0; j < n; ++j) {
        const double y = axis[j];
        for (size_t i = 0; i < n; ++i) {
            const double x = axis[i];
            const size_t k = j * n + i;
            const double R = std::sqrt(x * x + y * y);
            radius[k] = R;
            hsv[k] = {hue_fraction(std::atan2(y, x)), std::min(R, 1.0), value};
        }
    }

    std::vector<RGB> rgb(n * n);
    HSV_to_RGB(hsv, rgb);
    // Strictly outside: the ends of an odd grid's middle row and column lie on
    // the rim and keep their colour.
    for (size_t k = 0; k < rgb.size(); ++k)
        if (radius[k] > 1.0)
            rgb[k] = kWhite;

    DiagramFigure fig;
    fig.kind = DiagramFigure::Kind::Flat;
    fig.raster = make_raster(axis, axis, std::move(rgb));
    fig.elements.push_back(CircleOutline{{0.0, 0.0}, 1.0, kBlack, 1.0});
    for (int deg = 0; deg < 360; deg += 30) {
        const double a = deg * std::numbers::pi / 180.0;
        const double c = std::cos(a), sn = std::sin(a);
        fig.elements.push_back(FigureLine{{{c, sn}, {1.05 * c, 1.05 * sn}}, kBlack, 1.0});
        fig.elements.push_back(FigureText{{1.15 * c, 1.15 * sn},
                                          std::to_string(deg) + "\xC2\xB0", // degree sign, UTF-8
                                          10.0,
                                          std::string("Arial"),
                                          HAlign::Center,
                                          VAlign::Center});
    }
    fig.x_limits = AxisRange{-1.25, 1.25};
    fig.y_limits = AxisRange{-1.25, 1.25};
    fig.equal_aspect = true;
    fig.axes_hidden = true;
    fig.grid = false;
    fig.title = "HSV Color Wheel (V=" + canonical_real_text(s.V) + ")";
    return fig;
}

} // namespace virelle
