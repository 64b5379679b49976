#pragma once
// The fonts a figure file needs, found without reading the whole system font
// configuration.

namespace virelle::cli {

// Before the application starts: unless the user points fontconfig at a
// configuration of their own (FONTCONFIG_FILE, FONTCONFIG_PATH), makes the
// current configuration a small one of our own: every installed font, and
// "Arial" and "Times New Roman" taken to their metric twins where the real
// ones are missing. Its rules of hinting, antialiasing and substitution for
// screens are left out: figures are drawn as glyph outlines, which they do not
// change, and reading the system's dozens of rule files costs a short run
// more than anything else at its start. Returns false when fontconfig could
// not take it, in which case its own default configuration is used as before.
bool use_figure_font_configuration();

} // namespace virelle::cli
