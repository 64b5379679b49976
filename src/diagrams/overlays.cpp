#include "diagrams/overlays.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "colour/ascii.h"
#include "colour/conversions.h"
#include "colour/illuminants.h"
#include "colour/macadam.h"
#include "colour/planckian.h"
#include "colour/rgb_gamuts.h"
#include "diagrams/builders.h"
#include "diagrams/gamut_boundary.h"
#include "diagrams/system_registry.h"
#include "diagrams/theme.h"

namespace virelle {

namespace {

// Sizes in points and colours of the marks.
constexpr double kGamutWidth = 1.25;
constexpr std::array<double, 2> kGamutDash = {4, 2}; // in line widths
constexpr double kCasing = 0.6; // white either side of a gamut's line
constexpr double kGamutWhiteSize = 4.5;
constexpr double kMarkerEdge = 0.5; // edge of filled markers
constexpr double kIlluminantSize = 7;
constexpr double kIlluminantStroke = 1;
constexpr double kPlanckianWidth = 1;
constexpr double kIsotemperatureWidth = 0.6;
constexpr double kMacAdamWidth = 0.6;
constexpr double kStrokeMarkerWidth = 1; // plus and cross of sample points
constexpr double kLabelSize = 7;
constexpr double kLabelGap = 2; // from a marker's edge, or a line's end, to its label

PointF in_plane(const xyChroma& c, ChromaticityPlane plane)
{
    const ChromaPoint p = to_plane(c, plane);
    return {p.x, p.y};
}

bool named(const std::vector<std::string>& names, std::string_view name)
{
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return equal_ignoring_case(n, name); });
}

// Right, left, above, below, then the four corners: `reach` points from the
// point's centre along each axis, clear of a marker that reaches less far.
std::vector<LabelSpot> spots_around(PointF at, double reach)
{
    const double d = reach;
    return {
        {at, reach, 0, HAlign::Left, VAlign::Center},   {at, -reach, 0, HAlign::Right, VAlign::Center},
        {at, 0, reach, HAlign::Center, VAlign::Bottom}, {at, 0, -reach, HAlign::Center, VAlign::Top},
        {at, d, d, HAlign::Left, VAlign::Bottom},       {at, -d, d, HAlign::Right, VAlign::Bottom},
        {at, d, -d, HAlign::Left, VAlign::Top},         {at, -d, -d, HAlign::Right, VAlign::Top},
    };
}

// A spot beyond the end of a line, `gap` points on along its direction
// (dx, dy: plot units, y up), the text leaning away from the line.
LabelSpot beyond_end(PointF end, double dx, double dy, double gap)
{
    const double n = std::hypot(dx, dy);
    if (!(n > 0))
        return {end, 0, 0, HAlign::Center, VAlign::Center};
    dx /= n;
    dy /= n;
    constexpr double kSide = 0.38; // about 22 degrees off an axis
    const HAlign h = dx > kSide ? HAlign::Left : dx < -kSide ? HAlign::Right : HAlign::Center;
    const VAlign v = dy > kSide ? VAlign::Bottom : dy < -kSide ? VAlign::Top : VAlign::Center;
    return {end, gap * dx, gap * dy, h, v};
}

// Two primaries of `g` that an earlier gamut of the table also has: one edge
// of the two triangles is the same line.
bool shares_an_edge_with_an_earlier_gamut(size_t index)
{
    const auto gamuts = rgb_gamuts();
    const auto same = [](const xyChroma& a, const xyChroma& b) { return a.x == b.x && a.y == b.y; };
    const RgbGamut& g = gamuts[index];
    for (size_t i = 0; i < index; ++i) {
        const RgbGamut& e = gamuts[i];
        const int shared = int(same(g.red, e.red)) + int(same(g.green, e.green)) + int(same(g.blue, e.blue));
        if (shared >= 2)
            return true;
    }
    return false;
}

struct Overlaying {
    FlatPlot& plot;
    ChromaticityPlane plane;
    const FigureOptions& options;
    double luminance; // the diagram's Y, for the colours of sample points
    std::vector<FigureElement> lines; // go under the builder's locus and wavelength dots
    std::vector<OverlayLabel> labels; // added after every mark

    bool dark() const { return options.theme == Theme::Dark; }
    bool inside_locus(PointF p) const
    {
        const ChromaPoint c{p.x, p.y};
        return inside_points(spectral_locus(plane, options.observer).closed, {&c, 1}).front() != 0;
    }
};

