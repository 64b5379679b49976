#pragma once
// The fonts a figure file is drawn with: the system's font configuration, as
// every other program of the desktop reads it, so that a user's own rules
// (a family mapped to another, fonts in folders of their own) reach the
// figures too.

namespace virelle::cli {

// Before the application starts: loads fontconfig's configuration (the
// system's, or the one FONTCONFIG_FILE or FONTCONFIG_PATH names). Where it
// cannot be read or finds no font at all, makes a small configuration of our
// own current instead: the usual font folders, and "Arial" and "Times New
// Roman" taken to their metric twins where the real ones are missing.
// Returns false when that fallback was needed and fontconfig could not take
// it either.
bool use_figure_font_configuration();

} // namespace virelle::cli
