// virelle-render: the diagrams of the window program, written to files from
// the command line. Same settings, same reading and range rules, same
// builders, painting and writing; no window.

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QGuiApplication>

#include "diagrams/figure.h"
#include "export/write_figure.h"
#include "form/core/field_reading.h"
#include "form/core/range_rules.h"
#include "plot/figure_renderer.h"
#include "settings/diagram_settings.h"
#include "settings/diagram_system.h"

using namespace virelle;

namespace {

constexpr int kExitOk = 0;
constexpr int kExitWriteFailed = 1;
constexpr int kExitUsage = 2;

const char* kUsage = "usage: virelle-render SYSTEM -o FILE [--set NAME=VALUE]... [--size WIDTHxHEIGHT] [--dpi N]\n"
                     "                     [--text-as-paths]\n"
                     "\n"
                     "Draws one diagram and writes it to FILE: .png, .jpg, .tif (raster, at the\n"
                     "given resolution), .svg or .pdf (vector).\n"
                     "\n"
                     "SYSTEM     Yxy, L*u*v*, u'v', L*a*b*, HSV(2d), HSV(3d); or 1-6;\n"
                     "           or yxy, luv, uv, lab, hsv2d, hsv3d\n"
                     "--set      a setting by its own name, read and range-checked as in the\n"
                     "           parameter window: bright_Y=50, xy_resolution=800, L=70,\n"
                     "           us_min=-50, V=0.5, start_angle=0.5, ...; WL=on|off, GL=on|off\n"
                     "--size     the canvas in pixels at 100 pixels per inch (default 630x630,\n"
                     "           the diagram window's)\n"
                     "--dpi      dots per inch of raster files (default 400)\n"
                     "--text-as-paths\n"
                     "           .svg and .pdf: texts as glyph outlines instead of text (for\n"
                     "           publishers who ask for outlined fonts)\n"
                     "--help     this text\n";

struct Options {
    const DiagramSystem* system = nullptr;
    std::string output;
    int width_px = 630, height_px = 630;
    double dpi = exporting::kSaveDpi;
    bool text_as_paths = false;
};

std::string lower(std::string s)
{
    for (auto& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

const DiagramSystem* system_named(const std::string& name)
{
    static const char* aliases[] = {"yxy", "luv", "uv", "lab", "hsv2d", "hsv3d"};
    for (const auto& sys : diagram_systems()) {
        if (name == sys.radio_text || name == std::to_string(sys.code) || lower(name) == aliases[sys.code - 1])
            return &sys;
    }
    return nullptr;
}

int usage_error(const std::string& message)
{
    std::cerr << "virelle-render: " << message << "\n(try --help)\n";
    return kExitUsage;
}

// A whole number within [lo, hi] read with the integer field grammar.
std::optional<int> bounded_int(std::string_view text, int lo, int hi)
{
    const auto r = read_integer_field("", text);
    if (!r.ok || r.value < lo || r.value > hi)
        return std::nullopt;
    return static_cast<int>(r.value);
}

// Headless runs (scripts, cron, CI) have no session runtime folder; Qt's note
// about it says nothing about the figure, so it is not passed on.
void quiet_qt_messages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    std::cerr << qFormatLogMessage(type, context, message).toStdString() << '\n';
}

int toggle_code(const std::string& value, int on, int off)
{
    const std::string v = lower(value);
    if (v == "on")
        return on;
    if (v == "off")
        return off;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const auto& a : args)
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return kExitOk;
        }

