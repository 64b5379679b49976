/*
 * Turns a pointer position in plot units into text: coordinates, the painted colour, its gamut
 * status and, on chromaticity diagrams, colour temperature and dominant wavelength.
 * make_readout_source gathers what stays fixed for one figure, and flat_readout combines that with
 * the position and the pixel size. The colour text comes from the raster's stored pixel, but
 * clipping is worked out again from the sample's coordinates, because a stored 8-bit pixel cannot
 * tell whether it was cut. The Readout methods then join the parts and drop the empty ones.
 */
#include "diagrams/readout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <optional>

#include "colour/conversions.h"
#include "colour/dominant_wavelength.h"
#include "colour/illuminants.h"
#include "colour/planckian.h"
#include "colour/spectral_locus.h"
#include "diagrams/figure_options.h"
#include "diagrams/sample_grid.h"
#include "diagrams/system_registry.h"
#include "diagrams/theme.h"
#include "settings/diagram_settings.h"

namespace virelle {

namespace {

constexpr const char* kDash = "\u2014";
constexpr const char* kDegree = "\u00b0";
constexpr const char* kSeparator = "  \u00b7  ";

// A point, whatever the locale (the toolkit sets the user's at start).
std::string fixed(double v, int decimals)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    // to_chars writes no terminator, so r.ptr marks the end. A number too long for the buffer,
    // such as 1e70, gives an empty string.
    std::string s(buf, r.ec == std::errc() ? r.ptr : buf);
    if (s.rfind('-', 0) == 0 && s.find_first_not_of("-0.") == std::string::npos)
        s.erase(0, 1); // no "-0.000"
    return s;
}

std::string signed_fixed(double v, int decimals)
{
    // The sign is read from the rounded text, so -0.00001 at 4 decimals becomes "+0.0000".
    std::string s = fixed(v, decimals);
    return s.rfind('-', 0) == 0 ? s : "+" + s;
}

// A painted pixel's levels (raster_pixel), as hex and as numbers.
std::string colour_text(std::uint32_t pixel)
{
    // Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; higher bits are ignored.
    // 0xF2E1D0 gives 242, 225, 208.
    const unsigned r = (pixel >> 16) & 0xffu, g = (pixel >> 8) & 0xffu, b = pixel & 0xffu;
    char buf[48];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X (%u, %u, %u)", r, g, b, r, g, b);
    return buf;
}

std::string join(std::initializer_list<const std::string*> parts)
{
    std::string out;
    for (const std::string* p : parts) {
        if (p->empty())
            continue;
        // The separator waits until there is text before it, so empty parts leave no leading or
        // doubled separators.
        if (!out.empty())
            out += kSeparator;
        out += *p;
    }
    return out;
}

// The sample under a point, as the raster places it: column i of K fills
// [i, i + 1) K-ths of the extent from x first; the last one takes its far
// edge too.
struct SampleAt {
    int row = 0, col = 0;
};

std::optional<SampleAt> sample_at(const ColourRaster& r, PointF p)
{
    // The product is taken in size_t so that it cannot overflow int. Refusing a short pixel vector
    // here lets flat_readout index the pixels without a check of its own.
    if (r.rows <= 0 || r.cols <= 0 || r.pixels.size() < static_cast<size_t>(r.rows) * static_cast<size_t>(r.cols))
        return std::nullopt;
    const double tx = (p.x - r.x_first) / (r.x_last - r.x_first), ty = (p.y - r.y_first) / (r.y_last - r.y_first);
    // Written as a negated test so that NaN fails too: an axis whose ends coincide divides by zero
    // and yields no sample.
    if (!(tx >= 0 && tx <= 1 && ty >= 0 && ty <= 1))
        return std::nullopt;
    // With 4 columns, tx = 0.3 gives 1.2 and so column 1; tx = 1 gives 4, which min brings back to
    // column 3.
    return SampleAt{std::min(r.rows - 1, static_cast<int>(ty * r.rows)),
                    std::min(r.cols - 1, static_cast<int>(tx * r.cols))};
}

// The sample's colour before the builder clipped it, by the builder's own
// conversion at the sample's own coordinates; none for a plane whose
// colours never leave 0..1 (the wheel).
std::optional<RGB> chromaticity_colour(ChromaticityPlane plane, double a, double b, double level)
{
    XYZ xyz;
    switch (plane) {
    case ChromaticityPlane::xy: {
        const xyY in{a, b, level};
        xyY_to_XYZ({&in, 1}, {&xyz, 1});
        break;
    }
    case ChromaticityPlane::uvprime: {
        const uvY in{a, b, level};
        uvprimeY_to_XYZ({&in, 1}, {&xyz, 1});
        break;
    }
    }
    RGB rgb;
    XYZ_to_sRGB({&xyz, 1}, {&rgb, 1});
    return rgb;
}

std::optional<RGB> lightness_colour(LightnessSpace space, double a, double b, double level)
{
    RGB rgb;
    switch (space) {
    case LightnessSpace::Luv: {
        const Luv in{level, a, b};
        XYZ xyz;
        Luv_to_XYZ({&in, 1}, {&xyz, 1});
        XYZ_to_sRGB({&xyz, 1}, {&rgb, 1});
        return rgb;
    }
    case LightnessSpace::Lab: {
        const Lab in{level, a, b};
        Lab_to_sRGB({&in, 1}, {&rgb, 1});
        return rgb;
    }
    }
    return std::nullopt;
}

std::optional<RGB> unclipped_colour(const PlaneTraits& plane, double a, double b, double level)
{
    // plane_traits sets at most one of the two spaces. With neither there is no colour to judge,
    // and flat_readout takes that as not clipped.
    if (plane.chromaticity)
        return chromaticity_colour(*plane.chromaticity, a, b, level);
    if (plane.lightness)
        return lightness_colour(*plane.lightness, a, b, level);
    return std::nullopt;
}

// Beyond 0..1 by more than half an 8-bit step: the colour shown is not the
// sample's own.
bool clipped(const RGB& c)
{
    // About 0.00196, so a channel of 1.001 still passes while 1.003 counts as clipped. The negated
    // test below makes a NaN channel count as clipped as well.
    constexpr double kTolerance = 0.5 / 255.0;
    for (const double v : {c.r, c.g, c.b})
        if (!(v >= -kTolerance && v <= 1 + kTolerance))
            return true;
    return false;
}

void chromaticity_parts(const ReadoutSource& source, ChromaticityPlane plane, PointF at, Readout& out)
{
    // On the u'v' diagram `at` holds u' and v'. Everything after this line works in xy, so both
    // diagrams share the same steps.
    const xyChroma xy = from_plane({at.x, at.y}, plane);
    if (const auto c = xy_to_CCT_Ohno2013(xy, source.observer)) {
        out.temperature = "CCT " + fixed(c->CCT, 0) + " K  Duv " + signed_fixed(c->Duv, 4);
    } else {
        out.temperature = std::string("CCT ") + kDash;
    }
    // A chromaticity outside the locus is no colour: it has no wavelength.
    const ChromaPoint p{xy.x, xy.y};
    const bool real = inside_points(spectral_locus(ChromaticityPlane::xy, source.observer), {&p, 1}).front() != 0;
    const auto white = white_point("D65", source.observer);
    // An unreal point or a missing white point leaves d empty, which ends in the dash just as a
    // failed search does.
    const auto d = real && white ? dominant_wavelength(xy, *white, source.observer) : std::nullopt;
    if (d)
        out.wavelength =
            std::string(d->complementary ? "complementary " : "dominant ") + fixed(d->wavelength, 1) + " nm";
    else
        out.wavelength = std::string("dominant ") + kDash;
}

} // namespace

