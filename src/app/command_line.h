#pragma once
// The window program's command line: --help and --version, nothing else.
// Every other argument is ignored with a note; none reaches Qt, whose
// platform is chosen through QT_QPA_PLATFORM alone.

#include <string>
#include <vector>

namespace virelle {

struct CommandLine {
    enum class Action { Run, Help, Version };
    Action action = Action::Run;
    std::vector<std::string> ignored; // as given, in order; only when running
};

// argv[0] is the program; the first of -h, --help and --version decides.
CommandLine read_command_line(int argc, const char* const* argv);

// What --help prints; render_path is where virelle-render lies (beside the
// program), or empty when it is not there.
std::string help_text(const std::string& render_path);

// What --version prints: "virelle 0.1.0" and a line break.
std::string version_text();

// The one line on standard error about ignored arguments, each shown
// escaped in quotes; empty when there are none.
std::string ignored_note(const std::vector<std::string>& ignored);

} // namespace virelle
