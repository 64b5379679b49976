#include "render_cli/figure_fonts.h"

#include <fontconfig/fontconfig.h>

namespace virelle::cli {

namespace {

// Where the system's configuration is missing or finds nothing: the font
// folders and caches of the system and of the user, as Debian's
// configuration names them, and the metric twins of the two families the
// figures and the window's buttons ask for.
constexpr const char* kConfiguration = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts</dir>
  <dir>/usr/local/share/fonts</dir>
  <dir prefix="xdg">fonts</dir>
  <dir>~/.fonts</dir>
  <cachedir>/var/cache/fontconfig</cachedir>
  <cachedir prefix="xdg">fontconfig</cachedir>
  <alias binding="same">
    <family>Arial</family>
    <accept><family>Liberation Sans</family><family>Arimo</family></accept>
  </alias>
  <alias binding="same">
    <family>Times New Roman</family>
    <accept><family>Liberation Serif</family><family>Tinos</family></accept>
  </alias>
</fontconfig>
)";

bool has_fonts(FcConfig* config)
{
    const FcFontSet* fonts = config ? FcConfigGetFonts(config, FcSetSystem) : nullptr;
    return fonts && fonts->nfont > 0;
}

} // namespace

bool use_figure_font_configuration()
{
    if (FcInit() && has_fonts(FcConfigGetCurrent()))
        return true;
    FcConfig* config = FcConfigCreate();
    if (!config)
        return false;
    if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kConfiguration), FcFalse) ||
        !FcConfigBuildFonts(config) || !FcConfigSetCurrent(config)) {
        FcConfigDestroy(config);
        return false;
    }
    FcConfigDestroy(config); // the current configuration holds its own reference
    return true;
}

} // namespace virelle::cli
