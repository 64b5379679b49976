#pragma once
// What virelle-render --help prints.

#include <string>

namespace virelle::cli {

// The usage, the options, every system's settings with their ranges and
// defaults, and the rules of points files, jobs files and exit statuses.
std::string help_text();

} // namespace virelle::cli
