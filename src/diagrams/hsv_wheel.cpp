// The HSV colour wheel: hue as the angle about the centre (counter-clockwise
// from the right), saturation as the distance from it, one value V for the
// whole disc; white outside the unit circle, a black rim with a degree scale.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "colour/conversions.h"
#include "diagrams/builders.h"
#include "diagrams/sample_grid.h"
#include "settings/canonical_text.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VIRELLE_CLEAR_AVX_UPPER 1
#endif

namespace virelle {

namespace {

#ifdef VIRELLE_CLEAR_AVX_UPPER
__attribute__((target("avx"))) void zero_avx_upper()
{
    _mm256_zeroupper();
}
#endif

// Code that runs before the builder (parts of the GUI toolkit among it) can
// leave the upper halves of the AVX registers in use. On recent Intel cores
// the SSE code that follows, the C library's atan2 in particular, then runs
// about four times slower until that state is cleared. Only the upper
// halves are cleared, which no caller expects to survive a call anyway.
void clear_avx_upper_state()
{
#ifdef VIRELLE_CLEAR_AVX_UPPER
    if (__builtin_cpu_supports("avx"))
        zero_avx_upper();
#endif
}

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Angle in -pi..pi to a fraction of the circle in [0, 1]: the angle modulo
// 2 pi with the divisor's sign, so negative angles have 2 pi added. Within
// -pi..pi the remainder is the angle itself (the remainder is exact), so no
// library call is needed. A tiny negative angle may round to exactly 1, the
// same hue as 0.
inline double hue_fraction(double theta)
{
    double m = theta;
    if (m < 0.0)
        m += kTwoPi;
    else if (m == 0.0)
        m = 0.0; // -0.0 from atan2(-0.0, x) becomes +0
    return m / kTwoPi;
}

} // namespace

DiagramFigure build_HSV_wheel(const DiagramSettings& s)
{
    const std::vector<double> axis = sample_axis(-1.0, 1.0, sample_count(s, &DiagramSettings::HS_resolution));
    const size_t n = axis.size();
    const double value = s.V;
    clear_avx_upper_state();

    // A row of samples at a time, packed as soon as it is converted.
    std::vector<std::uint32_t> pixels(n * n);
    std::vector<HSV> hsv(n);
    std::vector<RGB> rgb(n);
    // Strictly outside: the ends of an odd grid's middle row and column lie on
    // the rim (R = 1) and keep their colour.
    std::vector<unsigned char> outside(n);
    const std::uint32_t white = raster_pixel(kWhite);
    for (size_t j = 0; j < n; ++j) {
        const double y = axis[j];
        for (size_t i = 0; i < n; ++i) {
            const double x = axis[i];
            const double R = std::sqrt(x * x + y * y);
            outside[i] = R > 1.0;
            hsv[i] = {hue_fraction(std::atan2(y, x)), std::min(R, 1.0), value};
        }
        HSV_to_RGB(hsv, rgb);
        std::uint32_t* line = pixels.data() + j * n;
        for (size_t i = 0; i < n; ++i)
            line[i] = outside[i] ? white : raster_pixel(rgb[i]);
    }

    DiagramFigure fig;
    FlatPlot& plot = fig.plot.emplace<FlatPlot>();
    plot.raster = make_raster(axis, axis, std::move(pixels));
    plot.elements.emplace_back(CircleOutline{{0.0, 0.0}, 1.0, kBlack, 1.0});
    for (int deg = 0; deg < 360; deg += 30) {
        const double a = deg * std::numbers::pi / 180.0;
        const double c = std::cos(a), sn = std::sin(a);
        plot.elements.emplace_back(FigureLine{{{c, sn}, {1.05 * c, 1.05 * sn}}, kBlack, 1.0});
        plot.elements.emplace_back(FigureText{{1.15 * c, 1.15 * sn},
                                              std::to_string(deg) + "\xC2\xB0", // degree sign, UTF-8
                                              10.0,
                                              std::string("Arial"),
                                              HAlign::Center,
                                              VAlign::Center});
    }
    plot.x_limits = AxisRange{-1.25, 1.25};
    plot.y_limits = AxisRange{-1.25, 1.25};
    plot.equal_aspect = true;
    plot.axes_hidden = true;
    plot.grid = false;
    fig.title = "HSV Color Wheel (V=" + canonical_real_text(s.V) + ")";
    return fig;
}

} // namespace virelle