// A black line of the overlays. It lies over the diagram's colours; in the
// dark theme a stretch of it that leaves the locus, over the background,
// takes the theme's ink instead (the ends of the low isotemperature lines).
// The line is cut where it crosses the locus, found by halving between
// points on either side; steps longer than kLongestStep are looked into so
// that no short excursion is missed.
void add_black_line(Overlaying& o, const std::vector<PointF>& points, double width_pt)
{
    if (!o.dark() || points.size() < 2) {
        o.lines.emplace_back(FigureLine{points, kBlack, width_pt});
        return;
    }
    constexpr double kLongestStep = 0.004; // plane units
    const RGB ink = theme_colours(o.options.theme).ink;
    FigureLine run{{points.front()}, kBlack, width_pt};
    bool inside = o.inside_locus(points.front());
    run.colour = inside ? kBlack : ink;
    const auto along = [](PointF a, PointF b, double t) {
        return PointF{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
    };
    for (size_t i = 1; i < points.size(); ++i) {
        const PointF a = points[i - 1], b = points[i];
        const int steps = std::max(1, static_cast<int>(std::ceil(std::hypot(b.x - a.x, b.y - a.y) / kLongestStep)));
        double t0 = 0;
        for (int k = 1; k <= steps; ++k) {
            const double t1 = static_cast<double>(k) / steps;
            const bool in = o.inside_locus(along(a, b, t1));
            if (in != inside) {
                double lo = t0, hi = t1;
                for (int n = 0; n < 40; ++n) {
                    const double mid = (lo + hi) / 2;
                    (o.inside_locus(along(a, b, mid)) == inside ? lo : hi) = mid;
                }
                const PointF cut = along(a, b, (lo + hi) / 2);
                run.points.push_back(cut);
                o.lines.emplace_back(std::move(run));
                run = FigureLine{{cut}, in ? kBlack : ink, width_pt};
                inside = in;
            }
            t0 = t1;
        }
        run.points.push_back(b);
    }
    o.lines.emplace_back(std::move(run));
}

// Each gamut in its palette colour; one that shares an edge with an earlier
// gamut of the table (DCI-P3 with Display P3, Adobe RGB with sRGB) is dashed,
// so the earlier one shows through the gaps. Under all of them a casing in
// the paper's colour (white, or near-black in the dark theme), so that each
// colour stands out from the diagram's own colours (orange on the yellows,
// blue on the blues) and, where a triangle leaves the locus, blends into
// the paper.
void add_gamuts(Overlaying& o, std::vector<ShapeMarker>& whites)
{
    const auto gamuts = rgb_gamuts();
    std::vector<PolygonOutline> triangles;
    for (size_t i = 0; i < gamuts.size(); ++i) {
        const RgbGamut& g = gamuts[i];
        if (!named(o.options.overlays.gamuts, g.name))
            continue;
        const RGB colour = kOverlayPalette[i % kOverlayPalette.size()];
        PolygonOutline triangle;
        for (const xyChroma& p : {g.red, g.green, g.blue})
            triangle.points.push_back(in_plane(p, o.plane));
        triangle.colour = colour;
        triangle.width_pt = kGamutWidth;
        if (shares_an_edge_with_an_earlier_gamut(i))
            triangle.dash.assign(kGamutDash.begin(), kGamutDash.end());
        o.plot.legend.entries.push_back({gamut_legend(g, o.options.observer), colour, kGamutWidth, triangle.dash});
        triangles.push_back(std::move(triangle));

        ShapeMarker white;
        white.centre = in_plane(g.white, o.plane);
        white.shape = MarkerShape::Circle;
        white.size_pt = kGamutWhiteSize;
        white.fill = colour;
        white.edge = kBlack;
        white.edge_width_pt = kMarkerEdge;
        whites.push_back(white);
    }
    for (const PolygonOutline& t : triangles) {
        PolygonOutline casing = t;
        casing.colour = theme_colours(o.options.theme).paper;
        casing.width_pt = kGamutWidth + 2 * kCasing;
        casing.dash.clear();
        o.lines.emplace_back(std::move(casing));
    }
    for (PolygonOutline& t : triangles)
        o.lines.emplace_back(std::move(t));
}

void add_macadam(Overlaying& o)
{
    if (!o.options.overlays.macadam)
        return;
    for (const MacAdamEllipse& e : macadam1942_ellipses()) {
        PolygonOutline outline;
        // In u'v' the ellipse's image through the map's derivative at its
        // centre, enlarged about the centre's u'v': the enlarged xy outline
        // carried point by point would bend, and its centre would leave
        // the colour it stands for.
        switch (o.plane) {
        case ChromaticityPlane::xy:
            for (const xyChroma& p : macadam_ellipse_outline(e))
                outline.points.push_back({p.x, p.y});
            break;
        case ChromaticityPlane::uvprime:
            for (const uvChroma& p : macadam_ellipse_outline(macadam_ellipse_in_uvprime(e)))
                outline.points.push_back({p.u, p.v});
            break;
        }
        outline.colour = kBlack;
        outline.width_pt = kMacAdamWidth;
        o.lines.emplace_back(std::move(outline));
    }
    o.plot.legend.entries.push_back({kMacAdamLegend, kBlack, kMacAdamWidth, {}});
}

std::string kelvin_text(double T)
{
    return std::to_string(static_cast<long>(std::lround(T))) + " K";
}

void add_planckian(Overlaying& o)
{
    if (!o.options.overlays.planckian)
        return;
    const PlanckianLocus& locus = planckian_locus(o.options.observer);
    std::vector<PointF> line;
    line.reserve(locus.xy.size());
    for (size_t i = 0; i < locus.xy.size(); ++i) {
        switch (o.plane) {
        case ChromaticityPlane::xy: line.push_back({locus.xy[i].x, locus.xy[i].y}); break;
        case ChromaticityPlane::uvprime: line.push_back({locus.uvprime[i].u, locus.uvprime[i].v}); break;
        }
    }
    add_black_line(o, line, kPlanckianWidth);

    for (const IsotemperatureLine& iso : isotemperature_lines(o.options.observer)) {
        const PointF below = in_plane(iso.below, o.plane), above = in_plane(iso.above, o.plane);
        add_black_line(o, {below, above}, kIsotemperatureWidth);
        // Beyond the end above the locus first: those ends fan out further
        // apart than the ones below it. Else beyond the other end.
        OverlayLabel label;
        label.text = kelvin_text(iso.CCT);
        label.size_pt = kLabelSize;
        label.spots = {beyond_end(above, above.x - below.x, above.y - below.y, kLabelGap),
                       beyond_end(below, below.x - above.x, below.y - above.y, kLabelGap)};
        o.labels.push_back(std::move(label));
    }
    o.plot.legend.entries.push_back({"Planckian locus", kBlack, kPlanckianWidth, {}});
}

MarkerShape shape_of(PointMarker m)
{
    switch (m) {
    case PointMarker::Circle: return MarkerShape::Circle;
    case PointMarker::Square: return MarkerShape::Square;
    case PointMarker::Triangle: return MarkerShape::Triangle;
    case PointMarker::Plus: return MarkerShape::Plus;
    case PointMarker::Cross: return MarkerShape::Cross;
    }
    return MarkerShape::Circle;
}

// A point without a colour of its own takes its chromaticity's colour at the
// diagram's luminance, or white outside sRGB, as the points reader does; done
// again here because the same set may be shown on both diagrams.
void add_sample_points(Overlaying& o, std::vector<OverlayLabel>& sample_labels)
{
    const auto& set = o.options.overlays.points;
    if (!set)
        return;
    o.plot.elements.reserve(o.plot.elements.size() + set->points.size());
    for (const SamplePoint& p : set->points) {
        ShapeMarker m;
        m.centre = in_plane(p.xy, o.plane);
        m.shape = shape_of(p.marker);
        m.size_pt = p.size_pt;
        RGB own = p.fill;
        if (!p.fill_from_file) {
            const SrgbGamutCheck c = xyY_to_sRGB_checked({p.xy.x, p.xy.y, o.luminance});
            own = c.inside ? c.colour : kWhite;
        }
        if (has_face(m.shape)) {
            m.fill = own;
            m.edge = kBlack;
            m.edge_width_pt = kMarkerEdge;
        } else {
            // Strokes only: in the file's colour, else black (their own
            // colour would vanish into the diagram's), or the dark theme's
            // ink on its background beyond the locus.
            m.edge = p.fill_from_file                   ? p.fill
                : o.dark() && !o.inside_locus(m.centre) ? theme_colours(o.options.theme).ink
                                                        : kBlack;
            m.edge_width_pt = kStrokeMarkerWidth;
        }
        o.plot.elements.emplace_back(m);
        if (!p.label.empty()) {
            OverlayLabel label;
            label.text = p.label;
            label.size_pt = kLabelSize;
            const double reach = p.size_pt / 2 + m.edge_width_pt / 2 + kLabelGap;
            label.spots = {
                {m.centre, reach, 0, HAlign::Left, VAlign::Center},
                {m.centre, -reach, 0, HAlign::Right, VAlign::Center},
                {m.centre, 0, reach, HAlign::Center, VAlign::Bottom},
                {m.centre, 0, -reach, HAlign::Center, VAlign::Top},
            };
            sample_labels.push_back(std::move(label));
        }
    }
}

void add_illuminants(Overlaying& o)
{
    for (const StandardIlluminant& ill : standard_illuminants()) {
        if (!named(o.options.overlays.white_points, ill.name))
            continue;
        ShapeMarker m;
        m.centre = in_plane(white_point(ill, o.options.observer), o.plane);
        m.shape = MarkerShape::Plus;
        m.size_pt = kIlluminantSize;
        m.edge = kBlack;
        m.edge_width_pt = kIlluminantStroke;
        o.plot.elements.emplace_back(m);
        OverlayLabel label;
        label.text = std::string(ill.name);
        label.size_pt = kLabelSize;
        label.spots = spots_around(m.centre, kIlluminantSize / 2 + kIlluminantStroke / 2 + kLabelGap);
        o.labels.push_back(std::move(label));
    }
}

} // namespace

