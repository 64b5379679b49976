#include <cmath>
#include <numbers>
#include <string>

#include "colour/conversions.h"
#include "diagrams/builders.h"
#include "diagrams/sample_grid.h"

namespace virelle {

DiagramFigure build_HSV_cylinder(const DiagramSettings& s)
{
    const double pi = std::numbers::pi;
    const int Nt = sample_count(s, &DiagramSettings::theta_resolution);
    const int Nr = sample_count(s, &DiagramSettings::r_resolution);
    const int Nz = sample_count(s, &DiagramSettings::z_resolution);

    const std::vector<double> angles = sample_axis(s.start_angle * pi, s.end_angle * pi, Nt);
    const std::vector<double> radii = sample_axis(0.01, 1.0, Nr);
    const std::vector<double> heights = sample_axis(0.0, 1.0, Nz);

    // Positions are the same on every disc, which all share them; only the
    // height changes.
    const size_t layer_size = static_cast<size_t>(Nr) * Nt;
    std::vector<double> xs(layer_size), ys(layer_size);
    for (int j = 0; j < Nr; ++j)
        for (int i = 0; i < Nt; ++i) {
            xs[static_cast<size_t>(j) * Nt + i] = radii[j] * std::cos(angles[i]);
            ys[static_cast<size_t>(j) * Nt + i] = radii[j] * std::sin(angles[i]);
        }
    const SharedValues disc_x = shared_values(std::move(xs)), disc_y = shared_values(std::move(ys));

    // Each disc's colours straight into the disc, radius by angle: hue from
    // the angle, saturation from the radius, value from the height.
    std::vector<HSV> hsv(layer_size);
    DiagramFigure fig;
    SolidPlot& plot = fig.plot.emplace<SolidPlot>();
    plot.surfaces.reserve(static_cast<size_t>(Nz));
    for (int k = 0; k < Nz; ++k) {
        ColourSurface layer;
        layer.rows = Nr; // radii, innermost first
        layer.cols = Nt; // angles, from the start angle
        layer.x = disc_x;
        layer.y = disc_y;
        layer.z.assign(layer_size, heights[k]);
        for (int j = 0; j < Nr; ++j)
            for (int i = 0; i < Nt; ++i)
                // No modulo: the hue runs from start/2 to end/2, and 1 is the same hue as 0.
                hsv[layer.index(j, i)] = {angles[i] / (2 * pi), radii[j], heights[k]};
        layer.colours.resize(layer_size);
        HSV_to_RGB(hsv, layer.colours);
        plot.surfaces.push_back(std::move(layer));
    }
    // Whole strings moved in (assigning the literals trips a GCC 12 false warning).
    using namespace std::string_literals;
    fig.title = "HSV Diagram"s;
    plot.x_label = "S"s;
    plot.y_label = "S"s;
    plot.z_label = "V"s;
    return fig;
}

} // namespace virelle