int decimals_for(double step)
{
    // A zero, negative, NaN or infinite step has no usable logarithm, so it gets a fixed 3
    // decimals.
    if (!(step > 0) || !std::isfinite(step))
        return 3;
    // A step of 0.02 gives 1.7, rounded up to 2 decimals. Taking off 1e-9 keeps rounding noise in
    // the logarithm from lifting an exact power such as 0.001 from 3 to 4. Steps of 1 or more end
    // at 0.
    return std::clamp(static_cast<int>(std::ceil(-std::log10(step) - 1e-9)), 0, 6);
}

ReadoutSource make_readout_source(std::shared_ptr<const DiagramFigure> figure, const DiagramSettings& settings,
                                  const FigureOptions& options)
{
    ReadoutSource s;
    // Null for an unknown code; level then stays 0, the mask stays empty and flat_readout falls
    // back to default traits.
    s.system = registered_system(settings.System_No);
    s.observer = options.observer;
    if (s.system)
        s.level = level_of(*s.system, settings);
    s.paper = theme_colours(figure ? figure->theme : options.theme).paper;
    // The mask is computed for options.observer, so the figure must have been built with that same
    // observer for the two to agree.
    if (figure && figure->flat() && s.system)
        s.masked = masked_samples(figure->flat()->raster, s.system->plane, options.observer);
    // Moved last, because the lines above still read the figure.
    s.figure = std::move(figure);
    return s;
}

