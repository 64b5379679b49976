// The system registry, row by row: every system of the table has its entry,
// is found by each of its names, builds a figure that stays on the canvas,
// is listed by both programs' documentation, and takes exactly the options
// its entry says, on the command line too.

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "colour/illuminants.h"
#include "colour/rgb_gamuts.h"
#include "diagrams/gamut_boundary.h"
#include "diagrams/overlays.h"
#include "diagrams/system_registry.h"
#include "plot/figure_renderer.h"
#include "settings/diagram_system.h"
#include "settings/parameters.h"

using namespace virelle;

namespace {

constexpr SystemOption kOptions[] = {SystemOption::Overlays, SystemOption::Observer, SystemOption::OutOfGamut,
                                     SystemOption::GamutBoundary};

std::string upper(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Settings at the system's defaults, drawn at its lowest resolutions.
DiagramSettings quick(const DiagramSystem& sys)
{
    DiagramSettings s;
    s.System_No = sys.code;
    for (const ParameterField* f : fields_of(sys))
        if (std::string_view(f->name).ends_with("resolution") && f->kind == FieldKind::Integer)
            s.*f->int_value = static_cast<IntParam>(bounds_of(*f).low);
    return s;
}

// Every option the system takes, each at a value that changes the figure.
FigureOptions every_option_of(const SystemEntry& system)
{
    FigureOptions o;
    if (takes(system, SystemOption::Overlays)) {
        for (const RgbGamut& g : rgb_gamuts())
            o.overlays.gamuts.emplace_back(g.name);
        for (const StandardIlluminant& i : standard_illuminants())
            o.overlays.white_points.emplace_back(i.name);
        o.overlays.planckian = o.overlays.macadam = true;
    }
    if (takes(system, SystemOption::Observer))
        o.observer = Observer::CIE1964_10;
    if (takes(system, SystemOption::OutOfGamut))
        o.out_of_gamut = OutOfGamut::Grey;
    o.gamut_boundary = takes(system, SystemOption::GamutBoundary);
    o.theme = Theme::Dark;
    return o;
}

// The pixels that are not the background, in canvas pixels.
QRect ink_box(const QImage& image, int margin, QRgb background)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xffffffu) != (background & 0xffffffu))
                box |= QRect(x - margin, y - margin, 1, 1);
    return box;
}

QString file_text(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(f.readAll());
}

// A name as the manual pages write it: scdoc takes * for emphasis.
QString in_scdoc(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).replace("*", "\\*");
}