std::string gamut_legend(const RgbGamut& gamut, Observer observer)
{
    std::string text(gamut.legend);
    if (observer != Observer::CIE1931_2)
        text += " (CIE 1931 xy)";
    return text;
}

std::optional<ChromaticityPlane> overlay_plane(int system_code)
{
    const SystemEntry* system = registered_system(system_code);
    if (!system || !takes(*system, SystemOption::Overlays))
        return std::nullopt;
    return plane_traits(system->plane).chromaticity;
}

void add_overlays(DiagramFigure& figure, const DiagramSettings& settings, const FigureOptions& options)
{
    const SystemEntry* system = registered_system(settings.System_No);
    const auto plane = overlay_plane(settings.System_No);
    auto* plot = std::get_if<FlatPlot>(&figure.plot);
    if (!plane || !plot || !options.overlays.any())
        return;
    Overlaying o{*plot, *plane, options, figure_luminance(*system, settings).value_or(0.0), {}, {}};

    // Lines go under the spectral locus and its wavelength dots, which keep
    // the diagram's outline whole (Rec. 2020 and ProPhoto run along it).
    // Markers go over everything: the sample points, then the white points,
    // which stay visible over a dense set of samples.
    std::vector<ShapeMarker> gamut_whites;
    add_gamuts(o, gamut_whites);
    add_macadam(o);
    add_planckian(o);
    plot->elements.insert(plot->elements.begin(), std::make_move_iterator(o.lines.begin()),
                          std::make_move_iterator(o.lines.end()));
    std::vector<OverlayLabel> sample_labels;
    add_sample_points(o, sample_labels);
    for (const ShapeMarker& m : gamut_whites)
        plot->elements.emplace_back(m);
    add_illuminants(o);

    // Labels in order of precedence: a later one gives way to an earlier one.
    for (auto& label : o.labels)
        plot->elements.emplace_back(std::move(label));
    for (auto& label : sample_labels)
        plot->elements.emplace_back(std::move(label));
}

DiagramFigure build_diagram(const DiagramSettings& settings, const FigureOptions& options)
{
    const SystemEntry* system = registered_system(settings.System_No);
    if (!system)
        return {};
    DiagramFigure figure = build_with_options(*system, settings, options.observer, options.out_of_gamut);
    dress_figure(figure, settings, options);
    return figure;
}

void dress_figure(DiagramFigure& figure, const DiagramSettings& settings, const FigureOptions& options)
{
    apply_theme(figure, settings, options);
    add_gamut_boundary(figure, settings, options);
    add_overlays(figure, settings, options);
}

} // namespace virelle