    Options opt;
    DiagramSettings settings;
    std::vector<std::string> set_fields;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](const char* what) -> std::optional<std::string> {
            if (i + 1 >= args.size())
                return std::nullopt;
            (void)what;
            return args[++i];
        };
        if (a == "-o" || a == "--output") {
            const auto v = value("file");
            if (!v || v->empty())
                return usage_error(a + " needs a file name");
            opt.output = *v;
        } else if (a == "--set") {
            const auto v = value("NAME=VALUE");
            if (!v)
                return usage_error("--set needs NAME=VALUE");
            const auto eq = v->find('=');
            if (eq == std::string::npos)
                return usage_error("--set needs NAME=VALUE, got \"" + *v + "\"");
            const std::string name = v->substr(0, eq), text = v->substr(eq + 1);
            if (name == "WL" || name == "GL") {
                const int code = name == "WL" ? toggle_code(text, WL_On, WL_Off) : toggle_code(text, GL_On, GL_Off);
                if (!code) {
                    std::cerr << "virelle-render: " << name << ": \"" << text << "\" is not on or off\n";
                    return kExitUsage;
                }
                (name == "WL" ? settings.WL : settings.GL) = code;
                continue;
            }
            if (!find_parameter(name))
                return usage_error("no setting is called \"" + name + "\"");
            const auto stored = store_field(settings, name, text);
            if (!stored.ok) {
                std::cerr << "virelle-render: " << stored.error << " (accepted: " << accepted_range(name) << ")\n";
                return kExitUsage;
            }
            set_fields.push_back(name);
        } else if (a == "--size") {
            const auto v = value("WIDTHxHEIGHT");
            const auto x = v ? v->find('x') : std::string::npos;
            std::optional<int> w, h;
            if (x != std::string::npos) {
                w = bounded_int(std::string_view(*v).substr(0, x), 50, 4000);
                h = bounded_int(std::string_view(*v).substr(x + 1), 50, 4000);
            }
            if (!w || !h)
                return usage_error("--size needs WIDTHxHEIGHT in pixels, each 50 to 4000");
            opt.width_px = *w;
            opt.height_px = *h;
        } else if (a == "--dpi") {
            const auto v = value("N");
            const auto d = v ? bounded_int(*v, 10, 1200) : std::nullopt;
            if (!d)
                return usage_error("--dpi needs a whole number from 10 to 1200");
            opt.dpi = *d;
        } else if (a == "--text-as-paths") {
            opt.text_as_paths = true;
        } else if (!a.empty() && a[0] == '-' && a.size() > 1) {
            return usage_error("unknown option \"" + a + "\"");
        } else if (!opt.system) {
            opt.system = system_named(a);
            if (!opt.system)
                return usage_error("unknown system \"" + a + "\"");
        } else {
            return usage_error("more than one system given");
        }
    }
    if (!opt.system)
        return usage_error("no system given");
    if (opt.output.empty())
        return usage_error("no output file given (-o FILE)");
    if (!exporting::format_for_path(opt.output))
        return usage_error("\"" + opt.output + "\": unknown file type (use .png, .jpg, .tif, .svg or .pdf)");

    // Every value set is checked against its own range, the chosen system's
    // settings together, as a RUN of the parameter window would.
    for (const auto& name : set_fields) {
        if (!field_in_range(name, settings)) {
            std::cerr << "virelle-render: " << name << ": \"" << (settings.*find_parameter(name)->last)
                      << "\" is out of range (accepted: " << accepted_range(name) << ")\n";
            return kExitUsage;
        }
    }
    if (!passes_range_rule(opt.system->code, settings)) {
        std::cerr << "virelle-render: the settings of " << opt.system->radio_text << " are out of range\n";
        return kExitUsage;
    }
    if (!opt.system->builder) {
        std::cerr << "virelle-render: the " << opt.system->radio_text << " diagram cannot be drawn yet\n";
        return kExitWriteFailed;
    }
    settings.System_No = opt.system->code;
    settings.outfile = std::string(opt.system->output_name);

    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qInstallMessageHandler(quiet_qt_messages);
    int qt_argc = 1;
    QGuiApplication app(qt_argc, argv);

    plot::FigureRenderer renderer(std::make_shared<const DiagramFigure>(opt.system->builder(settings)));
    const QSizeF size_in(opt.width_px / 100.0, opt.height_px / 100.0);
    const auto written =
        exporting::write_figure(renderer, opt.output, size_in, exporting::ExportOptions{opt.dpi, opt.text_as_paths});
    if (!written.ok) {
        std::cerr << "virelle-render: " << written.error << '\n';
        return kExitWriteFailed;
    }
    return kExitOk;
}