Readout flat_readout(const ReadoutSource& source, PointF at, PointF pixel)
{
    Readout out;
    const FlatPlot* plot = source.figure ? source.figure->flat() : nullptr;
    // Without a flat plot or a finite position the readout stays blank, and Readout::empty() is
    // true.
    if (!plot || !std::isfinite(at.x) || !std::isfinite(at.y))
        return out;
    const PlaneTraits plane = source.system ? plane_traits(source.system->plane) : PlaneTraits{};
    const ColourRaster& raster = plot->raster;
    // A pixel may span a negative amount where an axis runs against the canvas, so only its size
    // counts.
    const int dx = decimals_for(std::abs(pixel.x)), dy = decimals_for(std::abs(pixel.y));
    const auto pair = [&](const char* a, const char* b) {
        return std::string(a) + " " + fixed(at.x, dx) + "  " + b + " " + fixed(at.y, dy);
    };

    // The colour as painted: the sample's pixel, or the paper where there is
    // no sample or it has no colour. Whether the sample's own colour was
    // clipped is worked out below from its coordinates, not from the pixel.
    const auto sample = sample_at(raster, at);
    bool masked = false;
    std::uint32_t shown = raster_pixel(source.paper);
    if (sample) {
        const size_t i = raster.index(sample->row, sample->col);
        // An empty mask means nothing is masked; the size test covers that case.
        masked = i < source.masked.size() && source.masked[i];
        if (pixel_has_colour(raster.pixels[i]))
            shown = raster.pixels[i];
    }
    out.colour = colour_text(shown);

    // Whether the sample's own colour was cut to fit, at its own coordinates.
    const auto sample_clipped = [&] {
        if (!sample)
            return false;
        // The coordinate comes from sample_axis, not from the middle of the painted cell. With 5
        // columns over 0 to 1, a pointer at 0.22 lies in column 1, which paints 0.2 to 0.4, but
        // its sample was taken at 0.25.
        const double a = sample_axis(raster.x_first, raster.x_last, raster.cols)[static_cast<size_t>(sample->col)];
        const double b = sample_axis(raster.y_first, raster.y_last, raster.rows)[static_cast<size_t>(sample->row)];
        const auto own = unclipped_colour(plane, a, b, source.level);
        return own && clipped(*own);
    };

    switch (plane.readout) {
    case ReadoutKind::Chromaticity:
        out.position = pair(plane.x_name, plane.y_name);
        // The mask outranks clipping, so the conversion in sample_clipped does not run for a
        // masked sample.
        if (sample)
            out.status = masked    ? "outside the locus"
                : sample_clipped() ? "inside the locus, clipped"
                                   : "inside the locus";
        if (plane.chromaticity)
            chromaticity_parts(source, *plane.chromaticity, at, out);
        break;
    case ReadoutKind::Lightness:
        out.position = pair(plane.x_name, plane.y_name);
        if (sample)
            out.status = sample_clipped() ? "clipped" : "in sRGB";
        break;
    case ReadoutKind::HueSaturation: {
        // The wheel has radius 1, so the distance from the centre is the saturation and the angle
        // is the hue.
        const double R = std::hypot(at.x, at.y);
        if (R > 1) {
            out.position = "outside the wheel";
            break;
        }
        // atan2 gives -180 to 180 degrees; straight down is -90, which the next step turns into
        // 270.
        double hue = std::atan2(at.y, at.x) * 180.0 / std::numbers::pi;
        if (hue < 0)
            hue += 360.0;
        const double step = std::max(std::abs(pixel.x), std::abs(pixel.y));
        // One pixel turns the hue by about step / R radians.
        const int dh = R > 0 ? decimals_for(step / R * 180.0 / std::numbers::pi) : 0;
        if (std::round(hue * std::pow(10.0, dh)) >= 360.0 * std::pow(10.0, dh))
            hue = 0; // 359.96 shows as 0.0, not 360.0
        const std::string h = fixed(hue, dh);
        out.position = "hue " + h + kDegree + "  saturation " + fixed(R, decimals_for(step));
        break;
    }
    case ReadoutKind::Coordinates: out.position = pair(plane.x_name, plane.y_name); break;
    }
    return out;
}

std::vector<std::string> Readout::lines() const
{
    std::vector<std::string> out;
    // The loop copies each string so that it can be moved into the result. A figure without
    // temperature and wavelength gives two lines, not three.
    for (std::string l : {position, join({&colour, &status}), join({&temperature, &wavelength})})
        if (!l.empty())
            out.push_back(std::move(l));
    return out;
}

std::string Readout::line() const
{
    // The same parts in the same order as lines(), with one separator throughout.
    return join({&position, &colour, &status, &temperature, &wavelength});
}

std::string view_readout(double azimuth_deg, double elevation_deg)
{
    return "azimuth " + fixed(azimuth_deg, 1) + kDegree + "  elevation " + fixed(elevation_deg, 1) + kDegree;
}

} // namespace virelle