QString qtext(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

struct Outcome {
    int status = -1;
    QString err;
};

Outcome render(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(VIRELLE_RENDER_BINARY), args);
    if (!p.waitForFinished(60000)) {
        p.kill();
        return {};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

TEST(SystemRegistry, EveryRowOfTheTableHasItsEntryFoundByEachOfItsNames)
{
    const auto table = diagram_systems();
    const auto registry = registered_systems();
    ASSERT_EQ(registry.size(), table.size());
    std::set<int> codes;
    std::map<std::string, int> names; // radio texts, aliases and codes in capitals: whose
    std::set<std::string> output_names;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const DiagramSystem& sys = table[i];
        const SystemEntry& entry = registry[i];
        EXPECT_EQ(entry.code, sys.code) << "the registry follows the table's order";
        EXPECT_EQ(&entry.table(), &sys);
        EXPECT_EQ(registered_system(sys.code), &entry);
        EXPECT_EQ(&registered_system(sys), &entry);
        EXPECT_TRUE(codes.insert(sys.code).second) << sys.code;
        EXPECT_GT(sys.code, 0) << "0 is no system's code";
        EXPECT_TRUE(output_names.insert(std::string(sys.output_name)).second) << sys.output_name;
        for (const std::string& name : {std::string(sys.radio_text), upper(sys.alias), std::to_string(sys.code)}) {
            const auto [at, fresh] = names.insert({upper(name), sys.code});
            EXPECT_TRUE(fresh || at->second == sys.code) << name << " names two systems";
        }
        for (const std::string& name :
             {std::string(sys.radio_text), std::string(sys.alias), upper(sys.alias), std::to_string(sys.code)})
            EXPECT_EQ(find_system(std::string_view(name)), &sys) << name;
        EXPECT_EQ(find_system(sys.code), &sys);
        EXPECT_NE(entry.build, nullptr) << sys.radio_text;
    }
    EXPECT_EQ(registered_system(0), nullptr);
    EXPECT_EQ(registered_system(*codes.rbegin() + 1), nullptr);
}

// What a row says must fit together: the options a system takes need the
// builder, the level and the plane that serve them.
TEST(SystemRegistry, EachRowAgreesWithItsPlane)
{
    for (const SystemEntry& entry : registered_systems()) {
        const std::string what(entry.table().radio_text);
        const PlaneTraits plane = plane_traits(entry.plane);
        EXPECT_EQ(takes(entry, SystemOption::Overlays), plane.chromaticity.has_value()) << what;
        EXPECT_EQ(takes(entry, SystemOption::Observer), plane.chromaticity.has_value()) << what;
        EXPECT_EQ(takes(entry, SystemOption::GamutBoundary), plane.lightness.has_value()) << what;
        EXPECT_EQ(plane.masking == Masking::OutsideLocus, plane.chromaticity.has_value()) << what;
        EXPECT_EQ(plane.readout == ReadoutKind::Chromaticity, plane.chromaticity.has_value()) << what;
        EXPECT_EQ(plane.readout == ReadoutKind::Lightness, plane.lightness.has_value()) << what;
        if (takes(entry, SystemOption::Observer) || takes(entry, SystemOption::OutOfGamut)) {
            EXPECT_NE(entry.build_with, nullptr) << what << ": its builder must take the options";
        }
        if (plane.chromaticity) {
            EXPECT_EQ(entry.level.kind, LevelKind::Luminance) << what << ": sample points need the diagram's Y";
        }
        if (plane.lightness) {
            EXPECT_EQ(entry.level.kind, LevelKind::Lightness) << what << ": the boundary needs the plane's L*";
        }
        EXPECT_EQ(entry.level.kind == LevelKind::None, entry.level.of == nullptr) << what;
        // The compatibility forms by code answer as the registry does.
        EXPECT_EQ(overlay_plane(entry.code), plane.chromaticity) << what;
        EXPECT_EQ(takes_out_of_gamut(entry.code), takes(entry, SystemOption::OutOfGamut)) << what;
        EXPECT_EQ(takes_gamut_boundary(entry.code), takes(entry, SystemOption::GamutBoundary)) << what;
        EXPECT_EQ(builder_for(entry.code), entry.build) << what;
    }
    EXPECT_FALSE(overlay_plane(0));
    EXPECT_FALSE(takes_out_of_gamut(0));
    EXPECT_FALSE(takes_gamut_boundary(0));
}

// The levels against the definitions: Y = bright_Y / 100 on Yxy, 0.5 on
// u'v'; on the planes L* and its Y, ((L* + 16) / 116)^3 above L* 8; V on the
// wheel; nothing on the cylinder.
TEST(SystemRegistry, LevelsAndLuminances)
{
    DiagramSettings s;
    s.bright_Y = 40;
    s.L = 50;
    s.V = 0.25;
    const auto& yxy = registered_system(*find_system("yxy"));
    const auto& uv = registered_system(*find_system("uv"));
    const auto& luv = registered_system(*find_system("luv"));
    const auto& lab = registered_system(*find_system("lab"));
    const auto& wheel = registered_system(*find_system("hsv2d"));
    const auto& cylinder = registered_system(*find_system("hsv3d"));
    const double Y50 = std::pow(66.0 / 116.0, 3); // 0.18419
    EXPECT_DOUBLE_EQ(level_of(yxy, s), 0.4);
    EXPECT_DOUBLE_EQ(figure_luminance(yxy, s).value_or(-1), 0.4);
    EXPECT_DOUBLE_EQ(figure_luminance(uv, s).value_or(-1), 0.5);
    for (const SystemEntry* plane : {&luv, &lab}) {
        EXPECT_DOUBLE_EQ(level_of(*plane, s), 50);
        EXPECT_NEAR(figure_luminance(*plane, s).value_or(-1), Y50, 1e-12);
    }
    EXPECT_DOUBLE_EQ(level_of(wheel, s), 0.25);
    EXPECT_FALSE(figure_luminance(wheel, s));
    EXPECT_DOUBLE_EQ(level_of(cylinder, s), 0);
    EXPECT_FALSE(figure_luminance(cylinder, s));
}

// The list of the systems that take an option: each of them once by its
// radio text, the chromaticity diagrams first, then the table's order; and
// the help text of that option starts with it.
TEST(SystemRegistry, SystemsTakingAnOptionAreListedInWords)
{
    for (const SystemOption option : kOptions) {
        std::vector<std::string> expected;
        for (const bool chromaticity : {true, false})
            for (const SystemEntry& e : registered_systems())
                if (takes(e, option) && plane_traits(e.plane).chromaticity.has_value() == chromaticity)
                    expected.emplace_back(e.table().radio_text);
        std::string joined;
        for (std::size_t i = 0; i < expected.size(); ++i)
            joined += (i == 0 ? "" : i + 1 == expected.size() ? " and " : ", ") + expected[i];
        EXPECT_EQ(systems_taking(option), joined);
    }
    EXPECT_EQ(systems_taking(SystemOption::Overlays), "Yxy and u'v'");
    EXPECT_EQ(systems_taking(SystemOption::OutOfGamut), "Yxy, u'v', L*u*v* and L*a*b*");
    EXPECT_EQ(systems_taking(SystemOption::GamutBoundary), "L*u*v* and L*a*b*");
}

// Every system with every option it takes: the figure is built, and
// everything it paints stays on the window's canvas.
TEST(SystemRegistry, EverySystemBuildsAFigureOnTheCanvas)
{
    const QSizeF size_in(6.3, 6.3);
    const double dpi = 100;
    const int margin = 40;
    for (const SystemEntry& entry : registered_systems()) {
        const DiagramSystem& sys = entry.table();
        for (const bool options : {false, true}) {
            const std::string what = std::string(sys.radio_text) + (options ? ", every option" : "");
            const DiagramSettings s = quick(sys);
            const FigureOptions o = options ? every_option_of(entry) : FigureOptions{};
            const auto figure = std::make_shared<const DiagramFigure>(build_diagram(s, o));
            EXPECT_FALSE(figure->title.empty()) << what;
            if (const FlatPlot* flat = figure->flat()) {
                EXPECT_GT(flat->raster.rows * flat->raster.cols, 0) << what;
            }
            const plot::FigureRenderer r(figure);
            const QRgb paper = options ? qRgb(0x14, 0x14, 0x14) : qRgb(255, 255, 255);
            QImage image(QSize(630 + 2 * margin, 630 + 2 * margin), QImage::Format_RGB32);
            image.fill(paper);
            {
                QPainter painter(&image);
                painter.translate(margin, margin);
                r.paint(painter, size_in, dpi);
            }
            const QRect ink = ink_box(image, margin, paper);
            const QRectF canvas(QPointF(0, 0), size_in * dpi);
            ASSERT_FALSE(ink.isEmpty()) << what;
            EXPECT_TRUE(canvas.contains(QRectF(ink))) << what;
            EXPECT_TRUE(canvas.contains(r.drawn_bounds(size_in, dpi))) << what;
        }
    }
}

// The system buttons: each system in a place of its own within the grid;
// one without a place takes the free places from the second row on.
TEST(SystemRegistry, ButtonPlaces)
{
    std::set<std::pair<int, int>> places;
    for (const DiagramSystem& sys : diagram_systems()) {
        const ButtonPlace p = button_place(sys);
        EXPECT_TRUE(places.insert({p.row, p.column}).second) << sys.radio_text;
        EXPECT_GE(p.column, 0);
        EXPECT_LT(p.column, kButtonColumns) << sys.radio_text;
        EXPECT_GE(p.row, 0);
        EXPECT_LT(p.row, 3) << sys.radio_text << ": three rows fit above \"OK ?\"";
    }

    // A table of eight: three placed by hand, five not.
    const auto system = [](int code, std::optional<ButtonPlace> place) {
        return DiagramSystem{code, "", "", "", {}, false, false, place};
    };
    const DiagramSystem table[] = {
        system(1, ButtonPlace{0, 0}), system(2, std::nullopt), system(3, ButtonPlace{1, 1}), system(4, std::nullopt),
        system(5, ButtonPlace{1, 4}), system(6, std::nullopt), system(7, std::nullopt),      system(8, std::nullopt),
    };
    const ButtonPlace expected[] = {{0, 0}, {1, 0}, {1, 1}, {1, 2}, {1, 4}, {1, 3}, {2, 0}, {2, 1}};
    for (std::size_t i = 0; i < std::size(table); ++i)
        EXPECT_EQ(button_place(table[i], table), expected[i]) << "system " << table[i].code;
}

// Both manual pages and the command line's help name every system.
TEST(SystemRegistry, EverySystemIsDocumented)
{
    QProcess help;
    help.start(QStringLiteral(VIRELLE_RENDER_BINARY), {QStringLiteral("--help")});
    ASSERT_TRUE(help.waitForFinished(60000));
    const QString help_text = QString::fromUtf8(help.readAllStandardOutput());
    const QString render_page = file_text(QStringLiteral(VIRELLE_MAN_DIR "/virelle-render.1.scd"));
    const QString window_page = file_text(QStringLiteral(VIRELLE_MAN_DIR "/virelle.1.scd"));
    for (const SystemEntry& entry : registered_systems()) {
        const DiagramSystem& sys = entry.table();
        const std::string what(sys.radio_text);
        EXPECT_TRUE(help_text.contains(
            QStringLiteral("\n  %1 (%2, %3)").arg(qtext(sys.radio_text)).arg(sys.code).arg(qtext(sys.alias))))
            << what;
        // The table of systems: name, code, short name; and its settings.
        EXPECT_TRUE(render_page.contains(
            QStringLiteral("|  %1\n:  %2\n:  %3\n").arg(in_scdoc(sys.radio_text)).arg(sys.code).arg(qtext(sys.alias))))
            << what;
        EXPECT_TRUE(render_page.contains(QStringLiteral("\n*%1*\n").arg(in_scdoc(sys.radio_text)))) << what;
        EXPECT_TRUE(window_page.contains(in_scdoc(sys.radio_text))) << what;
    }
    // Each option's help says where it goes, in the registry's words.
    const QString flat = help_text.simplified();
    const std::pair<SystemOption, const char*> described_options[] = {
        {SystemOption::Overlays, "the gamut triangles"},
        {SystemOption::Observer, "the standard observer"},
        {SystemOption::OutOfGamut, "what a sample outside sRGB shows"},
        {SystemOption::GamutBoundary, "the boundary of the sRGB gamut"},
    };
    for (const auto& [option, described] : described_options)
        EXPECT_TRUE(flat.contains(QString::fromStdString(systems_taking(option) + ": " + described))) << described;
}

// Each option of the command line that some systems take: accepted on
// those, refused on the others with status 2 in words that name them.
TEST(SystemRegistry, TheCommandLineTakesEachOptionWhereTheRegistrySays)
{
    struct Case {
        SystemOption option;
        QStringList args;
    };
    const Case cases[] = {
        {SystemOption::Overlays, {"--gamut", "srgb"}},       {SystemOption::Overlays, {"--planckian"}},
        {SystemOption::Observer, {"--observer", "1964"}},    {SystemOption::OutOfGamut, {"--out-of-gamut", "grey"}},
        {SystemOption::GamutBoundary, {"--gamut-boundary"}},
    };
    QTemporaryDir dir;
    for (const SystemEntry& entry : registered_systems()) {
        const DiagramSystem& sys = entry.table();
        QStringList quick_args{qtext(sys.alias), "--size", "100x100", "--dpi", "20"};
        for (const ParameterField* f : fields_of(sys))
            if (std::string_view(f->name).ends_with("resolution"))
                quick_args << "--set" << QStringLiteral("%1=%2").arg(qtext(f->name), qtext(f->low));
        for (const Case& c : cases) {
            const std::string what = std::string(sys.radio_text) + " " + c.args.join(' ').toStdString();
            const QString out = dir.filePath(qtext(sys.alias) + ".png");
            QFile::remove(out);
            const Outcome run = render(quick_args + c.args + QStringList{"-o", out});
            if (takes(entry, c.option)) {
                EXPECT_EQ(run.status, 0) << what << ": " << run.err.toStdString();
                EXPECT_TRUE(QFile::exists(out)) << what;
            } else {
                EXPECT_EQ(run.status, 2) << what;
                EXPECT_TRUE(run.err.contains(c.args.front() + ": " + qtext(sys.radio_text))) << what;
                EXPECT_TRUE(run.err.contains(QString::fromStdString(systems_taking(c.option) + ")")))
                    << what << ": " << run.err.toStdString();
                EXPECT_FALSE(QFile::exists(out)) << what;
            }
        }
    }
}
